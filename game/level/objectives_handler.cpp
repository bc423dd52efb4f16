/*
 * Takes the player through the objectives of one chosen mission. InitMission picks the mission and
 * opens with a cut-scene or the mission statement; InitObjective later switches on the objects of
 * an objective. Kills count down to Progressed, which moves to the next objective or, after the
 * last, plays the ending or reports success. These steps share CurrentMission_ and
 * CurrentObjective_, so a mission has to be chosen before an objective can start.
 */
#include "game/level/objectives_handler.h"

#include "engine/log/log.h"
#include "game/level/game_manager.h"
#include "game/level/level_intro.h"

namespace game {

void ObjectivesHandler::Awake() { instance(GetWorld()) = this; }

void ObjectivesHandler::DescribeMethods(engine::MethodTable& t) {
    t.Add("InitMission", &ObjectivesHandler::InitMission);
    t.Add("InitIntro", &ObjectivesHandler::InitIntro);
    t.Add("InitObjective", &ObjectivesHandler::InitObjective);
    t.Add("ClearObjective", &ObjectivesHandler::ClearObjective);
    t.Add("Progressed", &ObjectivesHandler::Progressed);
    t.Add("EnemyKilled", &ObjectivesHandler::EnemyKilled);
}

// An index out of range changes nothing, so the mission chosen before stays current.
void ObjectivesHandler::InitMission(int index) {
    if (index < 0 || index >= static_cast<int>(AllMissions.size())) return;
    CurrentMission_ = index;
    InitIntro(0);
}

void ObjectivesHandler::InitIntro(int index) {
    // Reachable by name before any mission was chosen, and in a scene with no missions at all.
    if (CurrentMission_ < 0 || CurrentMission_ >= static_cast<int>(AllMissions.size())) return;
    auto& objectives = AllMissions[static_cast<std::size_t>(CurrentMission_)].Objectives;
    if (index < 0 || index >= static_cast<int>(objectives.size())) return;
    if (LevelIntro* intro = objectives[static_cast<std::size_t>(index)].Intro.Get()) {
        // Switching the object on is what starts the cut-scene, through its OnEnable. The
        // objective itself is not started here; that takes a separate call to InitObjective.
        intro->GetObject()->SetActive(true);
        return;
    }
    if (GameManager* gm = GameManager::instance(GetWorld()).Get()) gm->ShowMissionStatment();
}

void ObjectivesHandler::InitObjective(int index) {
    if (CurrentMission_ < 0 || CurrentMission_ >= static_cast<int>(AllMissions.size())) return;
    auto& objectives = AllMissions[static_cast<std::size_t>(CurrentMission_)].Objectives;
    if (index < 0 || index >= static_cast<int>(objectives.size())) return;
    engine::Log().debug("called");
    CurrentObjective_ = index;
    // Set only now, so RunningObjective returns null while the intro or the statement is still up.
    started_ = true;
    Objective& o = objectives[static_cast<std::size_t>(index)];
    for (auto& a : o.AssociatedObjects)
        if (engine::Object* obj = a.AssociatedObject.Get()) obj->SetActive(true);
    // Entries without an object count as enemies too.
    if (o.ObjectiveType == ObjectiveTypes::kill) enemies = static_cast<int>(o.AssociatedObjects.size());
}

void ObjectivesHandler::ClearObjective(int index) {
    if (CurrentMission_ < 0 || CurrentMission_ >= static_cast<int>(AllMissions.size())) return;
    auto& objectives = AllMissions[static_cast<std::size_t>(CurrentMission_)].Objectives;
    if (index < 0 || index >= static_cast<int>(objectives.size())) return;
    // Objects without the flag stay active and carry over into the next objective.
    for (auto& a : objectives[static_cast<std::size_t>(index)].AssociatedObjects)
        if (engine::Object* obj = a.AssociatedObject.Get(); obj && a.DeActivateAfterCompletion) obj->SetActive(false);
}

// With three associated objects the count goes 3, 2, 1, 0 and the third kill moves the mission on.
void ObjectivesHandler::EnemyKilled() {
    --enemies;
    if (enemies <= 0) Progressed();
}

void ObjectivesHandler::Progressed() {
    if (CurrentMission_ < 0 || CurrentMission_ >= static_cast<int>(AllMissions.size())) return;
    auto& objectives = AllMissions[static_cast<std::size_t>(CurrentMission_)].Objectives;
    if (CurrentObjective_ + 1 < static_cast<int>(objectives.size())) {
        // Clearing has to come first: an object listed in both objectives is switched off and then
        // on again, while the other order would leave it off.
        ClearObjective(CurrentObjective_);
        InitObjective(CurrentObjective_ + 1);
        return;
    }
    // A mission with no objectives also gets here, since the test above fails for an empty list,
    // and it must not be indexed.
    if (CurrentObjective_ < 0 || CurrentObjective_ >= static_cast<int>(objectives.size())) return;
    // CurrentObjective_ keeps pointing at the last objective, whose Ending is read next, so this
    // flag is what tells RunningObjective that play is over.
    finished_ = true;
    if (LevelIntro* ending = objectives[static_cast<std::size_t>(CurrentObjective_)].Ending.Get()) {
        ending->GetObject()->SetActive(true);
        return;
    }
    if (GameManager* gm = GameManager::instance(GetWorld()).Get()) gm->OnSucessAfter(3);
}

// The pointer leads into AllMissions, so it is valid only until that list is changed.
const Objective* ObjectivesHandler::RunningObjective() const {
    if (!started_ || finished_) return nullptr;
    if (CurrentMission_ < 0 || CurrentMission_ >= static_cast<int>(AllMissions.size())) return nullptr;
    const auto& objectives = AllMissions[static_cast<std::size_t>(CurrentMission_)].Objectives;
    if (CurrentObjective_ < 0 || CurrentObjective_ >= static_cast<int>(objectives.size())) return nullptr;
    return &objectives[static_cast<std::size_t>(CurrentObjective_)];
}

// An index out of range, such as -1 before a mission is chosen, gives a stock text rather than an
// empty one.
std::string ObjectivesHandler::GetMissionStatment(int index) const {
    if (index >= 0 && index < static_cast<int>(AllMissions.size()))
        return AllMissions[static_cast<std::size_t>(index)].Statment;
    return "Kill them all.";
}

}  // namespace game

void game::ObjectivesHandler::OnValidate() {
    for (size_t i = 0; i < AllMissions.size(); ++i) {
        const Mission& m = AllMissions[i];
        // Opens with the field's name like the other field errors, then counts from 0, as in:
        // AllMissions: mission 0 ("Crossing") objective 0: Ending 'Intro' must start inactive.
        const std::string mission = "AllMissions: mission " + std::to_string(i) + " (\"" + m.Name + "\")";
        if (m.Objectives.empty()) throw engine::FieldError(mission + " has no objectives");
        // A cut-scene plays when its object is switched on; one already on would play at load,
        // and an ending would pay the reward before the mission was played.
        for (size_t j = 0; j < m.Objectives.size(); ++j)
            for (auto [field, intro] : {std::pair{"Intro", m.Objectives[j].Intro.Get()},
                                        std::pair{"Ending", m.Objectives[j].Ending.Get()}})
                if (intro && intro->GetObject()->ActiveSelf())
                    throw engine::FieldError(mission + " objective " + std::to_string(j) + ": " + field + " '" +
                                             intro->GetObject()->Path() + "' must start inactive");
    }
}
