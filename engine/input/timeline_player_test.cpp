/*
 * Runs timelines through a real InputSystem and checks what a game would read from it frame by
 * frame, then checks the timeline parser. The playback tests share one pattern: BeginFrame, then
 * Advance with a hand-made clock, then the button and axis queries. They cover timing, long
 * frames, restarts, overlaps and missing handlers. The parser tests compare error text for
 * malformed JSON, read the form that places one object at another, and load timelines from disk.
 */
#include "engine/input/timeline_player.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "engine/input/input_error.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/log/log.h"

using namespace engine;

namespace {

// At 60 frames a second, a time in seconds times 60 is the frame it should land on: 0.5 gives 30,
// 1.5 gives 90. The place event at 1.5 s stands after the axis event at 2.0 s, and quit comes
// first in the list, so correct playback depends on sorting.
constexpr const char* kScript = R"({
  "comment": "out of order on purpose: playback is by time",
  "events": [
    { "at": 4.0, "type": "quit" },
    { "at": 0.5, "type": "press", "button": "Punch" },
    { "at": 0.51, "type": "press", "button": "kick" },
    { "at": 1.0, "type": "press", "button": "Fire1", "duration": 0.5 },
    { "at": 1.0, "type": "click", "path": "Canvas/Statement/Start" },
    { "at": 1.0, "type": "click", "label": "Start" },
    { "at": 2.0, "type": "axis", "axis": "Vertical", "value": 1, "until": 3.0 },
    { "at": 1.5, "type": "place", "path": "Hero", "position": [1, 0, 5], "yaw": 90 },
    { "at": 2.5, "type": "camera", "yaw": 30, "pitch": -10, "relative": true },
    { "at": 3.0, "type": "spawn", "template": "pedestrian", "name": "Target", "position": [2, 0, 7], "yaw": 180 }
  ]
})";

// Frame numbers of button edges by button name, and handler calls paired with the frame they came
// in, so order and timing are compared together.
struct Recorder {
    std::map<std::string, std::vector<int>> downs, ups;
    int verticalFrames = 0;
    float distance = 0;  // what a crawl at 1.5 units/s would cover
    std::vector<std::pair<int, std::string>> calls;
};

}  // namespace

