// The dialogue box: stepping through lines, each line's event before the index moves on, the box
// hidden the frame after the last line, and what must not happen after the end (a second press,
// a line's event that opens another dialogue, the lines' owner gone, a scene load).

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/log/log.h"
#include "engine/ui/ui_components.h"
#include "game/level/cutscene_log.h"
#include "game/level/dialogue_manager.h"

using namespace engine;
using namespace game;

namespace {

/// A manager on its own object and the box it shows, built in code.
struct Box {
    World world;
    DialogueManager* manager = nullptr;
    Object* box = nullptr;
    Text *sender = nullptr, *message = nullptr;

    Box() {
        world.SetBuildList({{"Level", ""}});
        world.SetSceneBuilder([this](World& w, const SceneInfo&) { return Build(w); });
        world.LoadSceneImmediately(0);
    }
    std::vector<Object*> Build(World& w) {
        Object* root = w.CreateObjectUnderConstruction("Manager", nullptr);
        Object* ui = w.CreateObjectUnderConstruction("UI", nullptr);
        box = w.CreateObjectUnderConstruction("Dialogue", &ui->GetTransform());
        box->SetActive(false);
        sender = w.CreateObjectUnderConstruction("Sender", &box->GetTransform())->AddComponent<Text>();
        message = w.CreateObjectUnderConstruction("Message", &box->GetTransform())->AddComponent<Text>();
        manager = root->AddComponent<DialogueManager>();
        manager->WholeDialogue = box;
        manager->SenderTxt = sender;
        manager->MessageTxt = message;
        return {root, ui};
    }
    void Frame() { world.Tick(1.0f / 60.0f); }
    bool Shown() const { return box->ActiveInHierarchy(); }
};

/// Lines named "1", "2"...; events count into fired (by line number), when the line has one.
Conversation Lines(const std::vector<bool>& withEvent, std::vector<int>& fired) {
    Conversation c;
    c.Name = "test";
    for (std::size_t i = 0; i < withEvent.size(); ++i) {
        Dialogue d("Speaker " + std::to_string(i + 1), std::to_string(i + 1));
        if (withEvent[i]) d.onNext.AddListener([&fired, i] { fired.push_back(static_cast<int>(i + 1)); });
        c.Dialogues.push_back(d);
    }
    return c;
}

}  // namespace

TEST(DialogueManagerTest, StepsThroughLinesFiringEachEventThenHidesTheNextFrame) {
    struct Case {
        const char* name;
        DialogueTypes type;
        std::vector<bool> withEvent;
    } cases[] = {
        {"three lines with events", DialogueTypes::Conversation, {true, true, true}},
        {"a line without event only advances", DialogueTypes::Conversation, {false, true, false}},
        {"a single line", DialogueTypes::Single, {true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box b;
        std::vector<int> fired;
        Conversation conversation = Lines(c.withEvent, fired);
        if (c.type == DialogueTypes::Conversation) b.manager->CallTheDialogue(conversation);
        else b.manager->CallTheDialogue(conversation.Dialogues[0]);
        EXPECT_TRUE(b.Shown());
        std::vector<int> expectFired;
        for (std::size_t i = 0; i < c.withEvent.size(); ++i) {
            b.Frame();
            EXPECT_TRUE(b.Shown());
            EXPECT_EQ(b.message->Value, std::to_string(i + 1));
            EXPECT_EQ(b.sender->Value, "Speaker " + std::to_string(i + 1));
            b.manager->OnNextPressed();
            if (c.withEvent[i]) expectFired.push_back(static_cast<int>(i + 1));
            EXPECT_EQ(fired, expectFired) << "the line's own event fires as the player moves past it";
        }
        EXPECT_TRUE(b.Shown()) << "the box closes by the next frame's work";
        b.Frame();
        EXPECT_FALSE(b.Shown());
        EXPECT_FALSE(b.manager->IsOpen());
        EXPECT_EQ(b.world.ComponentFaults(), 0);
    }
}

// Two presses in one frame (a click and the key), or a press with nothing open, read no line past
// the list and fire no event again.
TEST(DialogueManagerTest, PressesAfterTheEndOrWithNothingOpenDoNothing) {
    Box b;
    std::vector<int> fired;
    b.manager->OnNextPressed();
    b.Frame();
    EXPECT_FALSE(b.Shown()) << "nothing was ever opened";

    Conversation two = Lines({true, true}, fired);
    b.manager->CallTheDialogue(two);
    b.Frame();
    b.manager->OnNextPressed();
    b.Frame();
    b.manager->OnNextPressed();
    b.manager->OnNextPressed();
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));
    b.Frame();
    b.manager->OnNextPressed();
    EXPECT_EQ(fired, (std::vector<int>{1, 2}));

    Conversation one = Lines({true}, fired);
    fired.clear();
    b.manager->CallTheDialogue(one.Dialogues[0]);
    b.manager->OnNextPressed();
    b.manager->OnNextPressed();
    EXPECT_EQ(fired, (std::vector<int>{1}));
    b.Frame();
    EXPECT_FALSE(b.Shown());
    EXPECT_EQ(b.world.ComponentFaults(), 0);
}

