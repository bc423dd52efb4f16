#pragma once
// The built executable run as a player or a script would run it, for the end-to-end tests: its exit
// code and everything it printed (standard output and error together).

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace tether::test {

struct TetherRun {
    int exit = -1;  ///< the exit code; -1 when it did not exit by itself
    std::string out;
};

/// Runs `prefix TETHER_BINARY args` through the shell (prefix: e.g. a `timeout` or variables).
inline TetherRun RunTether(const std::string& args, const std::string& prefix = "") {
    const std::string cmd = prefix + (prefix.empty() ? "" : " ") + std::string(TETHER_BINARY) + " " + args + " 2>&1";
    TetherRun r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) r.out += buf;
    const int status = pclose(p);
    r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace tether::test