TEST(TimelinePlayer, EventsFireAtTheirFrameOnTheUnscaledClockWhileTimeIsFrozen) {
    InputSystem input;
    TimelinePlayer player(input, InputTimeline::Parse(kScript, "script.json"));
    Recorder rec;
    int frame = 0;
    // A click carries either a path or a label, so joining the two gives whichever was set.
    player.OnClick = [&](const TimelineEvent& e) { rec.calls.emplace_back(frame, "click " + e.Path + e.Label); };
    player.OnPlace = [&](const TimelineEvent& e) {
        rec.calls.emplace_back(frame, "place " + e.Path);
        EXPECT_EQ(e.Position, Vector3(1, 0, 5));
        // Stops the handler before the dereference below if no rotation was parsed; ASSERT leaves
        // the lambda, not the test.
        ASSERT_TRUE(e.Rotation.has_value());
        // Yaw 90 turns forward (+z) to +x; the spawn's yaw of 180 turns it to -z.
        Vector3 facing = *e.Rotation * Vector3::Forward();
        EXPECT_NEAR(facing.x, 1.0f, 1e-5f);
    };
    player.OnCamera = [&](const TimelineEvent& e) {
        rec.calls.emplace_back(frame, "camera");
        EXPECT_EQ(e.Yaw, 30.0f);
        EXPECT_EQ(e.Pitch, -10.0f);
        EXPECT_TRUE(e.Relative);
    };
    player.OnQuit = [&](const TimelineEvent&) { rec.calls.emplace_back(frame, "quit"); };
    player.OnSpawn = [&](const TimelineEvent& e) {
        rec.calls.emplace_back(frame, "spawn " + e.Template + " as " + e.Name);
        EXPECT_EQ(e.Position, Vector3(2, 0, 7));
        ASSERT_TRUE(e.Rotation.has_value());
        EXPECT_NEAR((*e.Rotation * Vector3::Forward()).z, -1.0f, 1e-5f);
    };

    // The game is paused (time scale 0) the whole run: only the unscaled clock moves.
    const float timeScale = 0;
    const float frameTime = 1.0f / 60;
    float unscaled = 0, scaled = 0;
    // Ends with the frame in which quit fires, 240 here; 300 is a cap in case it never does.
    for (frame = 0; frame <= 300 && !player.QuitRequested(); ++frame) {
        input.BeginFrame();
        // Advance comes after BeginFrame and before the queries, so an edge is read in the frame
        // whose time made the event due.
        player.Advance(unscaled);
        for (const char* b : {"Punch", "kick", "Fire1"}) {
            if (input.GetButtonDown(b)) rec.downs[b].push_back(frame);
            if (input.GetButtonUp(b)) rec.ups[b].push_back(frame);
        }
        float v = input.GetAxis("Vertical");
        if (v != 0) ++rec.verticalFrames;
        // 60 frames at full deflection cover 60 * 1.5 / 60 = 1.5 units, so a missing or extra
        // frame would be off by 0.025.
        rec.distance += v * 1.5f * frameTime;
        unscaled += frameTime;  // summed floats, as a frame clock is
        scaled += frameTime * timeScale;
    }
    EXPECT_EQ(scaled, 0.0f);

    EXPECT_EQ(rec.downs["Punch"], std::vector<int>{30});
    EXPECT_EQ(rec.ups["Punch"], std::vector<int>{31});
    EXPECT_EQ(rec.downs["kick"], std::vector<int>{31});  // 0.51 s lies between frames 30 and 31
    EXPECT_EQ(rec.downs["Fire1"], std::vector<int>{60});
    EXPECT_EQ(rec.ups["Fire1"], std::vector<int>{90});   // held 0.5 s = 30 frames
    // Frames 120 to 179: the end time is exclusive, so frame 180 already reads 0.
    EXPECT_EQ(rec.verticalFrames, 60);                   // [2, 3) s
    EXPECT_NEAR(rec.distance, 1.5f, 1e-4f);
    // In time order, not file order; the two clicks share frame 60 and keep the order they have in
    // the script.
    const std::vector<std::pair<int, std::string>> expectedCalls = {
        {60, "click Canvas/Statement/Start"}, {60, "click Start"}, {90, "place Hero"}, {150, "camera"}, {180, "spawn pedestrian as Target"},
        {240, "quit"}};
    EXPECT_EQ(rec.calls, expectedCalls);
    EXPECT_TRUE(player.Finished());
    EXPECT_DOUBLE_EQ(player.Timeline().EndTime(), 4.0);
}

TEST(TimelinePlayer, LongFramesStillShowEveryPressAndInterval) {
    // Drop's hold and the axis interval both begin and end between the frames at 0 s and 1 s, and
    // the two presses of Punch fall in that same gap.
    const char* script = R"({"events": [
      { "at": 0.2, "type": "press", "button": "Drop", "duration": 0.1 },
      { "at": 0.5, "type": "press", "button": "Punch" },
      { "at": 0.6, "type": "press", "button": "Punch" },
      { "at": 0.3, "type": "axis", "axis": "Horizontal", "value": -0.5, "until": 0.4 }
    ]})";
    InputSystem input;
    TimelinePlayer player(input, InputTimeline::Parse(script, "long.json"));
    std::string drop, punch;
    std::vector<float> horizontal;
    for (int frame = 0; frame < 6; ++frame) {
        input.BeginFrame();
        player.Advance(frame * 1.0);  // one frame per second: everything above lands in frame 1
        // One character per frame: D for a down edge, U for an up edge, a dot for neither; D is
        // tested first.
        drop += input.GetButtonDown("Drop") ? 'D' : (input.GetButtonUp("Drop") ? 'U' : '.');
        punch += input.GetButtonDown("Punch") ? 'D' : (input.GetButtonUp("Punch") ? 'U' : '.');
        horizontal.push_back(input.GetAxis("Horizontal"));
    }
    EXPECT_EQ(drop, ".DU...");
    // Both taps arrive in frame 1. The second isn't merged into the first but waits for its
    // release: down in 1, up in 2, down in 3, up in 4.
    EXPECT_EQ(punch, ".DUDU.");  // two presses, two downs
    // The interval is over by 1 s yet still feeds -0.5 for one frame, because it hadn't been
    // shown.
    EXPECT_EQ(horizontal, (std::vector<float>{0, -0.5f, 0, 0, 0, 0}));
    EXPECT_TRUE(player.Finished());
}

