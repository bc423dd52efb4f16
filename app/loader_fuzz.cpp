/*
 * Damages JSON content files at random and loads them, looking for input on which a loader throws
 * something other than its own LoadError. The constructor copies the content into a scratch folder
 * and keeps each JSON text as a seed. Run then repeats one cycle until its time is up: pick a
 * seed, mutate it, write it over the scratch copy, load it with the loader that its path selects,
 * and restore the file. Because of the restore, each load meets only one damaged file. One random
 * state drives both picks and edits, so a seed repeats the same inputs for the same content.
 */
#include "app/loader_fuzz.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>

#include "app/session.h"
#include "engine/animation/animator.h"
#include "engine/animation/animator_controller.h"
#include "engine/content/content_loader.h"
#include "engine/core/load_error.h"
#include "engine/input/input_bindings.h"
#include "engine/input/input_timeline.h"
#include "engine/log/log.h"
#include "engine/navigation/navigation_system.h"
#include "engine/physics/physics_system.h"
#include "game/setup.h"

namespace tether {

namespace fs = std::filesystem;

namespace {

// Moves the caller's state on at each call, so the order of calls decides the whole sequence. An
// added or removed call changes every input after it.
std::uint64_t Next(std::uint64_t& state) {
    // splitmix64: small, fast, and the same sequence everywhere for a seed.
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// Gives a number from 0 to n - 1. For n = 0 it gives 0 instead of dividing by zero, and doesn't
// advance the state.
std::size_t Below(std::uint64_t& state, std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(Next(state) % n); }

// Binary mode keeps the bytes as they are, so a seed's text is exactly what the file holds.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces the whole file. The stream closes on return, so a loader opening the file next sees all
// of it.
void WriteAll(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Tokens that reach the corners of a JSON reader: limits of numbers, wrong types, deep openings.
const char* const kTokens[] = {"[", "]", "{", "}", ",", ":", "\"", "null", "true", "false", "0", "-1", "1e999", "-1e999",
                               "1e308", "1e-320", "2147483648", "-2147483649", "18446744073709551616",
                               "99999999999999999999", "0.0000001", "NaN", "Infinity", "\"\"", "[]", "{}",
                               "\"\\u0000\"", "\"\\ud800\"", "[[[[[[[[[[[[[[[[", "\"template:\"", "\"../\"", "\".\""};

}  // namespace

// Overwriting lets a scratch folder left by an earlier run be used again. The seeds are read from
// the original content, so damage left in scratch can't get into them.
LoaderFuzzer::LoaderFuzzer(const fs::path& content, const fs::path& scratch) : m_Content(content), m_Scratch(scratch) {
    fs::create_directories(m_Scratch);
    fs::copy(m_Content, m_Scratch, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const auto& e : fs::recursive_directory_iterator(m_Content))
        if (e.is_regular_file() && e.path().extension() == ".json")
            m_Seeds.push_back({fs::relative(e.path(), m_Content).generic_string(), ReadAll(e.path())});
    // The order in which a directory is listed isn't specified. Sorting makes an index drawn from
    // the random state mean the same file on each run.
    std::sort(m_Seeds.begin(), m_Seeds.end(), [](const FuzzSeed& a, const FuzzSeed& b) { return a.RelativePath < b.RelativePath; });
    RegisterEngineComponents();
}

LoaderFuzzer::~LoaderFuzzer() = default;

// Copies from the original content, which is never written to here. The path must be relative and
// name a file that exists there.
void LoaderFuzzer::Restore(const std::string& relativePath) {
    fs::copy_file(m_Content / relativePath, m_Scratch / relativePath, fs::copy_options::overwrite_existing);
}

// Applies one to four edits, each to the result of the one before, so damage can build up. The
// input text itself is left as it was.
std::string LoaderFuzzer::Mutate(const std::string& text, std::uint64_t& rng) {
    std::string s = text;
    const int rounds = 1 + static_cast<int>(Below(rng, 4));
    for (int r = 0; r < rounds; ++r) {
        // The range includes the end of the text, so insertions can also append. It is drawn again
        // in each round because the edits change the length.
        const std::size_t at = Below(rng, s.size() + 1);
        switch (Below(rng, 8)) {
            case 0:  // flip a bit
                // A position at the very end has no character, so it is pulled back to the last
                // one. An empty text has nothing to flip.
                if (!s.empty()) s[std::min(at, s.size() - 1)] ^= static_cast<char>(1u << Below(rng, 8));
                break;
            case 1:  // a random byte
                s.insert(at, 1, static_cast<char>(Below(rng, 256)));
                break;
            case 2:  // remove a stretch
                // Removes up to 31 characters; erase stops at the end of the text by itself.
                s.erase(at, Below(rng, 32));
                break;
            case 3:  // repeat a stretch
                // substr makes a copy first, so the text isn't read while it is being changed.
                // Near the end the copy is simply shorter.
                s.insert(at, s.substr(at, Below(rng, 64)));
                break;
            case 4:  // a token
                s.insert(at, kTokens[Below(rng, std::size(kTokens))]);
                break;
            case 5: {  // a number replaced by an extreme one
                // Looks for the first digit from the chosen place on, so the search can start
                // inside a number and a minus sign before it stays. With no digit left the round
                // does nothing.
                std::size_t d = s.find_first_of("0123456789", at);
                if (d == std::string::npos) break;
                std::size_t end = s.find_first_not_of("0123456789.eE+-", d);
                // Picks tokens 12 to 23 of kTokens, from 1e999 up to the empty string. The place
                // in the table matters: adding a token before these shifts the range.
                s.replace(d, (end == std::string::npos ? s.size() : end) - d, kTokens[12 + Below(rng, 12)]);
                break;
            }
            case 6: {  // a value replaced by a value of another type
                std::size_t colon = s.find(':', at);
                if (colon == std::string::npos) break;
                std::size_t end = s.find_first_of(",}]", colon);
                // Skips the first seven tokens, which are bare punctuation, so the pick runs from
                // null to the end. In {"a": 5, "b": 1} the 5 may become null, giving {"a":null,
                // "b": 1}. For a nested value only the part up to its first comma or closing
                // bracket is replaced.
                s.replace(colon + 1, (end == std::string::npos ? s.size() : end) - colon - 1, kTokens[7 + Below(rng, std::size(kTokens) - 7)]);
                break;
            }
            default:  // cut short
                // Leaves the first `at` characters, which can be none of them or all of them.
                s.resize(at);
                break;
        }
    }
    return s;
}

// Returns true if the input was loaded or refused with a LoadError. Any other std::exception
// counts as a finding and is kept with the full input, so that it can be played again. The clock
// starts after the file is written, so only loading is timed.
bool LoaderFuzzer::RunOne(const std::string& relativePath, const std::string& input, FuzzFigures& figures) {
    WriteAll(m_Scratch / relativePath, input);
    const std::string file = (m_Scratch / relativePath).string();
    const auto start = std::chrono::steady_clock::now();
    bool clean = true;
    try {
        if (relativePath.starts_with("animators/")) {
            engine::AnimatorController::LoadFile(file);
        } else if (relativePath == "input/bindings.json") {
            engine::InputBindings::Load(file);
        } else if (relativePath == "physics/layers.json") {
            // The layer table is read twice, once directly and once by a ContentLoader working on
            // the scratch folder.
            engine::LoadLayerTable(file);
            engine::ContentLoader(m_Scratch).LoadBuildList();
        } else if (relativePath == "navigation/settings.json") {
            engine::NavigationSettings::Load(file);
        } else if (relativePath.starts_with("demo/")) {
            engine::InputTimeline::Load(file);
        } else {
            // Scenes, templates and the build list, through the loader a run uses.
            engine::World world;
            // The world's animators also come from the scratch folder, so everything a scene
            // refers to is read from the same copy.
            world.AddSystem<engine::AnimationSystem>((m_Scratch / "animators").string());
            engine::ContentLoader loader(m_Scratch);
            game::Install(world, loader);
            if (relativePath == "build.json") {
                loader.LoadBuildList();
            } else if (relativePath.starts_with("templates/")) {
                // Templates are asked for by name, which is the file name without folder or
                // extension.
                loader.Template(world, fs::path(relativePath).stem().string());
            } else {
                // Destroying the roots is inside the try as well, so an exception thrown while
                // taking the scene down is also recorded.
                for (engine::Object* root : loader.BuildScene(world, {"Fuzzed", relativePath})) world.DestroyImmediate(root);
            }
        }
        ++figures.Loaded;
    } catch (const engine::LoadError&) {
        // A LoadError is the expected answer to damaged content and not a finding.
        ++figures.Refused;
    } catch (const std::exception& e) {
        clean = false;
        figures.Findings.push_back({relativePath, input, e.what()});
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > figures.LongestMs) {
        figures.LongestMs = ms;
        figures.Slowest = relativePath;
    }
    ++figures.Executions;
    // Comes after the handlers, so the file is put back whether it was loaded, refused or recorded
    // as a finding.
    Restore(relativePath);
    return clean;
}

FuzzFigures LoaderFuzzer::Run(double seconds, std::uint64_t seed, const std::string& only,
                              const std::function<void(const std::string&, const std::string&)>& beforeEach) {
    std::vector<const FuzzSeed*> seeds;
    // An empty `only` is a prefix of every path and so selects all the seeds. The pointers stay
    // valid because m_Seeds isn't changed during the run.
    for (const auto& s : m_Seeds)
        if (s.RelativePath.starts_with(only)) seeds.push_back(&s);
    FuzzFigures figures;
    // Returns before the log level is touched, with all the figures at their starting values.
    if (seeds.empty()) return figures;
    // The loaders' own log lines would drown the figures.
    const auto level = engine::Log().level();
    engine::Log().set_level(spdlog::level::off);
    std::uint64_t rng = seed;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The time is checked only between executions, so a slow load can run past the end.
    while (std::chrono::steady_clock::now() < end) {
        const FuzzSeed& s = *seeds[Below(rng, seeds.size())];
        const std::string input = Mutate(s.Text, rng);
        // Called before the load, so a caller can note the input even if loading it ends the whole
        // process, which RunOne could not record.
        if (beforeEach) beforeEach(s.RelativePath, input);
        RunOne(s.RelativePath, input, figures);
    }
    // Puts back the level saved above, so that the caller's own logging works again.
    engine::Log().set_level(level);
    return figures;
}

}  // namespace tether
