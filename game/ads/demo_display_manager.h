#pragma once
// The diagnostic panel: shows the second network's texts as they come and offers test buttons.

#include <string>

#include "engine/core/object.h"
#include "engine/ui/ui_components.h"

namespace game {

class DemoDisplayManager : public engine::Component {
    TETHER_COMPONENT(DemoDisplayManager)
public:
    engine::Handle<engine::Text> DebugTxt;

    void Describe(engine::FieldVisitor& v) override { v.Field("DebugTxt", DebugTxt); }
    static void DescribeMethods(engine::MethodTable& t);

    void OnEnable() override;
    void OnDisable() override;
    void ShowInter();
    void ShowAdmob();
    void ShowZantra();
    void HandleDebugLog(const std::string& msg);

    const std::string& Log() const { return textLog; }

private:
    std::string textLog = "DEBUG LOG: \n";
};

}  // namespace game
