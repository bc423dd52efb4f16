#pragma once
// Every character of the scene with its side, collected from the scene and refreshed as
// characters come and go.

namespace kit {

class CharacterRegistry {
public:
    /// Set once the registry has collected the scene's characters; a level start clears it so
    /// that the characters of the new scene are collected.
    static inline bool SearchDone = false;
};

}  // namespace kit
