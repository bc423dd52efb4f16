#pragma once
// The police spawner: while the wanted level is above zero, one attempt every InstantiateTime
// seconds to place a police unit on "Ped" ground round its object, up to the live-police cap on
// the population controller. Kinds become eligible with the full stars: with n full stars a kind
// is drawn from the first n entries (the first when n is 0), once for the cap and once, apart,
// for the unit; a row with n at or past its length sends nobody.
//
// Units come from out of the hero's sight: a point is taken only at least HeroClearance from
// the hero and not in view of the main camera (a building in between hides it); an attempt tries
// a few points. The pedestrians' test (nobody of any kind within 25 m) is not used: police close
// in on the hero, and with officers, bystanders and the hero about, hardly a point would pass.
//
// Each clone ("Police 1", "Police 2"... in spawn order) is counted on the population controller
// once it exists and told it is police, so it hunts the hero from its first frame. The object's
// AudioSource, if any, sounds the siren while police are being sent. Frozen time sends nobody.

#include <cstdint>
#include <map>
#include <vector>

#include "engine/core/object.h"
#include "game/police/police_types.h"

namespace kit {
class PopulationController;
}

namespace game {

class CreatePoliceAI : public engine::Component {
    TETHER_COMPONENT(CreatePoliceAI)
public:
    /// Physics layer mask; carried, not read.
    int HumanLayer = 0;
    /// The kinds, in the order they become eligible.
    std::vector<Police> polices;
    /// Between two spawn attempts [scaled s].
    float InstantiateTime = 1;
    /// Carried, not read.
    float MaxHuman = 200;
    float MinHuman = 100;
    /// Spawn radius round the object and ground search distance [m].
    float HumanInstantiateRange = 150;
    /// No unit appears nearer the hero than this [m, flat].
    float HeroClearance = 25;
    /// Points tried per attempt before it is lost.
    int PointTries = 8;

    void Describe(engine::FieldVisitor& v) override;
    void OnValidate() override;
    void Update() override;

    /// Tries to place one clone of AIHuman; the clone, or null (no template, no ground in reach).
    engine::Object* CeateAIHuman(const engine::Object* AIHuman);
    /// Whether a unit standing at point would be out of the hero's sight.
    bool IsOutOfSight(const engine::Vector3& point);

    /// The kind drawn last for the cap and for the unit (-1 before the first attempt).
    int LastCapKind() const { return m_CapKind; }
    int LastUnitKind() const { return m_UnitKind; }
    /// The kind each live clone was made from, by object id (the report's "kind").
    int KindOf(const engine::Object& unit) const;
    /// Whether the siren sounds.
    bool SirenOn() const { return m_Siren; }
    float TimeToNextAttempt() const { return humanTimer; }

private:
    int Draw(int n);
    void SetSiren(bool on);

    float humanTimer = 0;
    int index = 0;
    int m_CapKind = -1;
    int m_UnitKind = -1;
    int m_Spawned = 0;
    int m_PedArea = -1;
    bool m_Siren = false;
    bool m_NoControllerLogged = false;
    std::vector<int> m_MissingLogged;
    std::map<std::uint64_t, int> m_Kinds;
};

}  // namespace game
