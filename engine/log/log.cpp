/*
 * Routes log lines through one shared spdlog logger to a list of sinks: the stderr console, an
 * added file and the live captures. The logger lets everything from trace up pass and the console
 * sink filters by its own level, so quieting the console does not thin out the file or a capture.
 * Failed writes reach an error handler that stores the first message under a mutex, to be read
 * later.
 */
#include "engine/log/log.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include <spdlog/sinks/base_sink.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>

namespace engine {

namespace {
std::shared_ptr<spdlog::sinks::sink> g_Console;
std::mutex g_FaultMutex;
std::string g_LogFileFault;  // the first failed write to the log file

std::shared_ptr<spdlog::logger> MakeLogger() {
    g_Console = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    g_Console->set_level(spdlog::level::info);
    auto logger = std::make_shared<spdlog::logger>("tether", g_Console);
    logger->set_level(spdlog::level::trace);
    logger->set_pattern("[%l] %v");
    logger->flush_on(spdlog::level::warn);
    return logger;
}
}  // namespace

spdlog::logger& Log() {
    static std::shared_ptr<spdlog::logger> logger = MakeLogger();
    return *logger;
}

void AddLogFile(const std::string& path) {
    // A log in a folder that is not there is a typo, not a folder to make.
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    std::error_code ec;
    // A bare name such as run.log has an empty parent and skips this check. With an error_code,
    // is_directory returns false instead of throwing, so a bad folder ends in the message below.
    if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
        throw std::runtime_error("cannot write the log " + path + ": no folder " + parent.string());
    // The true argument truncates, so a rerun replaces the earlier log.
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>(path, true);
    sink->set_pattern("[%H:%M:%S.%e] [%l] %v");
    Log().sinks().push_back(sink);
    // A write that fails (a full disk) is kept for the caller to report once, not printed per line.
    Log().set_error_handler([path](const std::string& message) {
        std::lock_guard lock(g_FaultMutex);
        if (g_LogFileFault.empty()) g_LogFileFault = "cannot write the log " + path + ": " + message;
    });
    Log().flush_on(spdlog::level::info);
}

std::string LogFileFault() {
    // Flush before locking: a failing flush runs the error handler on this thread, and that
    // handler takes the same non-recursive mutex.
    Log().flush();
    std::lock_guard lock(g_FaultMutex);
    return g_LogFileFault;
}

void SetConsoleLogLevel(spdlog::level::level_enum level) {
    // Forces the logger to be built, because g_Console is null until then.
    Log();
    g_Console->set_level(level);
}

struct LogCapture::Sink final : spdlog::sinks::base_sink<std::mutex> {
    std::vector<std::string> lines;
    std::mutex& Mutex() { return mutex_; }
    // base_sink already holds mutex_ here, so locking again would deadlock. The payload is only a
    // view, hence the copy.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        lines.emplace_back(msg.payload.data(), msg.payload.size());
    }
    void flush_() override {}
};

LogCapture::LogCapture() : m_Sink(std::make_shared<Sink>()) { Log().sinks().push_back(m_Sink); }

LogCapture::~LogCapture() {
    auto& sinks = Log().sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), m_Sink), sinks.end());
}

std::vector<std::string> LogCapture::Lines() const {
    std::lock_guard lock(m_Sink->Mutex());
    return m_Sink->lines;
}

bool LogCapture::Contains(std::string_view text) const { return Count(text) > 0; }

int LogCapture::Count(std::string_view text) const {
    std::lock_guard lock(m_Sink->Mutex());
    // Compares whole lines: "saved" does not count "saved twice".
    return static_cast<int>(std::count(m_Sink->lines.begin(), m_Sink->lines.end(), text));
}

bool LogCapture::ContainsFragment(std::string_view fragment) const {
    std::lock_guard lock(m_Sink->Mutex());
    for (auto& l : m_Sink->lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

void LogCapture::Clear() {
    std::lock_guard lock(m_Sink->Mutex());
    m_Sink->lines.clear();
}

}  // namespace engine
