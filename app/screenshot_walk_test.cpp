// Screenshot runs pose every figure each frame as the window does: two pictures 0.3 s apart in a
// walk show the hero's legs in different places, found from the pixels of his screen rectangle.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include "app/test_support/run_tether.h"
#include "engine/core/test_support/temp_dir.h"
#include "engine/render/screenshot.h"

namespace fs = std::filesystem;

namespace {

int RunTether(const std::string& args, std::string& out) {
    tether::test::TetherRun r = tether::test::RunTether(args);
    out += r.out;
    return r.exit;
}

struct Box {
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
    bool Empty() const { return x1 < x0; }
};

// The hero's suit is teal: green and blue well over red.
bool Suit(const std::uint8_t* p) { return p[1] > 50 && p[1] > 2 * p[0] && p[2] > 2 * p[0]; }
// His legs are graphite and his boots amber, both unlike the pale pavement he walks on.
bool Leg(const std::uint8_t* p) {
    const int sum = p[0] + p[1] + p[2];
    const bool graphite = sum < 150;
    const bool amber = p[0] > 180 && p[1] > 90 && p[1] < 190 && p[2] < 80;
    return graphite || amber;
}

// The suit's bounding box in the middle of the picture (the hero camera keeps him there).
Box SuitBox(const engine::PixelImage& image) {
    Box b;
    for (int y = image.Height / 3; y < image.Height; ++y)
        for (int x = image.Width / 3; x < 2 * image.Width / 3; ++x)
            if (Suit(image.Pixel(x, y))) {
                b.x0 = std::min(b.x0, x);
                b.x1 = std::max(b.x1, x);
                b.y0 = std::min(b.y0, y);
                b.y1 = std::max(b.y1, y);
            }
    return b;
}

}  // namespace

TEST(ScreenshotWalk, TwoPicturesThreeTenthsApartShowTheLegsMoved) {
    engine::test::TempDir temp;
    const fs::path dir = temp.Path();
    std::ofstream(dir / "walk.json") << R"({"events": [{"at": 2.0, "type": "click", "label": "START"},
        {"at": 2.3, "type": "axis", "axis": "Vertical", "value": 1, "until": 6}]})";
    engine::PixelImage shots[2];
    const char* times[2] = {"4.0", "4.3"};
    for (int i = 0; i < 2; ++i) {
        std::string out;
        const std::string png = (dir / ("walk" + std::to_string(i) + ".png")).string();
        const int exit = RunTether("--screenshot " + png + " --at " + times[i] + " --scene 2 --seed 3 --input " +
                                       (dir / "walk.json").string() + " --data-dir " + (dir / ("d" + std::to_string(i))).string(),
                                   out);
        ASSERT_EQ(exit, 0) << out;
        shots[i] = engine::ReadPng(png);
    }
    const Box a = SuitBox(shots[0]), b = SuitBox(shots[1]);
    ASSERT_FALSE(a.Empty()) << "the hero is in the picture";
    ASSERT_FALSE(b.Empty());
    // His legs: in and around the suit's box (the high hero camera sees him from above, his legs
    // below and beside his body on screen), the same rectangle in both pictures.
    const int x0 = std::min(a.x0, b.x0) - 60, x1 = std::max(a.x1, b.x1) + 60;
    const int y0 = std::max(std::min(a.y0, b.y0) - 10, 0), y1 = std::min(std::max(a.y1, b.y1) + 150, shots[0].Height - 1);
    int legs0 = 0, legs1 = 0, moved = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = std::max(x0, 0); x <= std::min(x1, shots[0].Width - 1); ++x) {
            const bool l0 = Leg(shots[0].Pixel(x, y)), l1 = Leg(shots[1].Pixel(x, y));
            legs0 += l0;
            legs1 += l1;
            moved += l0 != l1;
        }
    EXPECT_GT(legs0, 200) << "legs seen below the suit";
    EXPECT_GT(legs1, 200);
    EXPECT_GT(moved, std::min(legs0, legs1) / 4) << "the walk cycle moved on between the pictures";
}
