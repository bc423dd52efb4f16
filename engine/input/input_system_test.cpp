/*
 * Checks InputSystem frame by frame against its public interface. The tests follow the order
 * BeginFrame, feed, then read, because a read closes the frame to further feeding; one test breaks
 * that order on purpose to see input held over. Button state is condensed by a helper into one
 * letter per frame, so a whole press history compares as a short string. The remaining tests cover
 * how sources combine, unknown names and invalid source ids.
 */
#include "engine/input/input_system.h"

#include <gtest/gtest.h>

#include "engine/input/input_error.h"
#include "engine/log/log.h"

using namespace engine;

namespace {

// One frame's view of a button: 'D' went down (and is held), 'H' held, 'U' went up, '.' idle.
char View(const InputSystem& input, const char* name) {
    // These reads end the feeding part of the frame: input fed after a call to View shows only
    // after the next BeginFrame.
    bool down = input.GetButtonDown(name), held = input.GetButton(name), up = input.GetButtonUp(name);
    // Repeated reads in one frame agree.
    EXPECT_EQ(down, input.GetButtonDown(name));
    EXPECT_EQ(up, input.GetButtonUp(name));
    // Down must come with held and without up. A contradictory mix gives '?', which no expected
    // string contains, so the comparison fails.
    if (down) return held && !up ? 'D' : '?';
    if (up) return held ? '?' : 'U';
    return held ? 'H' : '.';
}

}  // namespace

TEST(InputSystem, EachPressShowsAsDownForExactlyOneFrame) {
    struct Case {
        const char* name;
        std::vector<std::string> feeds;  // per frame, fed after BeginFrame: 'P' press, 'R' release
        std::string expected;            // per frame, see View
    };
    // In "two taps within one frame", P shows at once as D, and R, P, R wait their turn, giving U,
    // D, U over the next three frames. In "tap in the frame after a tap", the second tap queues
    // behind the first one's release, so its D comes in the third frame.
    const Case cases[] = {
        {"held over frames", {"P", "", "", "R", ""}, "DHHU."},
        {"pressed and released within one frame", {"PR", "", ""}, "DU."},
        {"two taps within one frame", {"PRPR", "", "", "", ""}, "DUDU."},
        {"released and pressed again within one frame", {"P", "", "RP", "", "R"}, "DHUDU"},
        {"press repeated while held", {"P", "P", "P", "R"}, "DHHU"},
        {"release without a press", {"R", "", "P"}, "..D"},
        {"tap in the frame after a tap", {"PR", "PR", "", "", ""}, "DUDU."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh system for each case keeps queued changes of one case out of the next.
        InputSystem input;
        InputSourceId touch = input.AddSource("touch");
        std::string seen;
        // The loop runs over expected, not feeds, so frames without input still get read and
        // queued changes can drain.
        for (std::size_t f = 0; f < c.expected.size(); ++f) {
            input.BeginFrame();
            if (f < c.feeds.size())
                for (char op : c.feeds[f]) input.SetButton(touch, "Punch", op == 'P');
            seen += View(input, "Punch");
        }
        EXPECT_EQ(seen, c.expected);
    }
}

TEST(InputSystem, SourcesCombineButtonsByOrAndAxesByLargestMagnitude) {
    InputSystem input;
    InputSourceId keys = input.AddSource("keyboard");
    InputSourceId touch = input.AddSource("touch");

    input.BeginFrame();
    input.SetButton(keys, "Fire1", true);
    input.SetButton(touch, "Fire1", true);  // a second holder is not a second press
    EXPECT_EQ(View(input, "Fire1"), 'D');
    input.BeginFrame();
    input.SetButton(keys, "Fire1", false);  // the other source still holds it
    EXPECT_EQ(View(input, "Fire1"), 'H');
    input.BeginFrame();
    input.SetButton(touch, "Fire1", false);
    EXPECT_EQ(View(input, "Fire1"), 'U');

    input.BeginFrame();
    input.SetAxis(keys, "Horizontal", 0.5f, 1.0f);
    input.SetAxis(touch, "Horizontal", -0.8f);
    // Smoothed and raw values are combined separately: -0.8 beats 0.5 here, while the keyboard's
    // raw 1.0 beats the touch raw of -0.8 below.
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.8f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Horizontal"), 1.0f);
    input.BeginFrame();
    input.SetAxis(touch, "Horizontal", 0.2f);  // a source's value stays until it sets another
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.5f);
    input.BeginFrame();
    // Nothing reads Drop in this frame, yet its press is used up here, so the release in the next
    // frame reads as U and not D.
    input.SetButton(touch, "Drop", true);
    input.ReleaseSource(keys);
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.2f);
    input.BeginFrame();
    input.ReleaseSource(touch);  // the on-screen controls were hidden
    EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(View(input, "Drop"), 'U');
}

