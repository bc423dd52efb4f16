#pragma once
// The main menu's gun shop: one gun shown at a time, arrows to browse, and a buy button priced
// in white when the balance covers it and in red when not. Buying spends coins and records the
// gun as owned in saved progress, where the level's weapon switch finds it.
//
// Gun here is the shop's entry, a record of the game; the gun that fires is kit::Gun.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/reflection.h"

namespace game {

/// One shop entry.
struct Gun {
    /// Kept for content; nothing reads it.
    std::string Name;
    /// Owned from the start.
    bool Unlocked = false;
    /// [coins] (>= 0)
    std::int32_t price = 0;
    /// Number in saved progress, equal to the weapon slot it fills (>= 1, one entry per number).
    std::int32_t index = 1;
    /// Shows the gun while it is the shop's choice.
    engine::Handle<engine::Object> GunObj;
    void Describe(engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("Unlocked", Unlocked);
        v.Field("price", price);
        v.Field("index", index);
        v.Field("GunObj", GunObj);
    }
};

class Shop : public engine::Component {
    TETHER_COMPONENT(Shop)
public:
    /// In browsing order; at least one.
    std::vector<Gun> Guns;
    engine::Handle<engine::Object> NextBtn;
    engine::Handle<engine::Object> PreviousBtn;
    engine::Handle<engine::Object> Buybtn;
    /// Carries the buy button's text.
    engine::Handle<engine::Object> BuyTxt;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    /// Refuses what would break saved progress: no entry, a negative price (it would add coins),
    /// a number below 1 (slot 0 is bare hands) or one number for two entries (one key for both).
    void OnValidate() override;
    void OnEnable() override;
    void OnDisable() override;

    void Next();
    void Previous();
    void BuyGun();
    void RefreshSelection();
    void CheckCanBuy();

    /// Position of the shown gun in Guns.
    int Index() const { return index; }
    /// The "shop" report section while the panel is open (null otherwise).
    static engine::Json Report(engine::World& world);

private:
    int index = 0;
};

}  // namespace game
