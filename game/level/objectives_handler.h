#pragma once
// The level scene's missions: which objective runs, what it switches on, when it is done.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "game/level/level_types.h"

namespace game {

class ObjectivesHandler : public engine::Component {
    TETHER_COMPONENT(ObjectivesHandler)
public:
    /// The scene's handler, set when it is created.
    static engine::Handle<ObjectivesHandler>& instance(engine::World& world) {
        return world.Instance<ObjectivesHandler>();
    }

    std::vector<Mission> AllMissions;

    void Awake() override;
    void Describe(engine::FieldVisitor& v) override { v.Field("AllMissions", AllMissions); }
    /// A mission with no objective could never be finished.
    void OnValidate() override;

    void InitMission(int index);
    void InitIntro(int index);
    void InitObjective(int index);
    void ClearObjective(int index);
    void Progressed();
    void EnemyKilled();
    std::string GetMissionStatment(int index) const;

    static void DescribeMethods(engine::MethodTable& t);

    int CurrentMission() const { return CurrentMission_; }
    int CurrentObjective() const { return CurrentObjective_; }
    int Enemies() const { return enemies; }
    /// The objective that runs now; null before the first starts and once the mission is done.
    const Objective* RunningObjective() const;
    /// True once the last objective has been finished.
    bool MissionFinished() const { return finished_; }

private:
    int CurrentMission_ = 0;
    int CurrentObjective_ = 0;
    int enemies = 0;
    bool started_ = false;
    bool finished_ = false;
};

}  // namespace game
