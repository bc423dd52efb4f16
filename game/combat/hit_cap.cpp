#include "game/combat/hit_cap.h"

#include "engine/log/log.h"
#include "engine/physics/collider.h"
#include "game/combat/health_manager.h"
#include "game/combat/hit_feedback.h"
#include "game/combat/reaction_controller.h"
#include "game/npc/ai_character_control.h"

namespace game {

void HitCap::Describe(engine::FieldVisitor& v) {
    v.Field("HitPacket", HitPacket);
    v.Field("Reaction", Reaction);
    v.Field("HitEffect", HitEffect);
    v.Field("HitSound", HitSound);
    v.Field("source", source);
}

void HitCap::Start() {
    ThisCap = GetComponent<engine::Collider>();
    // Kit characters get the damage as it stands now; later changes reach fighters only.
    CoverHitPacket.Damage = static_cast<float>(HitPacket.Damage);
    source = GetComponent<engine::AudioSource>();
    // The effect stays where the blow landed instead of following the fist.
    if (engine::ParticleEffect* effect = HitEffect.Get()) effect->GetTransform().SetParent(nullptr, true);
}

void HitCap::OnTriggerEnter(engine::Collider& col) {
    if (engine::Collider* own = ThisCap.Get()) own->SetEnabled(false);

    engine::Object* victim = col.GetObject();
    if (engine::ParticleEffect* effect = HitEffect.Get()) {
        effect->GetTransform().SetPosition(GetTransform().Position());
        for (engine::ParticleEffect* e : effect->GetObject()->GetComponentsInChildren<engine::ParticleEffect>()) {
            e->Scale = FeelOf(HitPacket.Damage, Reaction).SparkScale;
            e->Stop();
            e->Play();
        }
    }

    if (engine::AudioSource* s = source.Get(); s && HitSound) {
        s->Clip = HitSound;
        s->Play();
    }

    // Damage before the reaction: a killing blow has already made the victim's reactions dead.
    if (HealthManager* health = victim->GetComponent<HealthManager>()) {
        engine::Log().debug("Col: {}", victim->Name());
        health->OnHit(HitPacket);
    } else if (kit::CharacterHealth* kitHealth = victim->GetComponent<kit::CharacterHealth>()) {
        kitHealth->Deal(CoverHitPacket);
        if (AICharacterControl* pedestrian = victim->GetComponent<AICharacterControl>()) pedestrian->ScareOff();
    }

    // After the damage: a body that a blow has killed falls at once instead of holding.
    const HealthManager* fighter = victim->GetComponent<HealthManager>();
    const kit::CharacterHealth* character = victim->GetComponent<kit::CharacterHealth>();
    const bool killed = (fighter && fighter->CallDead()) || (!fighter && character && character->IsDead());
    PlayHitFeedback(*GetObject(), *victim, FeelOf(HitPacket.Damage, Reaction), nullptr, !killed);
    if (ReactionController* reactions = victim->GetComponent<ReactionController>())
        reactions->React(Reaction, GetTransform().Position());
}

}  // namespace game
