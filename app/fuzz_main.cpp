// tether_fuzz SECONDS [SEED] [ONLY]: the loader fuzzer for longer runs than the test suite's. It
// prints its figures; an input that crashes the process is written to fuzz-crash.txt (with the
// file it stood in for on the first line), to be kept in app/fuzz_regressions.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "app/loader_fuzz.h"

namespace {

std::string g_Path, g_Input;

void OnCrash(int sig) {
    int fd = ::open("fuzz-crash.txt", O_CREAT | O_TRUNC | O_WRONLY, 0644);
    if (fd >= 0) {
        (void)!::write(fd, g_Path.data(), g_Path.size());
        (void)!::write(fd, "\n", 1);
        (void)!::write(fd, g_Input.data(), g_Input.size());
        ::close(fd);
    }
    signal(sig, SIG_DFL);
    raise(sig);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: tether_fuzz SECONDS [SEED] [ONLY]\n";
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::string only = argc > 3 ? argv[3] : "";
    // A stack overflow needs its own stack to report on.
    static char altStack[1 << 16];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    sigaltstack(&ss, nullptr);
    struct sigaction sa{};
    sa.sa_handler = OnCrash;
    sa.sa_flags = SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) sigaction(sig, &sa, nullptr);

    namespace fs = std::filesystem;
    const fs::path scratch = fs::temp_directory_path() / ("tether-fuzz-" + std::to_string(::getpid()));
    tether::FuzzFigures f;
    {
        tether::LoaderFuzzer fuzzer(fs::path(TETHER_SOURCE_DIR) / "content", scratch);
        f = fuzzer.Run(seconds, seed, only, [](const std::string& path, const std::string& input) {
            g_Path = path;
            g_Input = input;
        });
    }
    fs::remove_all(scratch);
    std::cout << "tether_fuzz: " << f.Executions << " inputs in " << seconds << " s (seed " << seed << "): " << f.Loaded
              << " loaded, " << f.Refused << " refused, " << f.Findings.size() << " findings, 0 crashes; slowest "
              << f.LongestMs << " ms (" << f.Slowest << ")\n";
    for (const auto& finding : f.Findings)
        std::cout << "  " << finding.RelativePath << ": " << finding.What << "\n    " << finding.Input.substr(0, 200) << "\n";
    return f.Findings.empty() ? 0 : 1;
}
