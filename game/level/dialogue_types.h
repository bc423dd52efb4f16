#pragma once
// Records of the dialogue box: one line of speech and a conversation of lines, owned by whoever
// plays them (a level intro) and shown by the DialogueManager.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/events.h"
#include "engine/core/reflection.h"

namespace game {

enum class DialogueTypes : std::int32_t { Single = 0, Conversation = 1 };

/// One line: who speaks, what is said, and what happens when the player presses next on it.
struct Dialogue {
    std::string Sender;
    std::string Message;
    engine::EventList onNext;

    Dialogue() = default;
    Dialogue(std::string sender, std::string message) : Sender(std::move(sender)), Message(std::move(message)) {}
    void Describe(engine::FieldVisitor& v) {
        v.Field("Sender", Sender);
        v.Field("Message", Message);
        v.Field("onNext", onNext);
    }
};

struct Conversation {
    std::string Name;
    std::vector<Dialogue> Dialogues;
    void Describe(engine::FieldVisitor& v) {
        v.Field("Name", Name);
        v.Field("Dialogues", Dialogues);
    }
};

}  // namespace game
