/*
 * Each press runs one path: load the stored settings, change one value in that local copy, save,
 * apply to the world, then Refresh. Refresh loads again instead of taking the changed copy, so the
 * texts show what was stored. The panel holds no setting itself, and a panel opened later
 * therefore starts from the values stored last.
 */
#include "game/menus/settings_panel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/world.h"
#include "game/menus/game_settings.h"

namespace game {

namespace {
// Rounds before the cast, because a float product a hair under a whole number would otherwise be
// cut to the percent below.
std::string Percent(float v) { return std::to_string(static_cast<int>(std::lround(v * 100.0f))) + "%"; }
const char* QualityName(GraphicsQuality q) {
    switch (q) {
        case GraphicsQuality::Low: return "LOW";
        case GraphicsQuality::Medium: return "MEDIUM";
        default: return "HIGH";
    }
}
}  // namespace

void SettingsPanel::Describe(engine::FieldVisitor& v) {
    v.Field("MasterText", MasterText);
    v.Field("EffectsText", EffectsText);
    v.Field("QualityText", QualityText);
    v.Field("ControlsText", ControlsText);
    v.Field("VolumeStep", VolumeStep);
}

void SettingsPanel::DescribeMethods(engine::MethodTable& t) {
    t.Add("MasterDown", &SettingsPanel::MasterDown);
    t.Add("MasterUp", &SettingsPanel::MasterUp);
    t.Add("EffectsDown", &SettingsPanel::EffectsDown);
    t.Add("EffectsUp", &SettingsPanel::EffectsUp);
    t.Add("NextQuality", &SettingsPanel::NextQuality);
    t.Add("ToggleControls", &SettingsPanel::ToggleControls);
    t.Add("Refresh", &SettingsPanel::Refresh);
}

void SettingsPanel::Volume(GameSettingsVolume which, float by) {
    GameSettings s = GameSettings::Load(GetWorld());
    // A reference into s, so the rounded value lands in the copy that Save and Apply use next.
    float& volume = which == GameSettingsVolume::Master ? s.MasterVolume : s.EffectsVolume;
    // Whole steps, so ten presses down from full reach silence exactly.
    volume = std::clamp(std::round((volume + by) * 100.0f) / 100.0f, 0.0f, 1.0f);
    s.Save(GetWorld());
    s.Apply(GetWorld());
    Refresh();
}

void SettingsPanel::NextQuality() {
    GameSettings s = GameSettings::Load(GetWorld());
    // Steps through 0, 1, 2 and back: High gives (2 + 1) % 3 = 0, which is Low. A fourth quality
    // level needs a new modulus here and a case in QualityName.
    s.Quality = static_cast<GraphicsQuality>((static_cast<int>(s.Quality) + 1) % 3);
    s.Save(GetWorld());
    s.Apply(GetWorld());
    Refresh();
}

void SettingsPanel::ToggleControls() {
    GameSettings s = GameSettings::Load(GetWorld());
    s.ShowControls = !s.ShowControls;
    s.Save(GetWorld());
    s.Apply(GetWorld());
    Refresh();
}

void SettingsPanel::Refresh() {
    // Each text is optional: an unset handle skips its line only.
    const GameSettings s = GameSettings::Load(GetWorld());
    if (engine::Text* t = MasterText.Get()) t->Value = Percent(s.MasterVolume);
    if (engine::Text* t = EffectsText.Get()) t->Value = Percent(s.EffectsVolume);
    if (engine::Text* t = QualityText.Get()) t->Value = QualityName(s.Quality);
    if (engine::Text* t = ControlsText.Get()) t->Value = s.ShowControls ? "SHOWN" : "HIDDEN";
}

}  // namespace game
