/*
 * Shows one entry of Guns at a time and derives everything on the panel from index and saved
 * progress. Opening resets index, the arrows move it, and both they and a purchase end in
 * RefreshSelection, which redraws the gun, the arrows and, through CheckCanBuy, the buy button. No
 * ownership is kept here: it is asked of SavedProgress at each redraw. Code that indexes Guns
 * relies on index staying within the list, so the list must not shrink while the panel is open.
 */
#include "game/menus/shop.h"

#include <nlohmann/json.hpp>

#include <set>

#include "engine/core/world.h"
#include "engine/ui/ui_components.h"
#include "game/level/saved_progress.h"

namespace game {

namespace {
const engine::Color kAffordable{1, 1, 1, 1};
const engine::Color kTooDear{1, 0, 0, 1};

// An unset handle is skipped, so a panel may leave out a button or a gun's display.
void Show(const engine::Handle<engine::Object>& o, bool shown) {
    if (engine::Object* p = o.Get()) p->SetActive(shown);
}
}  // namespace

void Shop::Describe(engine::FieldVisitor& v) {
    v.Field("Guns", Guns);
    v.Field("NextBtn", NextBtn);
    v.Field("PreviousBtn", PreviousBtn);
    v.Field("Buybtn", Buybtn);
    v.Field("BuyTxt", BuyTxt);
}

void Shop::DescribeMethods(engine::MethodTable& t) {
    t.Add("Next", &Shop::Next);
    t.Add("Previous", &Shop::Previous);
    t.Add("BuyGun", &Shop::BuyGun);
    t.Add("RefreshSelection", &Shop::RefreshSelection);
    t.Add("CheckCanBuy", &Shop::CheckCanBuy);
}

// Throws at the first bad entry and names it by position and name, as in: Guns[1] ("Gift"): price
// -50 is below 0.
void Shop::OnValidate() {
    if (Guns.empty()) throw engine::FieldError("Guns: the shop needs at least one gun");
    std::set<std::int32_t> numbers;
    for (std::size_t i = 0; i < Guns.size(); ++i) {
        const Gun& g = Guns[i];
        const std::string entry = "Guns[" + std::to_string(i) + "] (\"" + g.Name + "\"): ";
        if (g.price < 0) throw engine::FieldError(entry + "price " + std::to_string(g.price) + " is below 0");
        if (g.index < 1)
            throw engine::FieldError(entry + "index " + std::to_string(g.index) + " is below 1 (slot 0 is bare hands)");
        // insert reports false in second when the number is already in the set.
        if (!numbers.insert(g.index).second)
            throw engine::FieldError(entry + "index " + std::to_string(g.index) + " is used by an earlier gun");
    }
}

void Shop::OnEnable() {
    index = 0;
    RefreshSelection();
}

// Switches off each display's own flag, so no gun stays up wherever it stands in the hierarchy.
void Shop::OnDisable() {
    for (const Gun& g : Guns) Show(g.GunObj, false);
}

// Hides every gun before showing the chosen one, so exactly one is left whatever was shown before.
// With three guns, index 0 shows only the next arrow, index 1 both and index 2 only the previous
// one.
void Shop::RefreshSelection() {
    if (Guns.empty()) return;
    for (const Gun& g : Guns) Show(g.GunObj, false);
    Show(Guns[static_cast<std::size_t>(index)].GunObj, true);
    CheckCanBuy();
    Show(NextBtn, index + 1 < static_cast<int>(Guns.size()));
    Show(PreviousBtn, index > 0);
}

// More than a check: KeepOwnedGun also records an Unlocked gun as owned in saved progress, so
// merely showing such a gun can write its key. For an owned gun the hidden button keeps its old
// label.
void Shop::CheckCanBuy() {
    if (Guns.empty()) return;
    const Gun& g = Guns[static_cast<std::size_t>(index)];
    SavedProgress progress(GetWorld());
    if (progress.KeepOwnedGun(g.index, g.Unlocked)) {
        Show(Buybtn, false);
        return;
    }
    Show(Buybtn, true);
    engine::Object* label = BuyTxt.Get();
    if (auto* text = label ? label->GetComponent<engine::Text>() : nullptr) {
        text->Value = "Buy " + std::to_string(g.price);
        text->Colour = progress.TotalCoins() >= g.price ? kAffordable : kTooDear;
    }
}

// The result of the purchase is not looked at: the refresh reads progress again, which hides the
// button after a sale and leaves it up after a refusal.
void Shop::BuyGun() {
    if (Guns.empty()) return;
    const Gun& g = Guns[static_cast<std::size_t>(index)];
    // An owned gun is never paid for twice (SavedProgress::BuyGun checks the key).
    if (!g.Unlocked) SavedProgress(GetWorld()).BuyGun(g.index, g.price);
    RefreshSelection();
}

// At the last gun index stays put. RefreshSelection sets both arrows afterwards, so their final
// state follows from index alone.
void Shop::Next() {
    Show(PreviousBtn, true);
    if (index + 1 < static_cast<int>(Guns.size())) ++index;
    RefreshSelection();
}

void Shop::Previous() {
    Show(NextBtn, true);
    if (index > 0) --index;
    RefreshSelection();
}

// Null when there is no shop, it is closed or it has no guns; the last test also guards the index
// into Guns below.
engine::Json Shop::Report(engine::World& world) {
    Shop* shop = world.FindObjectOfType<Shop>();
    if (!shop || !shop->IsActiveAndEnabled() || shop->Guns.empty()) return engine::Json();
    // Asks for the whole hierarchy, so a button under a hidden parent counts as not shown.
    auto shown = [](const engine::Handle<engine::Object>& o) { return o && o->ActiveInHierarchy(); };
    // Both stay null in the report when the label has no Text.
    engine::Json label, colour;
    engine::Object* buyText = shop->BuyTxt.Get();
    if (auto* text = buyText ? buyText->GetComponent<engine::Text>() : nullptr) {
        label = text->Value;
        colour = {text->Colour.r, text->Colour.g, text->Colour.b, text->Colour.a};
    }
    return engine::Json{{"index", shop->index},
                        {"name", shop->Guns[static_cast<std::size_t>(shop->index)].Name},
                        {"buyShown", shown(shop->Buybtn)},
                        {"buyLabel", label},
                        {"buyColour", colour},
                        {"nextShown", shown(shop->NextBtn)},
                        {"previousShown", shown(shop->PreviousBtn)}};
}

}  // namespace game
