#pragma once
// The settings panel of the main menu and of the pause panel: each button changes one setting,
// which is saved and applied at once, and the panel's texts show the values.

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace game {

class SettingsPanel : public engine::Component {
    TETHER_COMPONENT(SettingsPanel)
public:
    engine::Handle<engine::Text> MasterText;
    engine::Handle<engine::Text> EffectsText;
    engine::Handle<engine::Text> QualityText;
    engine::Handle<engine::Text> ControlsText;
    /// One press of a volume button [0..1].
    float VolumeStep = 0.1f;

    void Describe(engine::FieldVisitor& v) override;
    static void DescribeMethods(engine::MethodTable& t);
    void OnEnable() override { Refresh(); }

    void MasterDown() { Volume(GameSettingsVolume::Master, -VolumeStep); }
    void MasterUp() { Volume(GameSettingsVolume::Master, VolumeStep); }
    void EffectsDown() { Volume(GameSettingsVolume::Effects, -VolumeStep); }
    void EffectsUp() { Volume(GameSettingsVolume::Effects, VolumeStep); }
    /// Low, medium, high, then low again.
    void NextQuality();
    void ToggleControls();
    /// Shows the stored values.
    void Refresh();

private:
    enum class GameSettingsVolume { Master, Effects };
    void Volume(GameSettingsVolume which, float by);
};

}  // namespace game