// A soak loops one timeline for hours: each restart replays it on the same source, and a hold
// cut short by the restart is let go.
TEST(TimelinePlayer, RestartReplaysOnTheSameSourceHoweverOften) {
    // Each loop runs to 1.0 s, while Fire1's hold would last until 5.5 s, so the button is still
    // down at each restart.
    const char* script = R"({"events": [
      { "at": 0.5, "type": "press", "button": "Punch" },
      { "at": 0.5, "type": "press", "button": "Fire1", "duration": 5 },
      { "at": 1.0, "type": "quit" }
    ]})";
    InputSystem input;
    TimelinePlayer player(input, InputTimeline::Parse(script, "loop.json"));
    int punches = 0;
    for (int loop = 0; loop < 200; ++loop) {
        for (int frame = 0; frame < 3; ++frame) {
            input.BeginFrame();
            player.Advance(frame * 0.5);
            punches += input.GetButtonDown("Punch");
        }
        EXPECT_TRUE(player.QuitRequested());
        EXPECT_TRUE(input.GetButton("Fire1"));
        player.Restart();
        input.BeginFrame();
        EXPECT_FALSE(input.GetButton("Fire1")) << "let go at the restart";
        EXPECT_FALSE(player.QuitRequested());
    }
    EXPECT_EQ(punches, 200);
}

TEST(TimelinePlayer, OverlappingHoldsAndIntervalsCombine) {
    // At 0.5 s per frame, second n is frame 2n. The first hold ends at 3 s, frame 6, while the
    // second still runs, so the button goes up at 4 s, frame 8. The axis reads 0.5 from frame 2,
    // -0.9 in frame 4 where both intervals run, 0.5 again in frame 5 and 0 from frame 6.
    const char* script = R"({"events": [
      { "at": 1, "type": "press", "button": "Fire1", "duration": 2 },
      { "at": 2, "type": "press", "button": "Fire1", "duration": 2 },
      { "at": 1, "type": "axis", "axis": "Vertical", "value": 0.5, "until": 3 },
      { "at": 2, "type": "axis", "axis": "Vertical", "value": -0.9, "until": 2.5 }
    ]})";
    InputSystem input;
    InputSourceId stick = input.AddSource("touch");
    TimelinePlayer player(input, InputTimeline::Parse(script, "overlap.json"));
    std::string fire;
    std::vector<float> vertical;
    for (int frame = 0; frame <= 10; ++frame) {
        input.BeginFrame();
        // The bool is 1 in frame 9 alone, after the timeline's intervals are over: the timeline's
        // own 0 must not mask the 0.7 from the other source.
        input.SetAxis(stick, "Vertical", 0.7f * (frame == 9));
        player.Advance(frame * 0.5);
        fire += input.GetButtonDown("Fire1") ? 'D' : (input.GetButtonUp("Fire1") ? 'U' : (input.GetButton("Fire1") ? 'H' : '.'));
        vertical.push_back(input.GetAxis("Vertical"));
    }
    EXPECT_EQ(fire, "..DHHHHHU..");  // held from 1 s to 4 s: one press
    EXPECT_EQ(vertical, (std::vector<float>{0, 0, 0.5f, 0.5f, -0.9f, 0.5f, 0, 0, 0, 0.7f, 0}));
}

