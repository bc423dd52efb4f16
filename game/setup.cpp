/*
 * Wires the game into a world before its scenes load. Component types go into the one registry
 * that ComponentRegistry::Instance returns, while systems and hooks belong to the world passed in.
 * The two hooks at the end carry deaths from the kit to the level's managers.
 */
#include "game/setup.h"

#include "engine/content/content_loader.h"
#include "engine/core/world.h"
#include "game/ads/ads_setup.h"
#include "game/level/dialogue_manager.h"
#include "game/level/game_manager.h"
#include "game/level/level_intro.h"
#include "game/level/smooth_follow.h"
#include "game/level/objectives_handler.h"
#include "game/combat/health_setup.h"
#include "game/combat/melee_setup.h"
#include "game/guns/guns_setup.h"
#include "game/hud/hud_setup.h"
#include "game/menus/shop_setup.h"
#include "game/hero/hero_setup.h"
#include "game/level/check_point.h"
#include "game/menus/menus_setup.h"
#include "game/npc/fighter_setup.h"
#include "game/enemy_ai/enemy_ai_setup.h"
#include "game/npc/pedestrian_setup.h"
#include "game/police/police_setup.h"
#include "kit/character/character_registry.h"
#include "kit/character/combat_components.h"
#include "kit/character/figure_styles.h"
#include "kit/character/kit_hooks.h"
#include "kit/character/motor_components.h"
#include "kit/city/city_generator.h"
#include "kit/city/car_styles.h"
#include "kit/city/city_kit.h"
#include "kit/city/city_map.h"
#include "kit/city/place_at.h"
#include "kit/character/player_controller.h"
#include "game/level/world_floor.h"

namespace game {

void Install(engine::World& world, engine::ContentLoader& content) {
    auto& r = engine::ComponentRegistry::Instance();
    kit::RegisterCombatComponents();
    kit::RegisterMotorComponents();
    kit::RegisterCityComponents();
    kit::RegisterFigureStyles();
    kit::RegisterCarStyles();
    InstallHealth(world);
    InstallMelee(world);
    InstallHero(world);
    InstallPedestrians();
    InstallFighters();
    InstallGuns(world);
    InstallShop();
    InstallEnemyAI(world);
    InstallAds(world, content);
    InstallPolice(world);
    InstallHud();
    kit::CharacterRegistry::Install(world);
    kit::RegisterCityGenerator(content);
    r.Register<kit::PlaceAt>();
    r.Register<kit::CityMap>();
    r.Register<CheckPoint>();
    r.Register<EndPoint>();
    r.Register<kit::PlayerController>();
    r.Register<GameManager>();
    r.Register<ObjectivesHandler>();
    r.Register<LevelIntro>();
    r.Register<DialogueManager>();
    r.Register<SmoothFollow>();
    InstallMenus(world);

    // A world that already has a floor system keeps it, so no second one is added.
    if (!world.GetSystem<WorldFloor>()) world.AddSystem<WorldFloor>();

    // The lambdas capture nothing and look the manager up through the character's world at each
    // death, so they hold no pointer that could outlive a level.
    kit::Hooks& hooks = kit::Hooks::Of(world);
    // CharacterMotor::Die calls this for an object with a PlayerController. With no GameManager in
    // the world the death fails no level.
    hooks.HeroDied = [](engine::Object& hero) {
        if (GameManager* gm = GameManager::instance(hero.GetWorld()).Get()) gm->OnFailAfter(3);
    };
    // CharacterHealth::Deal calls this for characters with IsAI set, after "OnDead" and before the
    // motor dies. Without an ObjectivesHandler the kill goes uncounted.
    hooks.AIKilled = [](engine::Object& character) {
        if (ObjectivesHandler* h = ObjectivesHandler::instance(character.GetWorld()).Get()) h->EnemyKilled();
    };
}

}  // namespace game
