// The executable's picture paths from outside: screenshots offscreen (no display needed), and
// the windowed game refusing cleanly where there is no display.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "engine/core/test_support/temp_dir.h"
#include "engine/render/screenshot.h"

namespace fs = std::filesystem;

namespace {

// exit is -1 when the command did not end normally, so it cannot match an expected code.
struct Result {
    int exit;
    std::string out;
};

// env is put before the command ("A=1 B=2"); stderr is kept with stdout.
Result RunTether(const std::string& args, const std::string& env = "") {
    // The string goes through a shell unquoted, so paths containing spaces would split into
    // several arguments. Merging stderr into stdout lets the tests count every line the program
    // prints.
    std::string cmd = env + (env.empty() ? "" : " ") + std::string(TETHER_BINARY) + " " + args + " 2>&1";
    FILE* p = popen(cmd.c_str(), "r");
    std::string out;
    // Output longer than the buffer arrives in pieces and is joined again, so the size limits
    // nothing.
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    // pclose waits for the child and returns a wait status, not an exit code; the macros below
    // unpack it.
    int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Counts distinct colours on a coarse grid (enough to tell a picture from a flat fill).
std::size_t Colours(const engine::PixelImage& image) {
    std::set<std::uint32_t> seen;
    // Sampling each eighth row and column turns 1280x720 into 160 by 90, or 14400 samples. Details
    // smaller than the grid can be missed.
    for (int y = 0; y < image.Height; y += 8)
        for (int x = 0; x < image.Width; x += 8) {
            const std::uint8_t* p = image.Pixel(x, y);
            // Packs the first three channels into one key, for example 255, 128, 0 into 0xFF8000,
            // so two samples count as equal only when all three match.
            seen.insert(static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2]);
        }
    return seen.size();
}

class Pictures : public ::testing::Test {
protected:
    std::string D() const { return dir.string(); }
    engine::test::TempDir temp;
    // Refers into temp, so temp has to stay declared above it: members are initialised in
    // declaration order.
    const fs::path& dir = temp.Path();
};

// A copy of the content whose loading scene is a small street seen from a camera.
const char* kStreetScene = R"({"objects": [
  {"name": "Main Camera", "position": [0, 1.7, -6], "rotation": [8, 0, 0],
   "components": [{"type": "Camera", "FieldOfView": 55}]},
  {"name": "Ground", "components": [{"type": "ShapeRenderer", "Shape": 4, "Size": [80, 1, 80],
                                      "Color": [0.62, 0.6, 0.57, 1], "Pattern": 2}]},
  {"name": "Road", "position": [0, 0.01, 0], "components": [{"type": "ShapeRenderer", "Shape": 4, "Size": [9, 1, 80],
                                      "Color": [0.2, 0.21, 0.23, 1], "Pattern": 3}]},
  {"name": "Crate", "position": [0, 0.6, 0], "components": [{"type": "ShapeRenderer", "Size": [1.2, 1.2, 1.2],
                                      "Color": [0.9, 0.1, 0.08, 1], "CastShadow": true}]},
  {"name": "Tower", "position": [-12, 15, 18], "components": [{"type": "ShapeRenderer", "Size": [10, 30, 12],
                                      "Color": [0.72, 0.68, 0.6, 1], "Pattern": 1}]},
  {"name": "Hero", "tag": "Player", "position": [2.2, 0, 1], "rotation": [0, -150, 0],
   "components": [{"type": "Animator", "Controller": "hero", "ApplyRootMotion": false},
                  {"type": "FigureRenderer", "Style": "Hero"}]},
  {"name": "Fighter", "position": [3.2, 0, 2.6], "rotation": [0, -100, 0],
   "components": [{"type": "FigureRenderer", "Style": "StreetFighter", "Variation": 2}]},
  {"name": "Taxi", "position": [-2.4, 0, 7], "components": [{"type": "CarRenderer", "Style": "Taxi"}]},
  {"name": "Wreck", "position": [3, 0, 12], "rotation": [0, 30, 0],
   "components": [{"type": "CarRenderer", "Wrecked": true}]},
  {"name": "Web", "components": [{"type": "LineRenderer", "Width": 0.03, "Color": [0.95, 0.95, 1, 1],
                                   "Positions": [[2.4, 1.6, 1.1], [-6, 14, 14]]}]},
  {"name": "Sparks", "position": [0, 1.3, 0], "components": [{"type": "ParticleEffect", "Preset": "Dust", "Loop": true}]}
]})";

}  // namespace

