/*
 * Checks that after registration the combat components can be found by name, added to an object
 * and seen to expose the expected fields and methods.
 */
#include "kit/character/combat_components.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/world.h"

namespace kit {
namespace {

// Content and the game's components name these fields; a rename would break levels silently.
TEST(CombatComponents, ContentFindsEachTypeWithItsFields) {
    RegisterCombatComponents();
    struct Case {
        const char* type;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {"CharacterHealth", {"Health", "MaxHealth", "IsAI"}},
        {"CharacterSide", {"Side", "HasSide"}},
        {"Gun",
         {"FireRate", "ClipSize", "Rounds", "Damage", "Spread", "Range", "ReloadTime", "Aim", "ReportByMessage",
          "Projectile", "Tracer"}},
        {"Projectile", {"Speed", "Damage", "Lifetime", "ReportByMessage", "HitEffect"}},
        {"HealthBar", {"Target", "Bar"}},
    };
    engine::World world;
    engine::Object* o = world.CreateObject();
    for (const Case& c : cases) {
        const engine::ComponentType* type = engine::ComponentRegistry::Instance().Find(c.type);
        // Stops the test here, because the type is dereferenced on the next line.
        ASSERT_NE(type, nullptr) << c.type;
        engine::Component* component = o->AddComponent(*type);
        std::vector<std::string> names;
        for (const engine::FieldRef& f : engine::DescribedFields(*component)) names.push_back(f.name);
        // Only presence is checked, so a component may gain fields without breaking this, while a
        // renamed or dropped one fails with its type and name printed.
        for (const std::string& field : c.fields)
            EXPECT_NE(std::find(names.begin(), names.end(), field), names.end()) << c.type << "." << field;
    }
    // Methods are looked up by string too. The type pointer needs no null check, since the loop
    // has already asserted that CharacterHealth is registered.
    EXPECT_NE(engine::ComponentRegistry::Instance().Find("CharacterHealth")->methods.Find("Kill"), nullptr);
    EXPECT_NE(engine::ComponentRegistry::Instance().Find("CharacterHealth")->methods.Find("OnHit"), nullptr);
}

}  // namespace
}  // namespace kit
