/*
 * Runs one HTTP GET on a worker thread and hands the result to its owner through a shared block.
 * The constructor builds the request target and starts the worker, which fills in an outcome and
 * then raises the done flag; the owner polls that flag before reading the outcome. Cancelling goes
 * through a mutex-guarded pointer to the live client, and the destructor cancels and joins, so the
 * worker never outlives the block it writes to.
 */
#include "kit/services/http_fetch.h"

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace kit {

// The outcome is a plain field: the worker alone writes it, before it sets done, and a reader may
// touch it only after seeing done.
struct HttpFetch::Shared {
    std::atomic<bool> done{false};
    std::atomic<bool> cancelled{false};
    FetchOutcome outcome;
    std::mutex clientMutex;
    httplib::Client* client = nullptr;  // while the request runs, for Cancel
    std::thread worker;
};

namespace {

using Clock = std::chrono::steady_clock;

std::chrono::microseconds Micros(float seconds) {
    return std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
}

// Joins with '&' when the path already has a query: '/app?env=prod' with user.id=7 gives
// '/app?env=prod&user.id=7', while '/app' gives '/app?user.id=7'.
std::string WithQuery(std::string path, const std::map<std::string, std::string>& query) {
    char separator = path.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [key, value] : query) {
        path += separator + httplib::detail::encode_query_param(key) + "=" + httplib::detail::encode_query_param(value);
        separator = '&';
    }
    return path;
}

FetchOutcome Run(HttpFetch::Shared& shared, const ServiceAddress& address, const FetchLimits& limits,
                 const std::string& target) {
    FetchOutcome out;
    httplib::Client client(address.Origin());
    if (!client.is_valid()) {
        out.Failure = "cannot open a client for " + address.Origin();
        return out;
    }
    client.set_connection_timeout(Micros(limits.ConnectTimeout));
    client.set_read_timeout(Micros(limits.ReadTimeout));
    client.set_write_timeout(Micros(limits.ReadTimeout));
    client.set_keep_alive(false);
    client.set_follow_location(false);
    {
        // Flag and pointer share one lock with Cancel, so either the flag is seen here or Cancel
        // finds the client to stop.
        std::lock_guard lock(shared.clientMutex);
        if (shared.cancelled) {
            out.Failure = "cancelled";
            return out;
        }
        shared.client = &client;
    }
    const Clock::time_point deadline = Clock::now() + Micros(limits.TotalTimeout);
    std::string failure;
    auto onResponse = [&](const httplib::Response& response) {
        out.Status = response.status;
        if (response.status != 200) {
            failure = "HTTP " + std::to_string(response.status);
            return false;
        }
        if (response.has_header("Content-Length")) {
            std::size_t length = std::strtoull(response.get_header_value("Content-Length").c_str(), nullptr, 10);
            if (length > limits.MaxBodyBytes) {
                failure = "answer of " + std::to_string(length) + " bytes is over the limit of " +
                          std::to_string(limits.MaxBodyBytes);
                return false;
            }
        }
        return true;
    };
    auto onContent = [&](const char* data, std::size_t length) {
        // Checked before appending, so the body never grows past the limit even when the server
        // sent no Content-Length; exactly the limit still passes.
        if (out.Body.size() + length > limits.MaxBodyBytes) {
            failure = "answer is over the limit of " + std::to_string(limits.MaxBodyBytes) + " bytes";
            return false;
        }
        if (Clock::now() > deadline) {
            failure = "no complete answer within " + std::to_string(limits.TotalTimeout) + " s";
            return false;
        }
        out.Body.append(data, length);
        return true;
    };
    httplib::Result result = client.Get(target, httplib::Headers{{"Accept", "application/json"}}, onResponse, onContent);
    {
        // The client is a local of this function, so the pointer must be gone before it is
        // destroyed.
        std::lock_guard lock(shared.clientMutex);
        shared.client = nullptr;
    }
    // The most specific reason comes first: a callback returning false also makes the library
    // report an error, which would hide the real cause.
    if (shared.cancelled) {
        out.Failure = "cancelled";
    } else if (!failure.empty()) {
        out.Failure = failure;
    } else if (!result) {
        out.Failure = "request failed: " + httplib::to_string(result.error());
    } else if (result->status != 200) {
        out.Failure = "HTTP " + std::to_string(result->status);
    } else {
        out.Ok = true;
    }
    if (!out.Ok) out.Body.clear();
    return out;
}

}  // namespace

HttpFetch::HttpFetch(ServiceAddress address, FetchLimits limits, std::map<std::string, std::string> query)
    : m_Shared(std::make_shared<Shared>()) {
    std::string target = WithQuery(address.Path, query);
    Shared* shared = m_Shared.get();
    m_Shared->worker = std::thread([shared, address = std::move(address), limits, target = std::move(target)] {
        FetchOutcome outcome;
        // An exception leaving a thread's function would end the process, so it becomes a failed
        // outcome.
        try {
            outcome = Run(*shared, address, limits, target);
        } catch (const std::exception& e) {
            outcome = FetchOutcome{};
            outcome.Failure = e.what();
        }
        shared->outcome = std::move(outcome);
        // The release pairs with the acquire in Done, so whoever reads true also sees the outcome
        // written above.
        shared->done.store(true, std::memory_order_release);
    });
}

HttpFetch::~HttpFetch() {
    Cancel();
    if (m_Shared->worker.joinable()) m_Shared->worker.join();
}

bool HttpFetch::Done() const { return m_Shared->done.load(std::memory_order_acquire); }

const FetchOutcome& HttpFetch::Outcome() const { return m_Shared->outcome; }

void HttpFetch::Cancel() {
    std::lock_guard lock(m_Shared->clientMutex);
    m_Shared->cancelled = true;
    if (m_Shared->client) m_Shared->client->stop();
}

}  // namespace kit
