#pragma once
// One HTTP GET on a worker thread, bounded in time and size. The only user of the HTTP library:
// its types stay inside http_fetch.cpp.

#include <atomic>
#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "kit/services/service_address.h"

namespace kit {

struct FetchLimits {
    float ConnectTimeout = 3;  ///< [s]
    float ReadTimeout = 3;     ///< longest silence while reading [s]
    float TotalTimeout = 8;    ///< the whole request, whatever the server does [s]
    std::size_t MaxBodyBytes = 64 * 1024;
};

struct FetchOutcome {
    bool Ok = false;
    int Status = 0;         ///< HTTP status, 0 when none came
    std::string Body;       ///< the whole body when Ok
    std::string Failure;    ///< why it is not Ok, in a few words
};

class HttpFetch {
public:
    /// Starts the GET at once on its own thread; `query` is added to the path as parameters.
    HttpFetch(ServiceAddress address, FetchLimits limits, std::map<std::string, std::string> query = {});
    /// Cancels and waits for the thread (bounded by the connect timeout at worst).
    ~HttpFetch();
    HttpFetch(const HttpFetch&) = delete;
    HttpFetch& operator=(const HttpFetch&) = delete;

    /// True once the outcome is there (safe from any thread).
    bool Done() const;
    /// The outcome; only once Done().
    const FetchOutcome& Outcome() const;
    /// Asks the request to stop: an open connection is shut, and the outcome says "cancelled".
    void Cancel();

    struct Shared;

private:
    std::shared_ptr<Shared> m_Shared;
};

}  // namespace kit
