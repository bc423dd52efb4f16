#pragma once
// The hero's web powers: a table of action buttons, each playing an animation state and restarting
// a timed sequence of this component by name; the web line from the hand and the rope updaters that
// keep its ends on moving points; the button sets hidden or shown while a web action runs; and the
// web actions themselves, which switch the hero control set (kit motor, third-person controller,
// sounds, health, melee) off while they move the hero by hand.
//
// The sequences live in one file each: actions_swing.cpp, actions_web_throw.cpp,
// actions_grab.cpp, actions_crawling.cpp; this file's .cpp holds the input loop, the ropes and the
// toggles.
//
// Records 0, 1 and 2 of AllActions are the grab, the web throw and the swing: those sequences
// watch their record's state on their record's layer.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/object.h"
#include "game/hero/hero_types.h"

namespace engine {
class Camera;
class NavMeshAgent;
class Rigidbody;
struct RayHit;
}  // namespace engine

namespace kit {
class CharacterHealth;
class CharacterMotor;
class CharacterSounds;
class ThirdPersonController;
}  // namespace kit

namespace game {

class PlayerFightingMech;
struct WebActionRecord;

class Actions : public engine::Component {
    TETHER_COMPONENT(Actions)
public:
    std::vector<Action> AllActions;
    /// Object with a two-point LineRenderer; active only while a web line is to be seen.
    engine::Handle<engine::Object> WebLine;
    /// The hand: web lines start here and thrown webs are made here.
    engine::Handle<engine::Transform> ShootPoint;
    /// What the current grab moves (written by the grab).
    engine::Handle<engine::Transform> Mover;
    /// Layers the grab ray and the crawl's contact rays hit (names).
    std::vector<std::string> ShootLayer;
    std::vector<engine::Handle<engine::Object>> DisableOnGrabButtons;
    std::vector<engine::Handle<engine::Object>> ActiveOnCrawlButtons;
    engine::Handle<kit::CharacterMotor> MyMotor;
    engine::Handle<kit::ThirdPersonController> MyThirdpersonCoverController;
    engine::Handle<kit::CharacterSounds> MySounds;
    engine::Handle<kit::CharacterHealth> MyHealth;
    engine::Handle<PlayerFightingMech> MyFightingMech;
    /// Far end of the web line while a grab pulls a body.
    engine::Handle<engine::Object> DummyWeblinePoint;
    /// The swing anchor; at rest a child of the hero at (0, 10, 10).
    engine::Handle<engine::Transform> SwingRopeRefPoint;
    std::vector<engine::Handle<engine::Object>> DisableOnSwingButtons;
    /// Template of the thrown web.
    engine::Handle<engine::Object> Web;
    /// Where a thrown web's flight starts (read every frame).
    engine::Handle<engine::Transform> WebShootPoint;
    /// Layers the web throw's aiming ray hits (names).
    std::vector<std::string> WebThrowShootLayer;
    /// Surfaces a webbed target is stuck to (names).
    std::vector<std::string> StickLayer;
    /// Template of the web wrap shown on a webbed target (and of the splat on scenery).
    engine::Handle<engine::Object> WebOnEnemy;
    /// Template of the web ball launched by the "ShootWebBall" sequence.
    engine::Handle<engine::Object> WebBallTemplate;
    /// A web splat on scenery stays this long [s].
    float SplatLifetime = 4.0f;
    /// A wrap goes with its target, and at the latest this long after it was shown [s].
    float WrapLifetime = 15.0f;
    /// Layers a crawl down a wall stands up on (names).
    std::vector<std::string> GroundLayer{"Ground"};
    engine::AudioClipRef WebShotClip{"web_shot"};
    engine::AudioClipRef WebHitClip{"web_hit"};
    engine::AudioClipRef WhooshClip{"whoosh"};

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    /// At least the three records with fixed roles; every button known to the input layer.
    void OnValidate() override;
    void Awake() override;

