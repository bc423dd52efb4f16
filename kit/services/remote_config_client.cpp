/*
 * Fetches a flat JSON document of settings, keeps its values typed and answers lookups from them.
 * A fetch request only records a pending entry and may start a worker; the per-frame step later
 * polls it, parses the body and finishes through one completion routine, which replaces the
 * values, updates the cache or falls back to it, and calls the handlers. Parsing is all or
 * nothing, so a bad document leaves no partial values. Apart from the HTTP worker, nothing here is
 * locked, so calls belong on the thread that steps the world.
 */
#include "kit/services/remote_config_client.h"

#include <chrono>
#include <algorithm>
#include <cmath>
#include <thread>

#include <nlohmann/json.hpp>

#include "engine/core/load_error.h"
#include "engine/log/log.h"
#include "engine/storage/database.h"
#include "engine/storage/remote_config_cache.h"
#include "kit/services/http_fetch.h"

namespace kit {

namespace {

double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::int64_t WallMs() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

}  // namespace

std::optional<ConfigValues> ParseConfigDocument(std::string_view body, std::string* why) {
    auto fail = [why](std::string reason) -> std::optional<ConfigValues> {
        if (why) *why = std::move(reason);
        return std::nullopt;
    };
    engine::Json doc;
    try {
        doc = engine::ParseJson(body, "remote configuration");
    } catch (const std::exception& e) {
        return fail(std::string("not JSON: ") + e.what());
    }
    if (!doc.is_object()) return fail("not a JSON object of keys and values");
    ConfigValues values;
    for (const auto& [key, value] : doc.items()) {
        // Numbers of either kind become double, so 3 is stored as 3.0; null, arrays and nested
        // objects refuse the whole document. An empty object is valid and gives no values.
        if (value.is_boolean()) values.emplace(key, value.get<bool>());
        else if (value.is_number()) values.emplace(key, value.get<double>());
        else if (value.is_string()) values.emplace(key, value.get<std::string>());
        else return fail("key '" + key + "' holds " + value.type_name() + ", not a boolean, number or string");
    }
    return values;
}

RemoteConfigClient::RemoteConfigClient(engine::World& world, RemoteConfigSettings settings,
                                       engine::RemoteConfigCache* cache)
    : m_Settings(std::move(settings)), m_Cache(cache), m_World(world) {}

// Defined here, where HttpFetch is complete, because the header only forward-declares it.
// Destroying the held fetches cancels and joins their workers.
RemoteConfigClient::~RemoteConfigClient() = default;

int RemoteConfigClient::AddFetchCompleted(FetchCompletedHandler handler) {
    m_Handlers.emplace_back(m_NextHandler, std::move(handler));
    return m_NextHandler++;
}

void RemoteConfigClient::RemoveFetchCompleted(int id) {
    std::erase_if(m_Handlers, [id](const auto& h) { return h.first == id; });
}

void RemoteConfigClient::FetchConfigs(const ConfigAttributes& userAttributes, const ConfigAttributes& appAttributes) {
    // The attributes of a call made while a fetch is pending are not sent.
    if (m_Pending) return;
    Pending p;
    p.askedInFrame = m_World.Time().frameCount;
    p.startedAt = SteadySeconds();
    p.startedGameAt = m_World.Time().unscaledTime;
    if (!m_Settings.Url.empty()) {
        std::string why;
        if (std::optional<ServiceAddress> address = ParseServiceAddress(m_Settings.Url, &why)) {
            std::map<std::string, std::string> query;
            // The prefixes keep equal names apart: 'id' in both maps becomes 'user.id' and
            // 'app.id'.
            for (const auto& [k, v] : userAttributes) query["user." + k] = v;
            for (const auto& [k, v] : appAttributes) query["app." + k] = v;
            FetchLimits limits{m_Settings.ConnectTimeout, m_Settings.ReadTimeout, m_Settings.TotalTimeout,
                               static_cast<std::size_t>(m_Settings.MaxBodyBytes)};
            p.fetch = std::make_unique<HttpFetch>(*address, limits, std::move(query));
        } else {
            engine::Log().warn("remote configuration: the service address '{}' {}; nothing is fetched", m_Settings.Url, why);
        }
    }
    // Without a fetch, for an empty or refused address, the entry still stands, so Run completes
    // it in a later frame.
    m_Pending = std::move(p);
}

void RemoteConfigClient::Run(engine::World& world, float) {
    // A worker that reports done is at its end, so the join in the destructor is brief.
    std::erase_if(m_Abandoned, [](const auto& f) { return f->Done(); });
    if (!m_Pending || world.Time().frameCount <= m_Pending->askedInFrame) return;
    HttpFetch* fetch = m_Pending->fetch.get();
    if (!fetch) {
        Complete("", nullptr, nullptr);
        return;
    }
    if (!fetch->Done()) {
        // Game time elapsed minus real time elapsed: 0.5 s of frames stepped in 0.1 s is 0.4 s
        // ahead, of which one frame sleeps at most 0.25 s.
        const double ahead = (world.Time().unscaledTime - m_Pending->startedGameAt) - (SteadySeconds() - m_Pending->startedAt);
        if (ahead > 0) std::this_thread::sleep_for(std::chrono::duration<double>(std::min(ahead, 0.25)));
    }
    // Asked again because the worker may have finished during the sleep.
    if (!fetch->Done()) {
        // The worker bounds each step; this bounds the whole, so the game never waits on it for ever.
        if (SteadySeconds() - m_Pending->startedAt < m_Settings.TotalTimeout + 0.5) return;
        fetch->Cancel();
        // Destroying the fetch here would join its thread and stall the frame, so it is parked
        // until Run sees it done.
        m_Abandoned.push_back(std::move(m_Pending->fetch));
        Complete("no answer within " + std::to_string(m_Settings.TotalTimeout) + " s", nullptr, nullptr);
        return;
    }
    const FetchOutcome& outcome = fetch->Outcome();
    if (!outcome.Ok) {
        Complete(outcome.Failure, nullptr, nullptr);
        return;
    }
    std::string why;
    std::optional<ConfigValues> values = ParseConfigDocument(outcome.Body, &why);
    if (!values) {
        Complete(why, nullptr, nullptr);
        return;
    }
    Complete("", &outcome.Body, &*values);
}

void RemoteConfigClient::Complete(const std::string& failure, const std::string* freshBody, const ConfigValues* fresh) {
    // Keeps the fetch alive to the end of this function, because failure and freshBody may refer
    // into its outcome.
    std::unique_ptr<HttpFetch> done = std::move(m_Pending->fetch);
    // Cleared before the handlers run, so a handler can start the next fetch.
    m_Pending.reset();
    ConfigResponse response;
    response.failure = failure;
    if (fresh) {
        m_Values = *fresh;
        response.requestOrigin = ConfigOrigin::Remote;
        if (m_Cache) {
            try {
                m_Cache->Store(*freshBody, WallMs());
            } catch (const engine::StorageError& e) {
                engine::Log().error("remote configuration: the fresh values cannot be kept for a later run: {}", e.what());
            }
        }
    } else {
        if (!failure.empty())
            engine::Log().warn("remote configuration: fetch from {} failed ({}); earlier or default values are used",
                               m_Settings.Url, failure);
        std::optional<engine::CachedConfig> cached;
        if (m_Cache) {
            try {
                cached = m_Cache->Load();
            } catch (const engine::StorageError& e) {
                engine::Log().error("remote configuration: the cached values cannot be read: {}", e.what());
            }
        }
        // A cached body goes through the same parser; one that does not parse counts as no cache,
        // and the values are emptied.
        std::optional<ConfigValues> values = cached ? ParseConfigDocument(cached->Body) : std::nullopt;
        if (values) {
            m_Values = std::move(*values);
            response.requestOrigin = ConfigOrigin::Cached;
        } else {
            m_Values.clear();
            response.requestOrigin = ConfigOrigin::Default;
        }
    }
    m_LastOrigin = response.requestOrigin;
    ++m_Completed;
    // A handler may add or remove handlers: run the ones present at completion.
    auto handlers = m_Handlers;
    for (const auto& [id, handler] : handlers)
        if (handler) handler(response);
}

template <class T>
const T* RemoteConfigClient::Typed(std::string_view key, const char* typeName) const {
    auto it = m_Values.find(key);
    if (it == m_Values.end()) return nullptr;
    if (const T* v = std::get_if<T>(&it->second)) return v;
    engine::Log().warn("remote configuration: '{}' is not a {}; the default is used", key, typeName);
    return nullptr;
}

bool RemoteConfigClient::GetBool(std::string_view key, bool defaultValue) const {
    const bool* v = Typed<bool>(key, "boolean");
    return v ? *v : defaultValue;
}

std::string RemoteConfigClient::GetString(std::string_view key, std::string defaultValue) const {
    const std::string* v = Typed<std::string>(key, "string");
    return v ? *v : defaultValue;
}

int RemoteConfigClient::GetInt(std::string_view key, int defaultValue) const {
    const double* v = Typed<double>(key, "number");
    // The range is tested before the cast, since converting an out-of-range double to int is
    // undefined. 3.0 gives 3; 3.5, 2147483648 and NaN give the default, without a warning.
    if (!v || std::trunc(*v) != *v || *v < -2147483648.0 || *v > 2147483647.0) return defaultValue;
    return static_cast<int>(*v);
}

float RemoteConfigClient::GetFloat(std::string_view key, float defaultValue) const {
    const double* v = Typed<double>(key, "number");
    return v ? static_cast<float>(*v) : defaultValue;
}

}  // namespace kit
