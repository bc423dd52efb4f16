/*
 * Merges what several sources feed into named buttons and axes, and answers queries about them
 * frame by frame. Set and release calls take effect at once until the frame is latched, which the
 * look-ups behind every query ask for; later calls wait in m_Pending until BeginFrame. A button
 * shows at most one change per frame and queues the rest, so a press and release within one frame
 * are both seen.
 */
#include "engine/input/input_system.h"

#include <algorithm>
#include <cmath>

#include "engine/input/input_error.h"
#include "engine/log/log.h"

namespace engine {

namespace {
// A source mashing a button faster than frames run would otherwise queue changes without end;
// past this many unshown changes the oldest press and release are dropped together.
constexpr std::size_t kMaxUnshown = 8;
}  // namespace

InputSystem::InputSystem() = default;

InputSourceId InputSystem::AddSource(std::string_view name) {
    if (static_cast<int>(m_Sources.size()) >= kMaxSources)
        throw InputError("Input: cannot add source \"" + std::string(name) + "\": at most " +
                         std::to_string(kMaxSources) + " sources");
    m_Sources.emplace_back(name);
    // The id is the index in m_Sources and also the source's bit in Button::HeldBy, so sources
    // must keep their places.
    return static_cast<InputSourceId>(m_Sources.size() - 1);
}

const std::string& InputSystem::SourceName(InputSourceId source) const {
    CheckSource(source);
    return m_Sources[static_cast<std::size_t>(source)];
}

void InputSystem::CheckSource(InputSourceId source) const {
    if (source < 0 || source >= static_cast<int>(m_Sources.size()))
        throw InputError("Input: no source with id " + std::to_string(source));
}

void InputSystem::BeginFrame() {
    // The frame number has to advance first, because ShowNext shows nothing more for a button
    // whose ShownFrame equals m_Frame.
    ++m_Frame;
    m_Latched = false;
    std::vector<Button*> backlog;
    // Swapped out before the loop because ShowNext puts a button that still has changes back into
    // m_Backlog. The backlog goes before the pending calls, so older changes are shown first.
    backlog.swap(m_Backlog);
    for (Button* b : backlog) ShowNext(*b);
    std::vector<Pending> pending;
    pending.swap(m_Pending);
    for (auto& p : pending) {
        switch (p.What) {
            case Pending::Kind::Button: ApplyButton(p.Source, p.Name, p.Held); break;
            case Pending::Kind::Axis: ApplyAxis(p.Source, p.Name, p.Value, p.Raw); break;
            case Pending::Kind::Release: ApplyRelease(p.Source); break;
        }
    }
}

void InputSystem::SetButton(InputSourceId source, std::string_view button, bool held) {
    CheckSource(source);
    if (m_Latched)
        m_Pending.push_back({Pending::Kind::Button, source, std::string(button), held});
    else
        ApplyButton(source, button, held);
}

// If the button was idle and has not changed this frame, the press shows now and the release waits
// in Unshown: GetButtonDown is true in this frame and GetButtonUp in the next.
void InputSystem::TapButton(InputSourceId source, std::string_view button) {
    SetButton(source, button, true);
    SetButton(source, button, false);
}

void InputSystem::SetAxis(InputSourceId source, std::string_view axis, float value) {
    SetAxis(source, axis, value, value);
}

void InputSystem::SetAxis(InputSourceId source, std::string_view axis, float value, float raw) {
    CheckSource(source);
    if (m_Latched)
        m_Pending.push_back({Pending::Kind::Axis, source, std::string(axis), false, value, raw});
    else
        ApplyAxis(source, axis, value, raw);
}

void InputSystem::ReleaseSource(InputSourceId source) {
    CheckSource(source);
    if (m_Latched)
        m_Pending.push_back({Pending::Kind::Release, source, {}});
    else
        ApplyRelease(source);
}

void InputSystem::DeclareButton(std::string_view button) {
    if (m_Buttons.find(button) == m_Buttons.end()) m_Buttons.emplace(std::string(button), Button{});
}

void InputSystem::DeclareAxis(std::string_view axis) {
    if (m_Axes.find(axis) == m_Axes.end()) m_Axes.emplace(std::string(axis), Axis{});
}

void InputSystem::ApplyButton(InputSourceId source, std::string_view name, bool held) {
    auto it = m_Buttons.find(name);
    if (it == m_Buttons.end()) it = m_Buttons.emplace(std::string(name), Button{}).first;
    Button& b = it->second;
    const bool before = b.HeldBy != 0;
    const std::uint64_t bit = std::uint64_t{1} << source;
    // One bit per source: with sources 0 and 2 holding, the mask is 101 in binary, and when source
    // 0 lets go 100 remains. The button is still held, so no change is queued.
    b.HeldBy = held ? (b.HeldBy | bit) : (b.HeldBy & ~bit);
    const bool after = b.HeldBy != 0;
    if (before == after) return;
    b.Unshown.push_back(after);
    // The ninth waiting change triggers this and leaves seven.
    if (b.Unshown.size() > kMaxUnshown) {
        // Changes alternate, so dropping a pair keeps the shown sequence consistent.
        b.Unshown.pop_front();
        b.Unshown.pop_front();
    }
    ShowNext(b);
}

// Shows the oldest waiting change unless one was already shown this frame, and lists the button in
// m_Backlog, once, if more remain. The backlog holds pointers into m_Buttons, so entries there
// must not move or be erased while listed.
void InputSystem::ShowNext(Button& b) {
    if (!b.Unshown.empty() && b.ShownFrame != m_Frame) {
        b.ShownHeld = b.Unshown.front();
        b.Unshown.pop_front();
        b.ShownFrame = m_Frame;
    }
    if (!b.Unshown.empty() && std::find(m_Backlog.begin(), m_Backlog.end(), &b) == m_Backlog.end())
        m_Backlog.push_back(&b);
}

// Keeps one feed per source, overwritten in place, so an axis never has more feeds than there are
// sources.
void InputSystem::ApplyAxis(InputSourceId source, std::string_view name, float value, float raw) {
    auto it = m_Axes.find(name);
    if (it == m_Axes.end()) it = m_Axes.emplace(std::string(name), Axis{}).first;
    auto& feeds = it->second.Feeds;
    for (auto& f : feeds) {
        if (f.Source == source) {
            f.Value = value;
            f.Raw = raw;
            return;
        }
    }
    feeds.push_back({source, value, raw});
}

// Goes through ApplyButton so that a button held by another source stays down and a real release
// is still shown as a change. The names come from the map itself, so ApplyButton finds them and
// adds nothing during the loop. Axis feeds stay in the list at 0.
void InputSystem::ApplyRelease(InputSourceId source) {
    for (auto& [name, button] : m_Buttons)
        if (button.HeldBy & (std::uint64_t{1} << source)) ApplyButton(source, name, false);
    for (auto& [name, axis] : m_Axes)
        for (auto& f : axis.Feeds)
            if (f.Source == source) f.Value = f.Raw = 0;
}

const InputSystem::Button* InputSystem::FindButton(std::string_view name) const {
    // Latching comes before the look-up, so even a query for an unknown name holds back later
    // changes; otherwise two readers in one frame could get different answers.
    Latch();
    auto it = m_Buttons.find(name);
    if (it != m_Buttons.end()) return &it->second;
    LogUnknown("button", name);
    return nullptr;
}

const InputSystem::Axis* InputSystem::FindAxis(std::string_view name) const {
    Latch();
    auto it = m_Axes.find(name);
    if (it != m_Axes.end()) return &it->second;
    LogUnknown("axis", name);
    return nullptr;
}

void InputSystem::LogUnknown(const char* kind, std::string_view name) const {
    // The kind is part of the key, so a name asked for both as a button and as an axis is logged
    // once for each.
    std::string key = std::string(kind) + ":" + std::string(name);
    if (m_LoggedUnknown.insert(key).second) Log().debug("Input: unknown {} \"{}\" reads as idle", kind, name);
}

float InputSystem::GetAxis(std::string_view axis) const {
    const Axis* a = FindAxis(axis);
    if (!a) return 0;
    float best = 0;
    // The value furthest from 0 wins and the sign is kept: feeds of 0.5 and -0.8 give -0.8. On a
    // tie, such as 1 and -1, the source that fed the axis first wins.
    for (const auto& f : a->Feeds)
        if (std::fabs(f.Value) > std::fabs(best)) best = f.Value;
    return best;
}

float InputSystem::GetAxisRaw(std::string_view axis) const {
    const Axis* a = FindAxis(axis);
    if (!a) return 0;
    // Chosen by Raw alone, so the winning source can differ from the one GetAxis picks.
    float best = 0;
    for (const auto& f : a->Feeds)
        if (std::fabs(f.Raw) > std::fabs(best)) best = f.Raw;
    return best;
}

bool InputSystem::GetButton(std::string_view button) const {
    const Button* b = FindButton(button);
    return b && b->ShownHeld;
}

bool InputSystem::GetButtonDown(std::string_view button) const {
    const Button* b = FindButton(button);
    // ShownHeld lasts as long as the button is down; the frame comparison limits this to the one
    // frame in which the press was shown.
    return b && b->ShownFrame == m_Frame && b->ShownHeld;
}

bool InputSystem::GetButtonUp(std::string_view button) const {
    const Button* b = FindButton(button);
    return b && b->ShownFrame == m_Frame && !b->ShownHeld;
}

std::vector<std::string> InputSystem::ButtonNames() const {
    std::vector<std::string> names;
    for (const auto& [name, b] : m_Buttons) names.push_back(name);
    // InputModule::CheckNames searches this list by halves and depends on the order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> InputSystem::AxisNames() const {
    std::vector<std::string> names;
    for (const auto& [name, a] : m_Axes) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace engine
