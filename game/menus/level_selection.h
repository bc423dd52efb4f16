#pragma once
// The level selection panel: one button per level labelled "00", "01"..., the levels past the
// saved "Unlocked" locked; picking one makes it "CurrentLevel" and highlights it.

#include <string>
#include <vector>

#include "engine/core/object.h"
#include "game/menus/menu_types.h"

namespace game {

class LevelSelection : public engine::Component {
    TETHER_COMPONENT(LevelSelection)
public:
    /// The buttons in level order; each has a Button, its label as first child, its lock as second.
    std::vector<engine::Handle<engine::Object>> LevelObjs;
    std::vector<Level> Levels;

    void Describe(engine::FieldVisitor& v) override { v.Field("LevelObjs", LevelObjs); }
    void OnValidate() override;
    static void DescribeMethods(engine::MethodTable& t);

    void OnEnable() override;
    void RefreshLevelSelection();
    void SelectLevel(int LevelIndex);

    /// "00".."09", then the plain number.
    static std::string LabelOf(int index);
};

}  // namespace game
