/*
 * Steps through the weapon slots and keeps display and motor on the same one. Start finds the
 * motor and marks the slots it cannot fill. NextWeapon and PrevWeapon move CurrentWeapon until
 * Owned accepts a slot, then call EnableGunIcon for the display and TakeUp for the motor. Slot 0
 * is accepted without any lookup, which is what ends both searches. Update only keeps the rounds
 * text current.
 */
#include "game/guns/ui_weapon_switch.h"

#include <nlohmann/json.hpp>

#include <string>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "game/level/saved_progress.h"
#include "kit/character/gun.h"
#include "kit/character/player_controller.h"

namespace game {

void UIWeaponSwitch::Describe(engine::FieldVisitor& v) {
    v.Field("Controller", Controller);
    v.Field("Guns", Guns);
    v.Field("CurrentWeapon", CurrentWeapon);
    v.Field("FistBtns", FistBtns);
    v.Field("otherBtns", otherBtns);
    v.Field("Rounds", Rounds);
}

void UIWeaponSwitch::DescribeMethods(engine::MethodTable& t) {
    t.Add("NextWeapon", &UIWeaponSwitch::NextWeapon);
    t.Add("PrevWeapon", &UIWeaponSwitch::PrevWeapon);
    t.Add("EnableGunIcon", &UIWeaponSwitch::EnableGunIcon);
}

void UIWeaponSwitch::OnValidate() {
    if (Guns.empty()) throw engine::FieldError("Guns: needs at least one record (slot 0, bare hands)");
}

void UIWeaponSwitch::Start() {
    // Play starts with bare hands, whatever value the content stored in this field.
    CurrentWeapon = 0;
    if (!Controller)
        if (auto* player = GetWorld().FindObjectOfType<kit::PlayerController>())
            Controller = player->GetComponent<kit::CharacterMotor>();
    kit::CharacterMotor* motor = Motor();
    if (!motor) engine::Log().warn("UIWeaponSwitch: no character motor found; the buttons change only the display");
    m_Missing.assign(Guns.size(), false);
    for (std::size_t slot = 1; motor && slot < Guns.size(); ++slot) {
        // The count is tested before the list is indexed. With two weapons and four records, slots
        // 1 and 2 read Weapons[0] and Weapons[1], and slot 3 is marked missing without a read.
        // Without a motor the loop does not run, and no slot is marked.
        const bool carried = static_cast<int>(slot) <= motor->WeaponCount() && motor->Weapons[slot - 1];
        if (carried) continue;
        m_Missing[slot] = true;
        engine::Log().warn("UIWeaponSwitch: the hero carries no gun in slot {}; it is skipped", slot);
    }
    TakeUp();
}

void UIWeaponSwitch::Update() {
    engine::Text* rounds = Rounds.Get();
    if (!rounds) return;
    kit::CharacterMotor* motor = Motor();
    kit::Gun* gun = motor && CurrentWeapon != 0 ? motor->ActiveGun() : nullptr;
    std::string value = gun ? std::to_string(gun->RoundsLeft()) : std::string();
    // The text is written only when it differs, so an unchanged count does not touch the widget
    // each frame.
    if (rounds->Value != value) rounds->Value = std::move(value);
}

bool UIWeaponSwitch::Owned(std::int32_t slot) const {
    if (slot == 0) return true;
    // The sign is tested before the cast, since a negative slot would become a huge index. Before
    // Start the list is empty, and saved progress alone decides.
    if (slot > 0 && static_cast<std::size_t>(slot) < m_Missing.size() && m_Missing[static_cast<std::size_t>(slot)])
        return false;
    // Any value but 0 counts: the shop writes 1, but an older or edited store may hold another.
    return SavedProgress(GetWorld()).OwnedGun(slot) != 0;
}

void UIWeaponSwitch::NextWeapon() {
    const std::int32_t count = static_cast<std::int32_t>(Guns.size());
    std::int32_t s = CurrentWeapon + 1;
    while (true) {
        // Past the last record the search lands on 0 and stops. With four records, slot 1 current
        // and 2 and 3 not owned, it goes 2, 3, 0. With no records it goes to 0 at once.
        CurrentWeapon = s < count ? s : 0;
        if (Owned(CurrentWeapon) || CurrentWeapon == 0) break;
        s = CurrentWeapon + 1;
    }
    EnableGunIcon(CurrentWeapon);
    TakeUp();
}

void UIWeaponSwitch::PrevWeapon() {
    const std::int32_t count = static_cast<std::int32_t>(Guns.size());
    // No slot to wrap to (a switch built without records): bare hands.
    if (count == 0) {
        CurrentWeapon = 0;
    } else {
        CurrentWeapon -= 1;
        // From bare hands the step wraps to the last record: with four records 0 becomes 3, and
        // the loop below walks down from there until a slot is owned or 0 is reached.
        if (CurrentWeapon < 0) CurrentWeapon = count - 1;
        while (!Owned(CurrentWeapon)) {
            if (CurrentWeapon == 0) break;
            CurrentWeapon -= 1;
            if (CurrentWeapon < 0) CurrentWeapon = count - 1;
        }
    }
    EnableGunIcon(CurrentWeapon);
    TakeUp();
}

// Changes the display only, neither CurrentWeapon nor the motor. An index that matches no record
// hides all icons and, unless it is 0, shows the gun buttons.
void UIWeaponSwitch::EnableGunIcon(std::int32_t index) {
    const bool fists = index == 0;
    for (const auto& b : FistBtns)
        if (engine::Object* o = b.Get()) o->SetActive(fists);
    for (const auto& b : otherBtns)
        if (engine::Object* o = b.Get()) o->SetActive(!fists);
    for (std::size_t k = 0; k < Guns.size(); ++k)
        if (engine::Object* icon = Guns[k].Icon.Get()) icon->SetActive(static_cast<std::int32_t>(k) == index);
}

void UIWeaponSwitch::TakeUp() {
    if (kit::CharacterMotor* motor = Motor()) motor->InputWeapon(CurrentWeapon);
}

engine::Json UIWeaponSwitch::Report(engine::World& world) {
    UIWeaponSwitch* s = world.FindObjectOfType<UIWeaponSwitch>(true);
    if (!s) return engine::Json();
    // Empty handles are skipped, and a list without a single live object counts as not shown
    // rather than trivially shown.
    auto allShown = [](const std::vector<engine::Handle<engine::Object>>& list) {
        bool any = false;
        for (const auto& b : list) {
            engine::Object* o = b.Get();
            if (!o) continue;
            if (!o->ActiveSelf()) return false;
            any = true;
        }
        return any;
    };
    // Stays null when no icon is on; otherwise it takes the path of the first active one.
    engine::Json icon;
    for (const UIGun& g : s->Guns)
        if (engine::Object* o = g.Icon.Get(); o && o->ActiveSelf()) {
            icon = o->Path();
            break;
        }
    return engine::Json{{"current", s->CurrentWeapon},
                        {"fists", allShown(s->FistBtns)},
                        {"guns", allShown(s->otherBtns)},
                        {"icon", icon}};
}

}  // namespace game