// Each frame would read line 0 of nothing.
TEST(DialogueManagerTest, AConversationWithoutLinesLeavesTheBoxClosed) {
    Box b;
    LogCapture log;
    Conversation empty;
    empty.Name = "nothing to say";
    b.manager->CallTheDialogue(empty);
    EXPECT_TRUE(log.ContainsFragment("nothing to say")) << "the refusal is logged";
    EXPECT_FALSE(log.Contains("Opened"));
    b.Frame();
    b.manager->OnNextPressed();
    b.Frame();
    EXPECT_FALSE(b.Shown());
    EXPECT_EQ(b.world.ComponentFaults(), 0);
}

// The line's event fires before the index moves on: a dialogue it opens must not be pushed to its
// second line, or closed at once, by the rest of the press.
TEST(DialogueManagerTest, ALineWhoseEventOpensAnotherDialogueLeavesItAtItsFirstLine) {
    for (DialogueTypes first : {DialogueTypes::Conversation, DialogueTypes::Single}) {
        SCOPED_TRACE(first == DialogueTypes::Conversation ? "from a conversation" : "from a single line");
        Box b;
        std::vector<int> fired;
        Conversation next = Lines({false, false}, fired);
        next.Dialogues[0].Message = "next 1";
        Conversation opener = Lines({false}, fired);
        opener.Dialogues[0].onNext.AddListener([&] { b.manager->CallTheDialogue(next); });
        if (first == DialogueTypes::Conversation) b.manager->CallTheDialogue(opener);
        else b.manager->CallTheDialogue(opener.Dialogues[0]);
        b.Frame();
        b.manager->OnNextPressed();
        b.Frame();
        EXPECT_TRUE(b.Shown());
        EXPECT_EQ(b.manager->ShownIndex(), 0);
        EXPECT_EQ(b.message->Value, "next 1");
    }
}

// Lines owned by a component are read from it while it lives; when it goes, nothing dangles.
TEST(DialogueManagerTest, TheBoxClosesWhenTheOwnerOfItsLinesIsDestroyed) {
    Box b;
    std::vector<int> fired;
    Object* owner = b.world.CreateObject("Intro");
    auto* holder = owner->AddComponent<Text>();  // any component can own the lines
    Conversation lines = Lines({true, true}, fired);
    b.manager->CallTheDialogue(lines, holder);
    b.Frame();
    lines.Dialogues[0].Message = "edited";
    b.Frame();
    EXPECT_EQ(b.message->Value, "edited") << "a line edited at run time shows at once";
    EXPECT_TRUE(b.manager->Shows(holder));
    b.world.DestroyImmediate(owner);
    b.manager->OnNextPressed();
    EXPECT_TRUE(fired.empty());
    b.Frame();
    EXPECT_FALSE(b.Shown());
    EXPECT_EQ(b.world.ComponentFaults(), 0);
}

TEST(DialogueManagerTest, TheInstanceIsFoundOnFirstUseAndAgainAfterASceneLoad) {
    Box b;
    EXPECT_EQ(DialogueManager::Instance(b.world), b.manager);
    b.world.LoadSceneImmediately(0);
    EXPECT_EQ(DialogueManager::Instance(b.world), b.manager) << "the new scene's manager";
    std::vector<int> fired;
    Conversation lines = Lines({false}, fired);
    DialogueManager::Instance(b.world)->CallTheDialogue(lines);
    b.Frame();
    EXPECT_TRUE(b.Shown());

    World empty;
    LogCapture log;
    EXPECT_EQ(DialogueManager::Instance(empty), nullptr);
    EXPECT_EQ(log.Count("There is no DialogueManager in the Scene!"), 1);
}

// Hiding the box would switch off the manager that must close it.
TEST(DialogueManagerTest, TheBoxMayNotCarryOrHoldItsManager) {
    Box b;
    EXPECT_NO_THROW(b.manager->OnValidate());
    for (Object* box : {b.manager->GetObject(), b.world.CreateObject("Holder")}) {
        if (box != b.manager->GetObject()) b.manager->GetTransform().SetParent(&box->GetTransform(), false);
        b.manager->WholeDialogue = box;
        try {
            b.manager->OnValidate();
            ADD_FAILURE() << "accepted " << box->Path();
        } catch (const FieldError& e) {
            EXPECT_NE(std::string(e.what()).find("WholeDialogue"), std::string::npos) << e.what();
        }
    }
}

TEST(DialogueManagerTest, EveryShownLineIsListedInOrderWithItsTime) {
    Box b;
    std::vector<int> fired;
    Conversation lines = Lines({false, false}, fired);
    b.manager->CallTheDialogue(lines);
    b.Frame();
    b.Frame();
    b.manager->OnNextPressed();
    b.Frame();
    b.manager->OnNextPressed();
    b.Frame();
    b.manager->CallTheDialogue(lines.Dialogues[0]);
    b.Frame();
    const auto& shown = CutsceneLog::Of(b.world).Lines;
    ASSERT_EQ(shown.size(), 3u) << "a line is listed once, when first shown";
    EXPECT_EQ(shown[0].Message, "1");
    EXPECT_EQ(shown[1].Message, "2");
    EXPECT_EQ(shown[1].Index, 1);
    EXPECT_EQ(shown[2].Type, DialogueTypes::Single);
    EXPECT_NEAR(shown[1].UnscaledTime - shown[0].UnscaledTime, 2.0 / 60.0, 1e-6);
}
