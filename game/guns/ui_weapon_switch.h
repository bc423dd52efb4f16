#pragma once
// The level's on-screen weapon selector. The hero's weapons are numbered slots: 0 bare hands,
// 1 and up his guns (the kit motor's slot i is Weapons[i - 1]). Two buttons step to the next or
// previous owned slot ("OwnedGun<n>" not 0 in saved progress; bare hands need no key), show its
// icon, the melee buttons for bare hands or the gun buttons for a gun, and ask the motor to take
// that slot up.

#include <cstdint>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflection.h"
#include "engine/ui/ui_components.h"
#include "kit/character/character_motor.h"

namespace game {

/// One selectable slot; its number is its position in UIWeaponSwitch::Guns.
struct UIGun {
    /// Shown only while the slot is selected (the icon with the weapon's name).
    engine::Handle<engine::Object> Icon;
    /// Kept for content; the slot is the record's position.
    std::int32_t Index = 0;
    void Describe(engine::FieldVisitor& v) {
        v.Field("Icon", Icon);
        v.Field("Index", Index);
    }
};

class UIWeaponSwitch : public engine::Component {
    TETHER_COMPONENT(UIWeaponSwitch)
public:
    /// The hero's motor; when empty at start, the motor beside the scene's player controller.
    engine::Handle<kit::CharacterMotor> Controller;
    /// One record per slot, slot 0 (bare hands) first.
    std::vector<UIGun> Guns;
    std::int32_t CurrentWeapon = 0;
    /// Shown only with bare hands (the melee buttons).
    std::vector<engine::Handle<engine::Object>> FistBtns;
    /// Shown only with a gun.
    std::vector<engine::Handle<engine::Object>> otherBtns;
    /// Optional: the rounds left in the held gun's clip, empty with bare hands.
    engine::Handle<engine::Text> Rounds;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    /// Without slot 0 the buttons would have nowhere to land.
    void OnValidate() override;
    void Start() override;
    void Update() override;

    void NextWeapon();
    void PrevWeapon();
    /// Shows the controls and the icon of slot index.
    void EnableGunIcon(std::int32_t index);

    /// Whether slot can be selected: bare hands always; a gun the motor carries whose key is not 0.
    bool Owned(std::int32_t slot) const;
    /// The "weaponSwitch" report section (null without a switch).
    static engine::Json Report(engine::World& world);

private:
    kit::CharacterMotor* Motor() const { return Controller.Get(); }
    void TakeUp();

    // Slots the motor does not carry (found at start; shown as unowned).
    std::vector<bool> m_Missing;
};

}  // namespace game
