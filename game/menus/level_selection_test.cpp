// The level selection: labels, locks from "Unlocked", and the chosen level written and
// highlighted (the first one each time the panel opens).

#include <gtest/gtest.h>

#include "engine/core/reflection.h"
#include "game/menus/highlight_outline.h"
#include "game/menus/level_selection.h"
#include "game/menus/menu_test_scene.h"

using namespace engine;
using namespace game;

namespace {

// The panel is created inactive so that LevelObjs can be filled before OnEnable first runs. A test
// writes the progress it needs and only then activates the panel.
struct Panel : game::testing::MenuWorld {
    Object* panel;
    LevelSelection* selection;
    std::vector<Object*> buttons;
    explicit Panel(int count) {
        panel = Make("Level Selection", nullptr, false);
        selection = panel->AddComponent<LevelSelection>();
        for (int i = 0; i < count; ++i) {
            buttons.push_back(LevelButton(panel, i));
            selection->LevelObjs.push_back(buttons.back());
        }
    }
    // Takes Interactable as the answer and expects the label and the lock to agree with it, so
    // each call checks all three things that RefreshLevelSelection sets.
    bool Open(int i) const {
        Object* b = buttons[static_cast<std::size_t>(i)];
        const auto& kids = b->GetTransform().Children();
        const bool open = b->GetComponent<Button>()->Interactable;
        EXPECT_EQ(kids[0]->GetObject()->ActiveSelf(), open) << "label of " << i;
        EXPECT_EQ(kids[1]->GetObject()->ActiveSelf(), !open) << "lock of " << i;
        return open;
    }
    std::string Label(int i) const {
        return buttons[static_cast<std::size_t>(i)]->GetTransform().Children()[0]->GetObject()->GetComponent<Text>()->Value;
    }
    // Reads the animator's flag itself, so it needs no frame to pass after a selection.
    bool Highlighted(int i) const {
        return buttons[static_cast<std::size_t>(i)]->GetComponent<Animator>()->GetBool("highlight");
    }
};

}  // namespace

TEST(LevelSelection, LabelsHaveAtLeastTwoDigits) {
    const std::pair<int, const char*> cases[] = {{0, "00"}, {9, "09"}, {10, "10"}, {11, "11"}, {20, "20"}};
    for (const auto& [index, label] : cases) EXPECT_EQ(LevelSelection::LabelOf(index), label) << index;
    // Twelve buttons give indices on both sides of the change from padded to plain labels.
    Panel p(12);
    p.panel->SetActive(true);
    EXPECT_EQ(p.Label(0), "00");
    EXPECT_EQ(p.Label(9), "09");
    EXPECT_EQ(p.Label(11), "11");
}

TEST(LevelSelection, LevelsPastUnlockedAreLocked) {
    struct Case {
        const char* name;
        int unlocked;  // -1: never written
        int openCount;
    };
    // The saved value is an index, so 2 opens three levels. With nothing saved level 0 is still
    // open, and 9 opens all five buttons without reaching past them.
    const Case cases[] = {{"Unlocked absent", -1, 1}, {"Unlocked 2", 2, 3}, {"Unlocked past the buttons", 9, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p(5);
        // Has to come before activation, because the locks are worked out in OnEnable.
        if (c.unlocked >= 0) p.Progress().Set("Unlocked", c.unlocked);
        p.panel->SetActive(true);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(p.Open(i), i < c.openCount) << "level " << i;
    }
}

TEST(LevelSelection, OpeningChoosesTheFirstLevelAndAClickChoosesAnOpenOne) {
    Panel p(5);
    p.Progress().Set("Unlocked", 2);
    // Differs from 0, so the check after opening proves that the saved level was overwritten.
    p.Progress().SetCurrentLevel(3);  // the last level played
    p.panel->SetActive(true);
    EXPECT_EQ(p.Progress().CurrentLevel(), 0);
    EXPECT_TRUE(p.Highlighted(0));

    EXPECT_TRUE(p.buttons[2]->GetComponent<Button>()->Click());
    EXPECT_EQ(p.Progress().CurrentLevel(), 2);
    EXPECT_FALSE(p.Highlighted(0));
    EXPECT_TRUE(p.Highlighted(2));
    // Level 4 is past the saved 2 and so not interactable: Click returns false and the choice
    // stays as it was.
    EXPECT_FALSE(p.buttons[4]->GetComponent<Button>()->Click()) << "a locked level cannot be chosen";
    EXPECT_EQ(p.Progress().CurrentLevel(), 2);

    // Closing and opening again starts over at the first level, with one selection per click.
    p.panel->SetActive(false);
    // Activation runs OnEnable again, which rebuilds Levels and moves the highlight from button 2
    // back to button 0.
    p.panel->SetActive(true);
    EXPECT_EQ(p.Progress().CurrentLevel(), 0);
    EXPECT_TRUE(p.Highlighted(0));
    EXPECT_FALSE(p.Highlighted(2));
    p.buttons[1]->GetComponent<Button>()->Click();
    EXPECT_EQ(p.Progress().CurrentLevel(), 1);
}

TEST(LevelSelection, AButtonWithoutItsLabelAndLockIsAContentError) {
    Panel p(2);
    // The intact panel must pass first, so that the later throw can only come from the removed
    // lock.
    EXPECT_NO_THROW(p.selection->OnValidate());
    // The lock is the second child. Once it is gone, the lookup of child 1 gives null and
    // validation throws.
    p.world.DestroyImmediate(p.buttons[1]->GetTransform().Children()[1]->GetObject());
    EXPECT_THROW(p.selection->OnValidate(), FieldError);
}

TEST(LevelSelection, TheHighlightedButtonShowsItsOutline) {
    Panel p(3);
    p.Progress().Set("Unlocked", 2);
    std::vector<Object*> outlines;
    for (Object* b : p.buttons) {
        // Made after the label and the lock, so it becomes the third child and leaves the
        // positions that LevelSelection looks up unchanged.
        outlines.push_back(p.Make("Outline", b, false));
        b->AddComponent<HighlightOutline>()->Outline = outlines.back();
    }
    p.panel->SetActive(true);
    // HighlightOutline copies the flag in LateUpdate, so a frame has to pass after each selection
    // before the outlines can be checked.
    p.Step(1);
    EXPECT_TRUE(outlines[0]->ActiveSelf());
    EXPECT_FALSE(outlines[1]->ActiveSelf());
    p.buttons[2]->GetComponent<Button>()->Click();
    p.Step(1);
    EXPECT_FALSE(outlines[0]->ActiveSelf());
    EXPECT_TRUE(outlines[2]->ActiveSelf());
}
