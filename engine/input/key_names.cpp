/*
 * Decides whether a text names a key, mouse button or wheel direction that bindings can use. Names
 * are compared without regard to ASCII case: the set of known names is stored in lower case, and a
 * name being looked up goes through the same conversion. The set is built from the table and the
 * mouse names at the first lookup and shared by all later ones.
 */
#include "engine/input/key_names.h"

#include <algorithm>
#include <unordered_set>

namespace engine {

namespace {

// Every name SDL 2.26 gives to a key of the default (US) key map, as SDL_GetKeyName returns it.
constexpr const char* kSdlKeyNames[] = {
    "#", "'", ",", "-", ".", "/", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ";", "=", "A",
    "AC Back", "AC Bookmarks", "AC Forward", "AC Home", "AC Refresh", "AC Search", "AC Stop",
    "Again", "AltErase", "App1", "App2", "Application", "AudioFastForward", "AudioMute",
    "AudioNext", "AudioPlay", "AudioPrev", "AudioRewind", "AudioStop", "B", "Backspace",
    "BrightnessDown", "BrightnessUp", "C", "Calculator", "Call", "Cancel", "CapsLock", "Clear",
    "Clear / Again", "Computer", "Copy", "CrSel", "CurrencySubUnit", "CurrencyUnit", "Cut", "D",
    "DecimalSeparator", "Delete", "DisplaySwitch", "Down", "E", "Eject", "End", "EndCall",
    "Escape", "ExSel", "Execute", "F", "F1", "F10", "F11", "F12", "F13", "F14", "F15", "F16",
    "F17", "F18", "F19", "F2", "F20", "F21", "F22", "F23", "F24", "F3", "F4", "F5", "F6", "F7",
    "F8", "F9", "Find", "G", "H", "Help", "Home", "I", "Insert", "J", "K", "KBDIllumDown",
    "KBDIllumToggle", "KBDIllumUp", "Keypad !", "Keypad #", "Keypad %", "Keypad &", "Keypad &&",
    "Keypad (", "Keypad )", "Keypad *", "Keypad +", "Keypad +/-", "Keypad ,", "Keypad -",
    "Keypad .", "Keypad /", "Keypad 0", "Keypad 00", "Keypad 000", "Keypad 1", "Keypad 2",
    "Keypad 3", "Keypad 4", "Keypad 5", "Keypad 6", "Keypad 7", "Keypad 8", "Keypad 9", "Keypad :",
    "Keypad <", "Keypad =", "Keypad = (AS400)", "Keypad >", "Keypad @", "Keypad A", "Keypad B",
    "Keypad Backspace", "Keypad Binary", "Keypad C", "Keypad Clear", "Keypad ClearEntry",
    "Keypad D", "Keypad Decimal", "Keypad E", "Keypad Enter", "Keypad F", "Keypad Hexadecimal",
    "Keypad MemAdd", "Keypad MemClear", "Keypad MemDivide", "Keypad MemMultiply",
    "Keypad MemRecall", "Keypad MemStore", "Keypad MemSubtract", "Keypad Octal", "Keypad Space",
    "Keypad Tab", "Keypad XOR", "Keypad ^", "Keypad {", "Keypad |", "Keypad ||", "Keypad }", "L",
    "Left", "Left Alt", "Left Ctrl", "Left GUI", "Left Shift", "M", "Mail", "MediaSelect", "Menu",
    "ModeSwitch", "Mute", "N", "Numlock", "O", "Oper", "Out", "P", "PageDown", "PageUp", "Paste",
    "Pause", "Power", "PrintScreen", "Prior", "Q", "R", "Return", "Right", "Right Alt",
    "Right Ctrl", "Right GUI", "Right Shift", "S", "ScrollLock", "Select", "Separator", "Sleep",
    "SoftLeft", "SoftRight", "Space", "Stop", "SysReq", "T", "Tab", "ThousandsSeparator", "U",
    "Undo", "Up", "V", "VolumeDown", "VolumeUp", "W", "WWW", "X", "Y", "Z", "[", "\\", "]", "`",
};

// The static local is filled once, on the first call, and initialisation is thread-safe by the
// language rules. Later calls return the same set, so the reference stays valid while the program
// runs normally.
const std::unordered_set<std::string>& KnownNames() {
    static const std::unordered_set<std::string> names = [] {
        std::unordered_set<std::string> set;
        // Stored normalized because IsKnownKeyName looks up normalized text; an entry left as
        // "Left Shift" could never be found.
        for (const char* n : kSdlKeyNames) set.insert(NormalizeKeyName(n));
        // Adds Mouse0 to Mouse4 through the function that makes these names, so both keep the same
        // spelling.
        for (int b = 0; b < 5; ++b) set.insert(NormalizeKeyName(MouseButtonName(b)));
        set.insert(NormalizeKeyName(kMouseWheelUp));
        set.insert(NormalizeKeyName(kMouseWheelDown));
        return set;
    }();
    return names;
}

}  // namespace

// Lowers only A to Z and leaves other bytes alone, so the result does not depend on the locale and
// UTF-8 text is not damaged. Spaces stay: "Left Shift" becomes "left shift", which differs from
// "leftshift".
std::string NormalizeKeyName(std::string_view name) {
    std::string out(name);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// "RETURN" and "return" both match; an unlisted name gives false.
bool IsKnownKeyName(std::string_view name) { return KnownNames().count(NormalizeKeyName(name)) > 0; }

// Does not check the range: 7 gives "Mouse7", although only 0 to 4 are entered in the known names.
std::string MouseButtonName(int button) { return "Mouse" + std::to_string(button); }

}  // namespace engine