TEST(TimelinePlayer, MissingHandlerWarnsOncePerKind) {
    const char* script = R"({"events": [
      { "at": 0, "type": "click", "label": "Play" },
      { "at": 0, "type": "click", "label": "Shop" },
      { "at": 0, "type": "quit" }
    ]})";
    LogCapture capture;
    InputSystem input;
    TimelinePlayer player(input, InputTimeline::Parse(script, "menu.json"));
    input.BeginFrame();
    player.Advance(0);
    // Quit needs no handler: the flag is set for callers that poll it.
    EXPECT_TRUE(player.QuitRequested());
    int warnings = 0;
    // Adds 1 for a line with the text; two clicks without a handler must give one.
    for (const auto& line : capture.Lines()) warnings += line.find("nothing handles click events") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_TRUE(capture.ContainsFragment("menu.json: events[0] at 0.000 s"));
}

TEST(InputTimeline, MalformedFilesNameTheFileEventAndField) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is a part of the expected text, so a case may stop before the end of it.
    // Near-twins get different errors: 1e300 doesn't fit a float and is refused as a number, 1e30
    // fits and fails the range check, and 1e999 is beyond a double and isn't accepted as JSON at
    // all.
    const Case cases[] = {
        {R"({"events": [{"at": 0, "type": "quit"}, {"at": 1, "type": "press"}]})",
         R"(t.json: object 'press', field 'events[1].button': missing)"},
        {R"({"events": [{"at": 1, "type": "press", "button": "Punch", "durration": 1}]})",
         R"(t.json: object 'press', field 'events[0].durration': no such field)"},
        {R"({"events": [{"at": 1, "type": "press", "button": "Punch", "duration": -1}]})",
         R"(t.json: object 'press', field 'events[0].duration': must be in 0..86400, not -1)"},
        {R"({"events": [{"at": 1, "type": "jump"}]})", R"(t.json: field 'events[0].type': expected one of "press", "axis")"},
        {R"({"events": [{"type": "quit"}]})", R"(t.json: object 'quit', field 'events[0].at': missing)"},
        {R"({"events": [{"at": -0.5, "type": "quit"}]})", R"(t.json: object 'quit', field 'events[0].at': must be in 0..86400, not -0.5)"},
        // Times past a day would keep a run going for ever.
        {R"({"events": [{"at": 1e308, "type": "quit"}]})", R"(t.json: object 'quit', field 'events[0].at': must be in 0..86400)"},
        {R"({"events": [{"at": 1, "type": "axis", "axis": "Vertical", "value": 1, "until": 1e300}]})",
         R"(t.json: object 'axis', field 'events[0].until': must be in 0..86400)"},
        {R"({"events": [{"at": 1, "type": "press", "button": "Fire1", "duration": 1e308}]})",
         R"(t.json: object 'press', field 'events[0].duration': must be in 0..86400)"},
        {R"({"events": [{"at": 1e999, "type": "quit"}]})", R"(t.json: not valid JSON)"},
        {R"({"events": [{"at": 1, "type": "place", "path": "Hero", "position": [1e300, 0, 0]}]})",
         R"(t.json: object 'place', field 'events[0].position': expected a list of 3 numbers)"},
        {R"({"events": [{"at": 1, "type": "place", "path": "Hero", "position": [1e30, 0, 0]}]})",
         R"(t.json: object 'place', field 'events[0].position[0]': must be in -100000..100000)"},
        {R"({"events": [{"at": "soon", "type": "quit"}]})", R"(t.json: object 'quit', field 'events[0].at': expected a number)"},
        {R"({"events": [{"at": 1, "type": "axis", "axis": "Vertical", "value": 2, "until": 2}]})",
         R"(t.json: object 'axis', field 'events[0].value': must be in -1..1, not 2)"},
        {R"({"events": [{"at": 1, "type": "axis", "axis": "Vertical", "value": 1, "until": 1}]})",
         R"(t.json: object 'axis', field 'events[0].until': must be later)"},
        {R"({"events": [{"at": 1, "type": "click", "path": "A", "label": "B"}]})",
         R"(t.json: object 'click', field 'events[0]': needs exactly one of "path" and "label")"},
        {R"({"events": [{"at": 1, "type": "click"}]})", R"(t.json: object 'click', field 'events[0]': needs exactly one)"},
        {R"({"events": [{"at": 1, "type": "place", "path": "Hero", "position": [1, 2]}]})",
         R"(t.json: object 'place', field 'events[0].position': expected a list of 3 numbers)"},
        {R"({"events": [{"at": 1, "type": "place", "path": "Hero", "position": [1, 2, 3], "yaw": 1, "rotation": [0, 1, 0]}]})",
         R"(t.json: object 'place', field 'events[0].yaw': give either)"},
        {R"({"events": [{"at": 1, "type": "place", "path": "Hero"}]})",
         R"(t.json: object 'place', field 'events[0]': needs either "position" or "to")"},
        {R"({"events": [{"at": 1, "type": "place", "path": "Hero", "position": [1, 2, 3], "to": "Marks/A"}]})",
         R"(t.json: object 'place', field 'events[0]': needs either "position" or "to")"},
        {R"({"events": [{"at": 1, "type": "camera", "relative": true}]})",
         R"(t.json: object 'camera', field 'events[0]': needs "yaw" or "pitch")"},
        {R"({"events": [{"at": 1, "type": "spawn", "template": "", "position": [0, 0, 0]}]})",
         R"(t.json: object 'spawn', field 'events[0].template': )"},
        {R"({"events": [{"at": 1, "type": "spawn", "template": "car"}]})",
         R"(t.json: object 'spawn', field 'events[0].position': )"},
        {R"({"events": [{"at": 1, "type": "press", "button": ""}]})",
         R"(t.json: object 'press', field 'events[0].button': must not be empty)"},
        {R"({"events": ["press"]})", R"(t.json: field 'events[0]': expected a JSON object)"},
        {R"({"evnts": []})", R"(t.json: field 'evnts': no such field)"},
        {R"({})", R"(t.json: field 'events': missing)"},
        {R"({"events": [}]})", R"(t.json: not valid JSON)"},
    };
    for (const auto& c : cases) {
        try {
            InputTimeline::Parse(c.json, "t.json");
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const InputError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(InputTimeline, PlaceAtAnotherObject) {
    const InputTimeline t =
        InputTimeline::Parse(R"({"events": [{"at": 1, "type": "place", "path": "Hero", "to": "Marks/A"}]})", "t.json");
    // ASSERT, not EXPECT: the lines below index the first event.
    ASSERT_EQ(t.Events.size(), 1u);
    EXPECT_EQ(t.Events[0].Path, "Hero");
    EXPECT_EQ(t.Events[0].To, "Marks/A");
    EXPECT_FALSE(t.Events[0].Rotation.has_value()) << "the mark's rotation is taken when none is given";
}

TEST(InputTimeline, LoadsFromAFileAndNamesItInErrors) {
    test::TempDir dir;
    const auto good = dir / "timeline.json";
    const auto bad = dir / "timeline-bad.json";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(good) << R"({"events": [{"at": 0.25, "type": "press", "button": "Punch"}]})";
    std::ofstream(bad) << R"({"events": [{"at": 0.25, "type": "press", "button": 3}]})";
    auto timeline = InputTimeline::Load(good.string());
    ASSERT_EQ(timeline.Events.size(), 1u);
    EXPECT_EQ(timeline.Events[0].Button, "Punch");
    EXPECT_EQ(timeline.SourceName, good.string());
    try {
        InputTimeline::Load(bad.string());
        ADD_FAILURE() << "accepted a number as a button name";
    } catch (const InputError& e) {
        // The full path comes first in the message, so an error tells which of several files is at
        // fault.
        EXPECT_NE(std::string(e.what()).find(bad.string() + ": object 'press', field 'events[0].button'"), std::string::npos)
            << e.what();
    }
    // A missing file gives the same exception type as a malformed one, so callers need one catch.
    EXPECT_THROW(InputTimeline::Load((dir / "no-such-timeline.json").string()), InputError);
}
