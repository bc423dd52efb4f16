/*
 * Plays a fighter's answer to a blow and carries out his death. The React overloads settle on one
 * table entry, or on Default, and pass it to Play, which starts the animation and sound and
 * records the entry in LastReaction. Update compares the animator with that record to clear
 * Reacting. OnDeath sets isdead, which shuts out further reactions and a second death, then takes
 * the fighter's parts away and finally the controller itself.
 */
#include "game/combat/reaction_controller.h"

#include "engine/navigation/nav_mesh_agent.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/combat/player_fighting_mech.h"
#include "game/level/objectives_handler.h"
#include "game/npc/ai_character_control_non_ped_fighter.h"

namespace game {

void Reaction::Describe(engine::FieldVisitor& v) {
    v.Field("Name", Name);
    v.Field("Type", Type);
    v.Field("State", State);
    v.Field("TransDuration", TransDuration);
    v.Field("DeathState", DeathState);
    v.Field("Clip", Clip);
    v.Field("HitParticle", HitParticle);
}

void ReactionController::Describe(engine::FieldVisitor& v) {
    v.Field("ThisAnimator", ThisAnimator);
    v.Field("ThisAudioSource", ThisAudioSource);
    v.Field("ReactionLayer", ReactionLayer);
    v.Field("Default", Default);
    v.Field("AllReactions", AllReactions);
    v.Field("IsPolice", IsPolice);
}

void ReactionController::DescribeMethods(engine::MethodTable& t) {
    // By name a kind may be given; without one it is None, which falls back to Default.
    t.Add("React", static_cast<void (ReactionController::*)(HitType)>(&ReactionController::React));
    t.Add("OnDeath", &ReactionController::OnDeath);
}

void ReactionController::Start() {
    Reacting = false;
    isdead = false;
    if (!ThisAudioSource) ThisAudioSource = GetComponent<engine::AudioSource>();
    if (!ThisAnimator) ThisAnimator = GetComponent<engine::Animator>();
}

void ReactionController::Update() {
    engine::Animator* animator = ThisAnimator.Get();
    if (!animator || !Reacting) return;
    const engine::AnimatorStateInfo state = animator->GetCurrentAnimatorStateInfo(ReactionLayer);
    // Only the latest reaction's own state can end the watch. While a cross-fade still shows the
    // old state, the name differs and Reacting stays true.
    if (state.IsName(LastReaction.State) && state.NormalizedTime > kReactionEndTime) Reacting = false;
}

// The pointer leads into AllReactions, so it holds only until that table changes. With two entries
// of one kind, the later one is never returned.
const Reaction* ReactionController::Find(HitType hit) const {
    for (const Reaction& r : AllReactions)
        if (r.Type == hit) return &r;
    return nullptr;
}

// The effect needs a hit point; a null one skips it. Without an animator Reacting is left as it
// was, but the sound and the record still follow.
void ReactionController::Play(const game::Reaction& r, const engine::Vector3* hitPoint) {
    if (engine::Animator* animator = ThisAnimator.Get()) {
        animator->CrossFade(r.State, r.TransDuration);
        Reacting = true;
    }
    if (engine::AudioSource* audio = ThisAudioSource.Get(); audio && r.Clip) audio->PlayOneShot(r.Clip);
    if (hitPoint) {
        if (engine::ParticleEffect* particle = r.HitParticle.Get()) {
            engine::Object* o = particle->GetObject();
            // Moved before it is activated, so the effect does not show at its previous place.
            o->GetTransform().SetPosition(*hitPoint);
            o->SetActive(true);
            for (engine::ParticleEffect* e : o->GetComponentsInChildren<engine::ParticleEffect>()) e->Play();
        }
    }
    // A copy: the table entry may be edited or the table replaced while the watch follows it.
    LastReaction = r;
}

void ReactionController::React(HitType hit, const engine::Vector3& HitPoint) {
    if (isdead) return;
    // The fallback drops the hit point, so Default plays without its effect even here.
    if (const Reaction* r = Find(hit)) Play(*r, &HitPoint);
    else React();
}

void ReactionController::React(HitType hit) {
    if (isdead) return;
    if (const Reaction* r = Find(hit)) Play(*r, nullptr);
    else React();
}

void ReactionController::React(const game::Reaction& reaction) {
    if (isdead) return;
    Play(reaction, nullptr);
}

void ReactionController::React() {
    if (isdead) return;
    Play(Default, nullptr);
}

void ReactionController::OnDeath() {
    if (isdead) return;
    // Set before anything else, so a repeated "OnDeath" cannot count the kill twice, even though
    // the components removed below stay findable until the frame ends.
    isdead = true;
    engine::Object* self = GetObject();
    engine::World& world = GetWorld();
    if (engine::Animator* animator = ThisAnimator.Get()) animator->SetTrigger("Die");
    if (PlayerFightingMech* melee = self->GetComponent<PlayerFightingMech>()) world.Destroy(melee);
    if (engine::Rigidbody* body = self->GetComponent<engine::Rigidbody>()) body->SetKinematic(true);
    if (engine::Collider* collider = self->GetComponent<engine::Collider>()) collider->SetEnabled(false);
    if (AICharacterControl_NonPedFighter* ai = self->GetComponent<AICharacterControl_NonPedFighter>()) {
        // The kill counts only for a fighter with this AI; one without it dies uncounted, whatever
        // IsPolice says.
        world.Destroy(ai);
        if (!IsPolice)
            if (ObjectivesHandler* objectives = ObjectivesHandler::instance(GetWorld()).Get()) objectives->EnemyKilled();
    }
    if (engine::NavMeshAgent* agent = self->GetComponent<engine::NavMeshAgent>()) world.Destroy(agent);
    world.Destroy(this);
}

}  // namespace game