TEST_F(Pictures, ScreenshotOfTheCityLevelIsAPicture) {
    Result r = RunTether("--screenshot " + D() + "/city.png --scene 2 --seed 3 --data-dir " + D());
    // Fatal on purpose: after a failed run there may be no PNG to read, and the program's output
    // is the useful message.
    ASSERT_EQ(r.exit, 0) << r.out;
    EXPECT_NE(r.out.find("screenshot"), std::string::npos) << r.out;
    engine::PixelImage image = engine::ReadPng(D() + "/city.png");
    EXPECT_EQ(image.Width, 1280);
    EXPECT_EQ(image.Height, 720);
    // Two distinct colours are enough here, so changes to the level's content do not break the
    // test.
    EXPECT_GT(Colours(image), 1u) << "not a flat fill";
}

TEST_F(Pictures, ScreenshotDrawsTheSceneFromItsCameraAtTheAskedTime) {
    fs::path content = dir / "content";
    // The whole tree is copied so that the scene can be replaced without touching the source
    // content.
    fs::copy(fs::path(TETHER_SOURCE_DIR) / "content", content, fs::copy_options::recursive);
    // The temporary stream closes at the end of this statement, so the scene is fully on disk
    // before the program starts.
    std::ofstream(content / "scenes" / "loading.json") << kStreetScene;
    const std::string shot = D() + "/street.png";
    Result r = RunTether("--screenshot " + shot + " --at 0.5 --seed 1 --content " + content.string() +
                         " --data-dir " + D() + " --report " + D() + "/r.json");
    ASSERT_EQ(r.exit, 0) << r.out;
    engine::PixelImage image = engine::ReadPng(shot);
    // Fatal because the fixed pixel position below relies on this width.
    ASSERT_EQ(image.Width, 1280);
    // The crate stands in the middle of the picture, a little below the centre.
    const std::uint8_t* crate = image.Pixel(640, 420);
    // The crate's colour is 0.9, 0.1, 0.08. Lighting changes its brightness, so the checks ask for
    // a clear red and for green under half of it, not for exact values.
    EXPECT_GT(crate[0], 120) << "red";
    EXPECT_LT(crate[1], crate[0] / 2);
    EXPECT_GT(Colours(image), 200u) << "a street, not a fill";
    std::ifstream report(dir / "r.json");
    std::string text((std::istreambuf_iterator<char>(report)), std::istreambuf_iterator<char>());
    // The report is written after the drawn tick, so its time is that of the picture. Stopping a
    // step early or late would change the number.
    EXPECT_NE(text.find("\"unscaledTime\": 0.5"), std::string::npos) << "stepped to --at, then drew that frame";
}

TEST_F(Pictures, WithoutADisplayOrGlBothRefuseInOneLine) {
    // env -u removes both variables even if the machine running the tests has a display. Because
    // env also accepts assignments, the second run can append one to the same prefix.
    const std::string noDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY";
    Result windowed = RunTether("--data-dir " + D(), noDisplay);
    EXPECT_EQ(windowed.exit, 2) << windowed.out;
    EXPECT_NE(windowed.out.find("no display"), std::string::npos) << windowed.out;
    // One newline means one line of explanation, with no extra driver or library messages around
    // it.
    EXPECT_EQ(std::count(windowed.out.begin(), windowed.out.end(), '\n'), 1) << windowed.out;
    // SDL cannot load EGL here, so the offscreen driver has no GL either.
    Result shot = RunTether("--screenshot " + D() + "/none.png --data-dir " + D(),
                            noDisplay + " SDL_VIDEO_EGL_DRIVER=/nonexistent/libEGL.so");
    // With the offscreen attempt failing and no display to fall back on, no window is returned and
    // the run ends with 2.
    EXPECT_EQ(shot.exit, 2) << shot.out;
    EXPECT_NE(shot.out.find("tether: cannot take a screenshot"), std::string::npos) << shot.out;
    EXPECT_EQ(std::count(shot.out.begin(), shot.out.end(), '\n'), 1) << shot.out;
    // The window is opened before anything is written, so a refusal leaves no empty or partial
    // picture behind.
    EXPECT_FALSE(fs::exists(dir / "none.png"));
}