TEST(InputSystem, InputFedAfterTheFramesFirstReadShowsNextFrame) {
    InputSystem input;
    InputSourceId touch = input.AddSource("touch");
    input.DeclareButton("Punch");
    input.DeclareAxis("Vertical");

    input.BeginFrame();
    EXPECT_EQ(View(input, "Punch"), '.');
    // The on-screen controls report while the interface draws, after the game has read.
    input.TapButton(touch, "Punch");
    input.SetAxis(touch, "Vertical", 1.0f);
    // Still idle: the first View fixed this frame's snapshot, so the tap and the axis value wait
    // for BeginFrame.
    EXPECT_EQ(View(input, "Punch"), '.');
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0.0f);

    input.BeginFrame();
    EXPECT_EQ(View(input, "Punch"), 'D');
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 1.0f);
    input.BeginFrame();
    // The tap's release takes a frame of its own although press and release were fed together.
    EXPECT_EQ(View(input, "Punch"), 'U');
    input.BeginFrame();
    EXPECT_EQ(View(input, "Punch"), '.');
    EXPECT_EQ(input.FrameCount(), 4);
}

TEST(InputSystem, UnknownNamesReadIdleAndLogOncePerName) {
    // Created before the input system so that it captures everything logged from there on.
    LogCapture capture;
    InputSystem input;
    input.DeclareButton("Punch");
    input.BeginFrame();
    EXPECT_FALSE(input.GetButtonDown("Punch"));
    EXPECT_FALSE(input.GetButton("Nope"));
    EXPECT_FALSE(input.GetButtonDown("Nope"));
    EXPECT_FLOAT_EQ(input.GetAxis("Nope"), 0.0f);
    EXPECT_FLOAT_EQ(input.GetAxisRaw("Nope"), 0.0f);
    input.BeginFrame();
    EXPECT_FALSE(input.GetButtonUp("Nope"));
    // Three button reads through two different getters and across two frames give one line, so
    // neither the getter nor BeginFrame resets the record. Buttons and axes are counted apart.
    EXPECT_EQ(capture.Count("Input: unknown button \"Nope\" reads as idle"), 1);
    EXPECT_EQ(capture.Count("Input: unknown axis \"Nope\" reads as idle"), 1);
    EXPECT_FALSE(capture.ContainsFragment("\"Punch\""));
    // Reading an unknown name does not make it known.
    EXPECT_EQ(input.ButtonNames(), (std::vector<std::string>{"Punch"}));
}

TEST(InputSystem, BadSourceIdsAndTooManySourcesThrow) {
    InputSystem input;
    // No source has been added yet, so even id 0 is invalid.
    EXPECT_THROW(input.SetButton(0, "Punch", true), InputError);
    InputSourceId last = 0;
    for (int i = 0; i < InputSystem::kMaxSources; ++i) last = input.AddSource("s" + std::to_string(i));
    EXPECT_EQ(input.SourceName(last), "s63");
    EXPECT_THROW(input.AddSource("one too many"), InputError);
    EXPECT_THROW(input.SetAxis(-1, "Horizontal", 1), InputError);
    // The 64th source takes the last bit of the 64-bit holder mask. No BeginFrame has run either,
    // so the press must show in frame 0.
    EXPECT_NO_THROW(input.SetButton(last, "Punch", true));
    EXPECT_TRUE(input.GetButtonDown("Punch"));
}
