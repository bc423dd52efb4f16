// The installed game: `cmake --install` into a temporary prefix puts the executable, its content,
// a desktop entry and an icon where a desktop expects them, and the installed executable finds its
// content without the source tree and plays headless from there.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/wait.h>

#include "engine/core/test_support/temp_dir.h"

namespace fs = std::filesystem;

namespace {
struct Result {
    int exit;
    std::string out;
};
Result RunShell(const std::string& cmd) {
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    const int status = pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
}  // namespace

TEST(Install, TheInstalledGameFindsItsContentAndPlaysHeadless) {
    engine::test::TempDir temp;
    const fs::path prefix = temp.Path() / "prefix";
    Result install = RunShell("cmake --install " + std::string(TETHER_BUILD_DIR) + " --prefix " + prefix.string());
    ASSERT_EQ(install.exit, 0) << install.out;
    for (const char* file : {"bin/tether", "share/tether/content/build.json", "share/tether/content/scenes/main_menu.json",
                             "share/applications/tether.desktop", "share/icons/hicolor/scalable/apps/tether.svg"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;

    // From a folder with no content near it, with nothing in the environment pointing at one.
    const fs::path elsewhere = temp.Path() / "elsewhere";
    fs::create_directories(elsewhere);
    const std::string tether = (prefix / "bin" / "tether").string();
    const std::string report = (temp.Path() / "report.json").string();
    Result run = RunShell("cd " + elsewhere.string() + " && env -u TETHER_CONTENT " + tether +
                     " --headless --seconds 2 --verbose --data-dir " + (temp.Path() / "data").string() + " --report " + report);
    ASSERT_EQ(run.exit, 0) << run.out;
    EXPECT_NE(run.out.find("content from " + (prefix / "share" / "tether" / "content").string()), std::string::npos) << run.out;
    nlohmann::json r = nlohmann::json::parse(std::ifstream(report));
    EXPECT_EQ(r["scene"]["name"], "Main Menu");

    Result version = RunShell(tether + " --version");
    EXPECT_EQ(version.exit, 0);
    EXPECT_EQ(version.out, std::string("tether ") + TETHER_VERSION + "\n");
}
