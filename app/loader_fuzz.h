#pragma once
// A seeded mutation fuzzer for every file the game reads: scenes, templates, the build list,
// animator controllers, input bindings, physics layers, navigation settings and timelines. Seeds
// are the game's own content files; each input is a seed with a few mutations, written in place
// of its file in a scratch copy of the content and loaded by the loader a run would use. An
// input passes when it loads or is refused with a LoadError (the one clean way a bad file
// stops the game); any other exception, a crash or a hang is a finding.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tether {

struct FuzzSeed {
    std::string RelativePath;  ///< under the content folder ("scenes/city.json")
    std::string Text;
};

struct FuzzFinding {
    std::string RelativePath;
    std::string Input;
    std::string What;  ///< the exception that was not a LoadError
};

struct FuzzFigures {
    long long Executions = 0;
    long long Loaded = 0;     ///< inputs that loaded
    long long Refused = 0;    ///< inputs refused with a LoadError
    double LongestMs = 0;     ///< slowest single input [ms]
    std::string Slowest;      ///< its file
    std::vector<FuzzFinding> Findings;
};

class LoaderFuzzer {
public:
    /// Copies content into scratch (made if missing) and takes every JSON file as a seed.
    LoaderFuzzer(const std::filesystem::path& content, const std::filesystem::path& scratch);
    ~LoaderFuzzer();

    const std::vector<FuzzSeed>& Seeds() const { return m_Seeds; }
    /// Loads one input as the file relativePath; true when it loaded or was refused cleanly.
    bool RunOne(const std::string& relativePath, const std::string& input, FuzzFigures& figures);
    /// Mutates seeds for `seconds` with a fixed seed; only seeds whose path starts with `only`.
    /// `beforeEach` sees every input just before it runs (a driver keeps it for a crash report).
    FuzzFigures Run(double seconds, std::uint64_t seed, const std::string& only = "",
                    const std::function<void(const std::string& path, const std::string& input)>& beforeEach = {});
    /// One mutation of text, drawn from rng state.
    static std::string Mutate(const std::string& text, std::uint64_t& rng);

private:
    void Restore(const std::string& relativePath);
    std::filesystem::path m_Content, m_Scratch;
    std::vector<FuzzSeed> m_Seeds;
};

}  // namespace tether
