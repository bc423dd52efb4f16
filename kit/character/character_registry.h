#pragma once
// Every character of the scene with its side, collected from the scene and refreshed as
// characters come and go.
//
// A character is an active object carrying a CharacterMotor or a CharacterSide. Its side comes
// from its CharacterSide (none: no side). The registry keeps one list per world; it rescans the
// scene when told that characters came or went (NotifyChanged, a scene start, the search-done flag
// cleared) and otherwise every kRescanFrames frames, at most once a frame. Records of objects that
// were destroyed or deactivated are dropped at the next refresh.

#include <cstdint>
#include <vector>

#include "engine/core/world.h"

namespace kit {

class CharacterMotor;
class CharacterHealth;

/// One registered character. The pointers stay valid for the frame they were read in.
struct CharacterRecord {
    engine::Object* Object = nullptr;
    /// The game's AI component on the object (found through the world's Hooks::FindAI), or null.
    engine::Component* AI = nullptr;
    int Side = 0;
    bool HasSide = false;
    CharacterMotor* Motor = nullptr;
    CharacterHealth* Health = nullptr;
};

class CharacterRegistry {
public:
    using Record = CharacterRecord;

    /// Set once the registry has collected the scene's characters; it lasts across scene loads of
    /// its world, and a level start clears it so that the characters of the new scene are collected.
    static bool SearchDone(engine::World& world);
    static void SetSearchDone(engine::World& world, bool done);
    /// Frames between two rescans when nothing announced a change.
    static constexpr std::int64_t kRescanFrames = 30;

    /// Gives a world its list now. Optional (the first refresh does it otherwise), but the list is a
    /// world system, and adding one from inside a system callback (a physics contact) is unsafe, so
    /// start-up code should call this once per world.
    static void Install(engine::World& world);
    /// Brings the list up to date for this frame (cheap when called many times a frame).
    static void Refresh(engine::World& world);
    /// A full rescan now (before a component's first frame).
    static void FirstRefresh(engine::World& world);
    /// Every registered character, in scene order (refreshed first).
    static const std::vector<Record>& All(engine::World& world);
    /// The record of this object, or null when it is not a registered character.
    static const Record* Get(const engine::Object* object);
    /// Both have a side: equal numbers. Either has none: both or neither carry an AI.
    static bool SameSide(const Record& a, const Record& b);
    /// Characters came or went (or changed side): rescan at the next refresh.
    static void NotifyChanged(engine::World& world);
};

}  // namespace kit
