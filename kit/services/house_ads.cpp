/*
 * Draws the adverts of both networks as one UI tree: a banner strip per network and a single
 * interstitial card that they share. Root builds the tree on first use with everything hidden, and
 * the show and hide methods then find the pieces by name, fill in their texts and switch them on
 * or off. The card is up from ShowInterstitial until CloseInterstitial, reached from its button or
 * from CloseAfterDelay, which has to be called regularly for the timed close to happen.
 */
#include "kit/services/house_ads.h"

#include "engine/ui/ui_components.h"

namespace kit {

namespace {

using engine::Color;
using engine::Vector2;

// Above every panel of the game's own canvases.
constexpr int kSortOrder = 1000;
const Color kGold{1.0f, 0.78f, 0.2f, 1};

engine::Object* Child(engine::World& world, engine::Object* parent, const std::string& name, Vector2 anchorMin,
                      Vector2 anchorMax, Vector2 position, Vector2 size) {
    engine::Object* o = world.CreateObject(name);
    o->GetTransform().SetParent(&parent->GetTransform(), false);
    auto* r = o->AddComponent<engine::RectTransform>();
    r->AnchorMin = anchorMin;
    r->AnchorMax = anchorMax;
    r->AnchoredPosition = position;
    r->SizeDelta = size;
    return o;
}

// Anchors on opposite corners with no offset or extra size make the child span its parent.
engine::Object* Fill(engine::World& world, engine::Object* parent, const std::string& name) {
    return Child(world, parent, name, {0, 0}, {1, 1}, {0, 0}, {0, 0});
}

void AddImage(engine::Object* o, Color colour, const char* shape) {
    auto* image = o->AddComponent<engine::Image>();
    image->Colour = colour;
    image->Shape = shape;
}

engine::Text* AddText(engine::Object* o, const std::string& value, float size, Color colour, bool bold) {
    auto* text = o->AddComponent<engine::Text>();
    text->Value = value;
    text->FontSize = size;
    text->Colour = colour;
    text->Bold = bold;
    return text;
}

// Walks down one child name per pass. For "Card/Network" the first pass finds Card and leaves
// "Network"; the second finds no slash, takes the rest and empties the path. A missing name ends
// the walk with nullptr. Among children of the same name the last one wins, unlike in Named.
engine::Text* TextAt(engine::Object* root, std::string_view path) {
    engine::Object* o = root;
    while (o && !path.empty()) {
        std::size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        engine::Object* next = nullptr;
        for (engine::Transform* c : o->GetTransform().Children())
            if (c->GetObject()->Name() == name) next = c->GetObject();
        o = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return o ? o->GetComponent<engine::Text>() : nullptr;
}

// Looks at direct children only and returns the first match.
engine::Object* Named(engine::Object* parent, const std::string& name) {
    for (engine::Transform* c : parent->GetTransform().Children())
        if (c->GetObject()->Name() == name) return c->GetObject();
    return nullptr;
}

std::string BannerName(const std::string& network) { return "Banner " + network; }

}  // namespace

// Returns the existing tree while the handle still yields it, and otherwise builds a new one.
// Callers that only hide or query read m_Root directly, so they don't build a tree for nothing.
engine::Object* HouseAds::Root() {
    if (engine::Object* root = m_Root.Get()) return root;
    engine::World& w = m_World;
    engine::Object* root = w.CreateObject("House Ads");
    auto* rect = root->AddComponent<engine::RectTransform>();
    rect->AnchorMin = {0, 0};
    rect->AnchorMax = {1, 1};
    rect->SizeDelta = {0, 0};
    root->AddComponent<engine::Canvas>()->SortOrder = kSortOrder;

    // Banners first: the card, drawn after them, covers them too.
    for (const char* network : {"AdMob", "Zantra"}) {
        // These names must match the network strings passed to ShowBanner, which does nothing for
        // a network without a strip. The offset of 45 is half the strip's height of 90; ShowBanner
        // uses the same distance at either edge.
        engine::Object* strip = Child(w, root, BannerName(network), {0.5f, 0}, {0.5f, 0}, {0, 45}, {728, 90});
        AddImage(strip, {0.1f, 0.12f, 0.18f, 0.97f}, "rect");
        AddText(Child(w, strip, "Label", {0, 0.5f}, {1, 0.5f}, {0, 12}, {-20, 36}), "TETHER  |  new missions every week",
                26, kGold, true);
        AddText(Child(w, strip, "Unit", {0, 0.5f}, {1, 0.5f}, {0, -24}, {-20, 22}), "", 15, {0.6f, 0.64f, 0.72f, 1},
                false);
        strip->SetActive(false);
    }

    // TextAt and Named look up "Interstitial", "Card", "Network" and "Unit" by these exact names,
    // so renaming one here means changing the lookups too.
    engine::Object* inter = Fill(w, root, "Interstitial");
    AddImage(Fill(w, inter, "Backdrop"), {0.01f, 0.01f, 0.03f, 0.94f}, "rect");
    engine::Object* card = Child(w, inter, "Card", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {960, 600});
    AddImage(card, {0.08f, 0.09f, 0.13f, 1}, "rounded");
    AddImage(Child(w, card, "Accent", {0, 1}, {1, 1}, {0, -8}, {0, 16}), kGold, "rect");
    AddText(Child(w, card, "Network", {0, 1}, {1, 1}, {0, -50}, {-60, 36}), "", 24, {0.7f, 0.74f, 0.82f, 1}, false);
    AddText(Child(w, card, "Title", {0, 0.5f}, {1, 0.5f}, {0, 120}, {-60, 80}), "TETHER", 72, kGold, true);
    AddText(Child(w, card, "Tagline", {0, 0.5f}, {1, 0.5f}, {0, 40}, {-60, 50}),
            "Swing back in: new missions every week", 30, Color::White(), false);
    AddText(Child(w, card, "Unit", {0, 0.5f}, {1, 0.5f}, {0, -20}, {-60, 30}), "", 18, {0.5f, 0.54f, 0.62f, 1},
            false);
    // Large, so no player hunts for it.
    engine::Object* close = Child(w, card, "Close", {0.5f, 0}, {0.5f, 0}, {0, 100}, {420, 110});
    auto* button = close->AddComponent<engine::Button>();
    button->Normal = {0.78f, 0.16f, 0.2f, 0.98f};
    button->Highlighted = {0.9f, 0.28f, 0.3f, 1};
    button->Pressed = kGold;
    // The listener captures this, so the HouseAds object has to outlive the button.
    button->OnClick.AddListener([this] { CloseInterstitial(); });
    AddText(Fill(w, close, "Label"), "CLOSE AD", 40, Color::White(), true);
    inter->SetActive(false);

    // Keeps the tree across scene loads, so a banner or an open card isn't lost with the scene
    // that was showing.
    w.DontDestroyOnLoad(root);
    m_Root = root;
    return root;
}

engine::Object* HouseAds::Interstitial() { return Named(Root(), "Interstitial"); }

bool HouseAds::ShowInterstitial(const std::string& network, const std::string& unit, std::function<void()> onClosed) {
    // One card serves every caller. A refused call leaves the current advert's texts, start time
    // and close callback untouched, and its own onClosed is never run.
    if (m_Up) return false;
    engine::Object* inter = Interstitial();
    if (engine::Text* t = TextAt(inter, "Card/Network")) t->Value = network + " - advert";
    if (engine::Text* t = TextAt(inter, "Card/Unit")) t->Value = unit;
    inter->SetActive(true);
    m_Up = true;
    m_ShownAt = m_World.Time().unscaledTime;
    m_OnClosed = std::move(onClosed);
    return true;
}

void HouseAds::CloseInterstitial() {
    if (!m_Up) return;
    m_Up = false;
    if (engine::Object* root = m_Root.Get())
        if (engine::Object* inter = Named(root, "Interstitial")) inter->SetActive(false);
    // The state is cleared and the callback moved out before it runs, because it may call
    // ShowInterstitial again and store a new callback in m_OnClosed. The early return above keeps
    // a second close from running it twice.
    std::function<void()> done = std::move(m_OnClosed);
    m_OnClosed = nullptr;
    if (done) done();
}

void HouseAds::CloseAfterDelay(float delay) {
    // The small tolerance absorbs rounding in the clock. A card shown at 10.0 with a delay of 5
    // closes on the first call at or after 14.999999.
    if (m_Up && m_World.Time().unscaledTime - m_ShownAt >= delay - 1e-6) CloseInterstitial();
}

void HouseAds::ShowBanner(const std::string& network, const std::string& unit, bool top) {
    engine::Object* strip = Named(Root(), BannerName(network));
    if (!strip) return;
    if (auto* r = strip->GetComponent<engine::RectTransform>()) {
        // Both anchors move to the chosen edge and the offset changes sign with them, so the strip
        // lies inside the screen: 45 down from the top or 45 up from the bottom.
        r->AnchorMin = r->AnchorMax = {0.5f, top ? 1.0f : 0.0f};
        r->AnchoredPosition = {0, top ? -45.0f : 45.0f};
    }
    if (engine::Text* t = TextAt(strip, "Unit")) t->Value = network + "  " + unit;
    strip->SetActive(true);
}

void HouseAds::HideBanner(const std::string& network) {
    if (engine::Object* root = m_Root.Get())
        if (engine::Object* strip = Named(root, BannerName(network))) strip->SetActive(false);
}

bool HouseAds::BannerShown(const std::string& network) const {
    engine::Object* root = m_Root.Get();
    engine::Object* strip = root ? Named(root, BannerName(network)) : nullptr;
    // Reports the strip's own active flag; before the tree is first built the answer is false.
    return strip && strip->ActiveSelf();
}

}  // namespace kit