    // --- Interface ---
    engine::Sequence MyUpdate();
    void ToggleDisableOnGrabButtons(bool active);
    void ToggleActiveOnCrawlButtons(bool active);
    void ToggleDisableOnSwingButtons(bool active);
    /// The hero's own rigid body kinematic and kit motor off (each if present).
    void DeActivatePlayerOnSwing();
    /// The reverse (scheduled by name 1.2 s after a swing).
    void ActivatePlayerOnSwing();
    /// Rope updater towards a fixed point.
    engine::Sequence UpdateRope(engine::Handle<engine::Transform> PointZero, engine::Vector3 PointOne);
    /// Rope updater towards a moving transform; a vanished end raises the rope flag.
    engine::Sequence UpdateRope(engine::Handle<engine::Transform> PointZero, engine::Handle<engine::Transform> PointOne);
    engine::Sequence Swing();
    engine::Sequence WebThrow();
    engine::Sequence Grab();
    engine::Sequence Crawling();
    /// Slides a stuck target onto its surface in 1 s, then shows its wrap on it.
    engine::Sequence MoveIt(engine::Handle<engine::Transform> mover, engine::Vector3 orgPos, engine::Vector3 dstPos,
                            engine::Quaternion orgRot, engine::Quaternion dstRot, engine::Handle<engine::Object> wrap);
    /// Launches a web ball from WebShootPoint along the camera's forward.
    engine::Sequence ShootWebBall();
    /// Freezes a character so that it can be moved as a rigid figure.
    void ReadytheEnemyToStick(engine::Transform& Enemy);
    void CalltheEnemyToDeadOnWeb(engine::Transform& Enemy);

    // --- State, for the report and tests ---
    bool RopeFinished() const { return FinishUpdateRope; }
    /// The web action running on the hero ("swing", "grab", "crawl", "throw") or "".
    std::string RunningAction() const;
    /// All five components of the hero control set enabled.
    bool HeroSetEnabled() const;
    bool LineShown() const;
    /// The grab ray's reach [m].
    static constexpr float kGrabReach = 30.0f;

private:
    /// A sequence of this component by name; an empty Sequence for an unknown name.
    engine::Sequence MakeSequence(const std::string& name);
    /// The five components of the hero control set, in their order.
    void SetHeroSet(bool enabled);
    /// Record i's state on record i's layer past normalized time (strictly).
    bool StatePast(std::size_t record, float normalizedTime) const;
    engine::Rigidbody* HeroBody() const;
    /// Back under physics, at rest: a kinematic body moved by code would keep the speed physics
    /// derived from its last move.
    static void MakeDynamic(engine::Rigidbody* body);
    engine::Camera* MainCamera();
    std::uint32_t Mask(const std::vector<std::string>& layers) const;
    void ShowLine(bool shown);
    void SetLine(const engine::Vector3& a, const engine::Vector3& b);
    void Play(const engine::AudioClipRef& clip, const engine::Vector3& at);
    /// A finished action for the report.
    WebActionRecord& Record(const char* kind, double started);
    /// Puts the swing anchor back at rest, first letting go of a hero hanging from it.
    void RestAnchor();
    /// Gives back what an unfinished grab took: bodies' kinematic flags and agents, the kit.
    void HandBackGrab();
    /// Every exit of a crawl: kit, physics, layers 6 and 1 "None", buttons, upright out of the surface.
    void EndCrawl(const engine::Vector3& surfaceNormal, bool standing);
    /// Whether a body may be stuck, killed or pinned (scenery has no rigid body).
    static bool IsBody(const engine::RayHit& hit);
    /// A stuck street fighter that is no pedestrian fighter or police counts once for the kill objectives.
    void CountStuck(engine::Object& target);

    struct TakenBody {
        engine::Handle<engine::Rigidbody> Body;
        bool WasKinematic = false;
        engine::Handle<engine::NavMeshAgent> Agent;
        bool AgentWasEnabled = false;
    };
    struct GrabRun {
        bool Running = false;
        bool KitOff = false;
        std::vector<TakenBody> Bodies;
        engine::Handle<engine::Object> Ragdolled;
        void Take(engine::Rigidbody* body, engine::NavMeshAgent* agent);
    };

    engine::Handle<engine::Animator> m_Animator;
    bool FinishUpdateRope = false;
    engine::Handle<engine::Object> WebOnEnemyInst, WebInst;
    GrabRun m_Grab;
    engine::SequenceRef m_CrawlRun, m_SwingRope;
    bool m_Swinging = false, m_Throwing = false;
    engine::Quaternion m_HangRotation = engine::Quaternion::Identity();
    bool m_WarnedNoCamera = false;
};

}  // namespace game
