#pragma once
// A real HTTP server on 127.0.0.1 for tests of the remote configuration client: a free port, one
// thread, answers set by the test, and a mode that never answers (until it stops).

#include <memory>
#include <string>

namespace kit::test {

class ConfigServer {
public:
    /// Listens on a free port of 127.0.0.1 and serves until stopped or destroyed.
    ConfigServer();
    ~ConfigServer();
    ConfigServer(const ConfigServer&) = delete;
    ConfigServer& operator=(const ConfigServer&) = delete;

    int Port() const;
    /// "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path = "/config") const;
    /// What every request gets from now on.
    void Answer(int status, std::string body, std::string contentType = "application/json");
    /// Holds every request without an answer until the server stops (at most 30 s).
    void NeverAnswer();
    /// Requests seen so far.
    int Requests() const;
    /// Stops listening; later requests are refused.
    void Stop();

    struct State;

private:
    std::shared_ptr<State> m_State;
};

}  // namespace kit::test
