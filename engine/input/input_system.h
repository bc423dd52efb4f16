#pragma once
// Named axes and buttons, fed by several sources at once (keyboard and mouse, the on-screen
// joystick and buttons, scripted timelines) and read by name by the game ("Horizontal",
// "Vertical", "Punch", "kick", "Drop"...). Sources combine per name: an axis reads the source
// value of largest magnitude, a button is held while any source holds it.
//
// A frame:
//   input.BeginFrame();                      last frame's presses and releases are over
//   keyboard.KeyDown("A") ...                window events of this frame
//   keyboard.Update(unscaledDeltaTime);      key axes smooth, mouse deltas post
//   timeline.Advance(unscaledTime);          scripted input
//   ... the game reads GetAxis / GetButtonDown ...
//   on-screen controls feed while the UI draws
//
// Every read of a frame sees the same snapshot: whatever is fed after the frame's first read
// (the UI's presses, drawn after the game's update) takes effect at the next BeginFrame.
//
// A press is seen for exactly one frame as "went down", and each release for exactly one frame
// as "went up", even when both happen within one frame: the release then shows in the next
// frame, and further presses in the following ones, one change of state per frame.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

/// Identifies one feeding source; see InputSystem::AddSource.
using InputSourceId = int;

class InputSystem {
public:
    /// Most sources one system takes.
    static constexpr int kMaxSources = 64;

    InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// Registers a source ("keyboard", "touch", "timeline") [at most kMaxSources].
    InputSourceId AddSource(std::string_view name);
    /// The name a source was added with.
    const std::string& SourceName(InputSourceId source) const;

    /// Starts a frame: the previous frame's downs and ups end, and input fed after the previous
    /// frame's first read takes effect.
    void BeginFrame();
    /// Number of BeginFrame calls so far.
    std::int64_t FrameCount() const { return m_Frame; }

    /// Holds (true) or releases (false) a button for one source.
    void SetButton(InputSourceId source, std::string_view button, bool held);
    /// Presses and releases a button at once: it reads as down for exactly one frame.
    void TapButton(InputSourceId source, std::string_view button);
    /// Sets one source's value of an axis [-1..1; mouse deltas are unbounded]; raw = value.
    void SetAxis(InputSourceId source, std::string_view axis, float value);
    /// Sets one source's smoothed value and raw value of an axis.
    void SetAxis(InputSourceId source, std::string_view axis, float value, float raw);
    /// Releases every button and zeroes every axis of a source (focus lost, controls hidden).
    void ReleaseSource(InputSourceId source);
    /// Makes a name known without feeding it, so reading it logs nothing.
    void DeclareButton(std::string_view button);
    /// Makes an axis name known without feeding it.
    void DeclareAxis(std::string_view axis);

    /// The axis value: the fed value of largest magnitude among sources; 0 for unknown names.
    float GetAxis(std::string_view axis) const;
    /// The axis without smoothing (key axes read -1, 0 or 1).
    float GetAxisRaw(std::string_view axis) const;
    /// True while any source holds the button.
    bool GetButton(std::string_view button) const;
    /// True in the one frame in which the button went down.
    bool GetButtonDown(std::string_view button) const;
    /// True in the one frame in which the button went up.
    bool GetButtonUp(std::string_view button) const;

    /// Every known name, sorted (for the object browser and reports).
    std::vector<std::string> ButtonNames() const;
    /// Every known axis name, sorted.
    std::vector<std::string> AxisNames() const;

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    template <class T>
    using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

    struct Button {
        std::uint64_t HeldBy = 0;      // one bit per source
        std::deque<bool> Unshown;      // changes of the combined state still to show (true = down)
        bool ShownHeld = false;
        std::int64_t ShownFrame = -1;  // frame in which the last change was shown
    };
    struct AxisFeed {
        InputSourceId Source;
        float Value;
        float Raw;
    };
    struct Axis {
        std::vector<AxisFeed> Feeds;
    };
    struct Pending {
        enum class Kind { Button, Axis, Release } What;
        InputSourceId Source;
        std::string Name;
        bool Held = false;
        float Value = 0, Raw = 0;
    };

    void CheckSource(InputSourceId source) const;
    void Latch() const { m_Latched = true; }
    void ApplyButton(InputSourceId source, std::string_view name, bool held);
    void ApplyAxis(InputSourceId source, std::string_view name, float value, float raw);
    void ApplyRelease(InputSourceId source);
    void ShowNext(Button& button);
    const Button* FindButton(std::string_view name) const;
    const Axis* FindAxis(std::string_view name) const;
    void LogUnknown(const char* kind, std::string_view name) const;

    std::vector<std::string> m_Sources;
    NameMap<Button> m_Buttons;
    NameMap<Axis> m_Axes;
    std::vector<Button*> m_Backlog;  // buttons with changes still to show
    std::vector<Pending> m_Pending;  // fed after this frame's first read
    std::int64_t m_Frame = 0;
    mutable bool m_Latched = false;
    mutable std::unordered_set<std::string> m_LoggedUnknown;
};

}  // namespace engine
