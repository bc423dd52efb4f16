// The loaders under a seeded mutation fuzzer, on the game's own content as seeds: every input
// loads or is refused with a LoadError. About a minute in all, spread over the kinds of file so
// they run side by side (TETHER_FUZZ_SECONDS changes the total). Inputs that once broke a loader
// are kept in app/fuzz_regressions and run first.

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

#include "app/loader_fuzz.h"
#include "engine/core/test_support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const char* const kKinds[] = {"scenes/", "templates/", "animators/", "demo/", "input/", "physics/", "navigation/", "build.json"};

double SecondsPerKind() {
    const char* total = std::getenv("TETHER_FUZZ_SECONDS");
    const double seconds = total && *total ? std::atof(total) : 60.0;
    return seconds / static_cast<double>(std::size(kKinds));
}

std::string Describe(const tether::FuzzFigures& f) {
    std::string s = std::to_string(f.Executions) + " inputs, " + std::to_string(f.Loaded) + " loaded, " +
                    std::to_string(f.Refused) + " refused, slowest " + std::to_string(f.LongestMs) + " ms (" + f.Slowest + ")";
    for (const auto& finding : f.Findings)
        s += "\n  " + finding.RelativePath + ": " + finding.What + "\n    input: " + finding.Input.substr(0, 300);
    return s;
}

class LoaderFuzz : public ::testing::TestWithParam<const char*> {};

}  // namespace

TEST(LoaderFuzz, KeptCrashingInputsAreRefusedCleanly) {
    engine::test::TempDir dir;
    tether::LoaderFuzzer fuzzer(fs::path(TETHER_SOURCE_DIR) / "content", dir.Path() / "content");
    tether::FuzzFigures figures;
    int cases = 0;
    for (const auto& e : fs::directory_iterator(fs::path(TETHER_SOURCE_DIR) / "app" / "fuzz_regressions")) {
        // NAME is "<path with / as __>--<what>.txt", for the file the input stands in for.
        std::string name = e.path().filename().string();
        std::string path = name.substr(0, name.find("--"));
        for (std::size_t i; (i = path.find("__")) != std::string::npos;) path.replace(i, 2, "/");
        std::ifstream in(e.path(), std::ios::binary);
        std::string input{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_TRUE(fuzzer.RunOne(path, input, figures)) << name;
        ++cases;
    }
    EXPECT_GT(cases, 0);
    EXPECT_EQ(figures.Refused, cases) << Describe(figures);
}

TEST_P(LoaderFuzz, MutatedContentLoadsOrIsRefusedWithALoadError) {
    engine::test::TempDir dir;
    tether::LoaderFuzzer fuzzer(fs::path(TETHER_SOURCE_DIR) / "content", dir.Path() / "content");
    const tether::FuzzFigures figures = fuzzer.Run(SecondsPerKind(), 21, GetParam());
    std::cout << GetParam() << ": " << Describe(figures) << std::endl;
    EXPECT_GT(figures.Executions, 0);
    EXPECT_TRUE(figures.Findings.empty()) << Describe(figures);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LoaderFuzz, ::testing::ValuesIn(kKinds), [](const auto& kind) {
    std::string name = kind.param;
    name.erase(std::remove_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }), name.end());
    return name;
});
