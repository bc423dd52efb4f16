#pragma once
// The engine log: one spdlog logger for engine, kit and game, plus a capturing sink that
// tests read to check the game's fixed log texts.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <spdlog/spdlog.h>

namespace engine {

/// The shared logger (created on first use, writes to stderr).
spdlog::logger& Log();

/// Adds a copy of every line to a file (the --log option); throws std::runtime_error when its folder is missing.
void AddLogFile(const std::string& path);

/// The first failed write to the log file, after a flush; empty when every write went through.
std::string LogFileFault();

/// Minimum level printed to stderr; captured lines are kept whatever it is.
void SetConsoleLogLevel(spdlog::level::level_enum level);

/// Records every line logged while it exists; tests use it to check log texts.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// Lines logged since this capture started (message text only).
    std::vector<std::string> Lines() const;
    /// True when some line equals text exactly.
    bool Contains(std::string_view text) const;
    /// Number of lines equal to text.
    int Count(std::string_view text) const;
    /// True when some line contains fragment.
    bool ContainsFragment(std::string_view fragment) const;
    void Clear();

private:
    struct Sink;
    std::shared_ptr<Sink> m_Sink;
};

}  // namespace engine
