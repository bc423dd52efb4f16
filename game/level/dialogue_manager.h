#pragma once
// The dialogue box: one line of speech at a time, a single line or a conversation stepped
// through with the next button. Each line's event fires as the player moves past it; level
// intros use them to switch shots and to end.

#include <cstdint>

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/ui/ui_components.h"
#include "game/level/dialogue_types.h"

namespace game {

class DialogueManager : public engine::Component {
    TETHER_COMPONENT(DialogueManager)
public:
    /// The scene's manager: the one held, else the first active one (held from then on). Logs
    /// "There is no DialogueManager in the Scene!" and gives nullptr when there is none.
    static DialogueManager* Instance(engine::World& world);

    DialogueTypes CurrentDialogueType = DialogueTypes::Single;
    engine::Handle<engine::Object> WholeDialogue;
    engine::Handle<engine::Text> SenderTxt;
    engine::Handle<engine::Text> MessageTxt;

    void Describe(engine::FieldVisitor& v) override {
        v.Field("CurrentDialogueType", CurrentDialogueType);
        v.Field("WholeDialogue", WholeDialogue);
        v.Field("SenderTxt", SenderTxt);
        v.Field("MessageTxt", MessageTxt);
    }
    /// Hiding the box must never switch the manager off.
    void OnValidate() override;
    static void DescribeMethods(engine::MethodTable& t) {
        t.Add("EnableTheDialogue", &DialogueManager::EnableTheDialogue);
        t.Add("CloseTheDialogue", &DialogueManager::CloseTheDialogue);
        t.Add("OnNextPressed", &DialogueManager::OnNextPressed);
    }

    /// Shows a conversation from its first line. With an owner the lines are read from the
    /// owner's own record (edits show at once) for as long as the owner lives, and the box closes
    /// when it goes; without one they are copied. A conversation without lines is refused (logged).
    void CallTheDialogue(const Conversation& conversation, engine::Component* owner = nullptr);
    /// Shows a single line; owner as above.
    void CallTheDialogue(const Dialogue& dialogue, engine::Component* owner = nullptr);
    void EnableTheDialogue();
    void CloseTheDialogue();
    void OnNextPressed();
    void Update() override;

    /// Lines are being shown (not yet marked ended).
    bool IsOpen() const { return !DialogueEnded && LinesAlive(); }
    /// Lines called by owner are still being shown.
    bool Shows(const engine::Component* owner) const { return IsOpen() && m_HasOwner && m_Owner.Get() == owner; }
    /// Index of the shown line in the conversation.
    int ShownIndex() const { return CoversationIndex; }
    /// The line on show; nullptr when closed or past the list.
    const Dialogue* ShownLine() const;

private:
    bool LinesAlive() const { return !m_HasOwner || m_Owner.Get() != nullptr; }
    void Release();

    Dialogue CurrentDialogue;
    Conversation CurrentConversation;
    int CoversationIndex = 0;
    bool DialogueEnded = true;
    // Where the lines are read from: the owner's records while it lives, else the copies above.
    const Conversation* m_Conversation = nullptr;
    const Dialogue* m_Dialogue = nullptr;
    engine::Handle<engine::Component> m_Owner;
    bool m_HasOwner = false;
    // Dialogues opened so far: tells OnNextPressed that a line's event opened another one.
    std::uint64_t m_Opened = 0;
    // The last line put in the world's list of shown lines.
    std::uint64_t m_LoggedOpen = 0;
    int m_LoggedIndex = -1;
};

}  // namespace game
