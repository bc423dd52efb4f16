/*
 * Shows a single dialogue or a conversation's lines in one box. CallTheDialogue picks the source
 * and opens the box, Update writes the current line into the texts each frame, and OnNextPressed
 * runs the line's event and moves on. DialogueEnded links them: once it is set, the following
 * Update hides the box. Lines passed with an owner are read in place and others from the manager's
 * own copy, so Update checks that the lines still exist before reading them.
 */
#include "game/level/dialogue_manager.h"

#include "engine/core/transform.h"
#include "engine/log/log.h"
#include "game/level/cutscene_log.h"

namespace game {

DialogueManager* DialogueManager::Instance(engine::World& world) {
    // A reference to the world's slot, so a manager found by the search is kept for later calls.
    // If there is none, an error is logged and the result is null.
    engine::Handle<DialogueManager>& slot = world.Instance<DialogueManager>();
    if (!slot) slot = world.FindObjectOfType<DialogueManager>();
    if (!slot) engine::Log().error("There is no DialogueManager in the Scene!");
    return slot.Get();
}

void DialogueManager::OnValidate() {
    engine::Object* box = WholeDialogue.Get();
    // Walks from the manager's own object up through its parents. With the manager on a child of
    // the box, hiding the box would also stop the Update that runs the dialogue.
    for (engine::Object* o = GetObject(); box && o; o = o->Parent())
        if (o == box)
            throw engine::FieldError("WholeDialogue: '" + box->Path() +
                                     "' carries the manager or holds it; hiding the box would switch the manager off");
}

void DialogueManager::Release() {
    m_Conversation = nullptr;
    m_Dialogue = nullptr;
    m_Owner = nullptr;
    m_HasOwner = false;
}

void DialogueManager::CallTheDialogue(const Conversation& conversation, engine::Component* owner) {
    if (conversation.Dialogues.empty()) {
        // Each frame would read line 0 of nothing.
        engine::Log().warn("the conversation '{}' has no lines; the dialogue box stays closed", conversation.Name);
        return;
    }
    DialogueEnded = false;
    CoversationIndex = 0;
    CurrentDialogueType = DialogueTypes::Conversation;
    // Drops the former source first, so a conversation and a single dialogue are never both set.
    Release();
    if (owner) {
        m_Owner = owner;
        m_HasOwner = true;
        // Only the address is kept: the record must stay in place for as long as its owner lives.
        // Without an owner nothing vouches for that, so the other branch copies it.
        m_Conversation = &conversation;
    } else {
        CurrentConversation = conversation;
        m_Conversation = &CurrentConversation;
    }
    // Numbers each opening, so opening the same conversation again still counts as a new one in
    // Update and OnNextPressed.
    ++m_Opened;
    EnableTheDialogue();
}

void DialogueManager::CallTheDialogue(const Dialogue& dialogue, engine::Component* owner) {
    DialogueEnded = false;
    CurrentDialogueType = DialogueTypes::Single;
    Release();
    if (owner) {
        m_Owner = owner;
        m_HasOwner = true;
        m_Dialogue = &dialogue;
    } else {
        CurrentDialogue = dialogue;
        m_Dialogue = &CurrentDialogue;
    }
    ++m_Opened;
    EnableTheDialogue();
}

void DialogueManager::EnableTheDialogue() {
    engine::Log().info("Opened");
    if (engine::Object* box = WholeDialogue.Get()) box->SetActive(true);
}

void DialogueManager::CloseTheDialogue() {
    if (engine::Object* box = WholeDialogue.Get()) box->SetActive(false);
}

const Dialogue* DialogueManager::ShownLine() const {
    if (!IsOpen()) return nullptr;
    if (CurrentDialogueType == DialogueTypes::Conversation) {
        // The index is a plain member and may lie outside the list, so it is checked at both ends;
        // out of range means no line.
        if (!m_Conversation || CoversationIndex < 0 ||
            CoversationIndex >= static_cast<int>(m_Conversation->Dialogues.size()))
            return nullptr;
        return &m_Conversation->Dialogues[static_cast<std::size_t>(CoversationIndex)];
    }
    return m_Dialogue;
}

void DialogueManager::Update() {
    if (!DialogueEnded && !LinesAlive()) {
        // The intro that owned these lines is gone: nothing left to show.
        DialogueEnded = true;
        Release();
    }
    if (DialogueEnded) {
        CloseTheDialogue();
        return;
    }
    const Dialogue* line = ShownLine();
    if (!line) return;
    if (engine::Text* t = SenderTxt.Get()) t->Value = line->Sender;
    if (engine::Text* t = MessageTxt.Get()) t->Value = line->Message;
    // Update runs every frame, but a line is logged once per opening and index: three lines read
    // through give three entries, and reopening the conversation logs them anew.
    if (m_LoggedOpen != m_Opened || m_LoggedIndex != CoversationIndex) {
        m_LoggedOpen = m_Opened;
        m_LoggedIndex = CoversationIndex;
        CutsceneLog::Of(GetWorld()).Lines.push_back({CurrentDialogueType,
                                                     CurrentDialogueType == DialogueTypes::Conversation ? CoversationIndex : 0,
                                                     line->Sender, line->Message, GetWorld().Time().unscaledTime});
    }
}

void DialogueManager::OnNextPressed() {
    // Once ended (a second press before the box is hidden) there is no line to move past.
    const Dialogue* line = ShownLine();
    if (!line) return;
    // Remembered because the event may call CallTheDialogue; the count then differs, and stepping
    // on would skip the new dialogue's first line.
    const std::uint64_t opened = m_Opened;
    // A copy: the event may replace or destroy the record it came from.
    const engine::EventList onNext = line->onNext;
    onNext.Invoke();
    // The event opened another dialogue: that one starts at its first line.
    if (m_Opened != opened) return;
    // The event may also have destroyed the owner, so this comes before m_Conversation is touched
    // again.
    if (!LinesAlive()) {
        DialogueEnded = true;
        Release();
        return;
    }
    if (CurrentDialogueType == DialogueTypes::Conversation) {
        // With three lines, presses take the index from 0 to 1 to 2 and return; the third press
        // makes it 3 and ends the dialogue. A single dialogue ends on its first press.
        ++CoversationIndex;
        if (m_Conversation && CoversationIndex < static_cast<int>(m_Conversation->Dialogues.size())) return;
    }
    DialogueEnded = true;
}

}  // namespace game
