/*
 * Runs an httplib server on its own thread and answers each GET from settings that the test
 * changes meanwhile. The handler and the test share one State, whose mutex guards the answer, the
 * hang and stop flags and the request count. Stop wakes held requests, ends the listener and joins
 * the thread; the destructor calls it too.
 */
#include "kit/services/test_support/config_server.h"

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace kit::test {

struct ConfigServer::State {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::mutex mutex;
    std::condition_variable stopping;
    bool stopped = false;
    bool hang = false;
    int status = 200;
    std::string body = "{}";
    std::string contentType = "application/json";
    int requests = 0;
};

ConfigServer::ConfigServer() : m_State(std::make_shared<State>()) {
    State* s = m_State.get();
    s->server.Get(".*", [s](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(s->mutex);
        ++s->requests;
        if (s->hang) {
            // The wait gives up the mutex, so the test can still call Answer, Requests or Stop
            // while a request is held.
            s->stopping.wait_for(lock, std::chrono::seconds(30), [s] { return s->stopped; });
            res.status = 503;
            return;
        }
        res.status = s->status;
        res.set_content(s->body, s->contentType.c_str());
    });
    // Binding here, before the thread starts, makes the port known when the constructor returns.
    s->port = s->server.bind_to_any_port("127.0.0.1");
    if (s->port <= 0) throw std::runtime_error("the test server cannot bind a port on 127.0.0.1");
    s->thread = std::thread([s] { s->server.listen_after_bind(); });
    for (int i = 0; i < 2000 && !s->server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

ConfigServer::~ConfigServer() { Stop(); }

int ConfigServer::Port() const { return m_State->port; }

std::string ConfigServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_State->port) + path;
}

void ConfigServer::Answer(int status, std::string body, std::string contentType) {
    std::lock_guard lock(m_State->mutex);
    m_State->hang = false;
    m_State->status = status;
    m_State->body = std::move(body);
    m_State->contentType = std::move(contentType);
}

void ConfigServer::NeverAnswer() {
    std::lock_guard lock(m_State->mutex);
    m_State->hang = true;
}

int ConfigServer::Requests() const {
    std::lock_guard lock(m_State->mutex);
    return m_State->requests;
}

void ConfigServer::Stop() {
    {
        std::lock_guard lock(m_State->mutex);
        m_State->stopped = true;
    }
    // Held handlers must wake before the join, which would otherwise wait for them to time out.
    // The flag is set first, under the mutex, so none misses it.
    m_State->stopping.notify_all();
    m_State->server.stop();
    if (m_State->thread.joinable()) m_State->thread.join();
}

}  // namespace kit::test
