#pragma once
// The remote configuration client: fetches a JSON document of keys and values from the service
// off the main thread and reports the completion on the main thread, in a later frame, to the
// handlers of its fetch-completed event. Fresh values are kept in the data file's own table, so a
// run that cannot reach the service answers with the values of an earlier run (origin cached).
//
// A fetch always completes: refused, timed out, an HTTP error, a body that is not a JSON object of
// booleans, numbers and strings, or one over the size limit all end with origin cached (when an
// earlier run kept values) or default, and never with some of the new values.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/world.h"
#include "kit/services/remote_config_settings.h"

namespace engine {
class RemoteConfigCache;
}

namespace kit {

class HttpFetch;

/// Where the values of a completed fetch came from.
enum class ConfigOrigin { Default = 0, Cached = 1, Remote = 2 };

struct ConfigResponse {
    ConfigOrigin requestOrigin = ConfigOrigin::Default;
    /// Why no fresh values came ("" when they did, or when there is no service to ask).
    std::string failure;
};

/// Attributes sent with a fetch, as query parameters.
using ConfigAttributes = std::map<std::string, std::string>;

using ConfigValue = std::variant<bool, double, std::string>;
using ConfigValues = std::map<std::string, ConfigValue, std::less<>>;

/// Reads a document of the service: a JSON object whose values are booleans, numbers or strings.
/// Nothing, and `why`, for anything else.
std::optional<ConfigValues> ParseConfigDocument(std::string_view body, std::string* why = nullptr);

class RemoteConfigClient final : public engine::WorldSystem {
public:
    /// `cache` may be null (no data file): fetches then end with origin remote or default.
    RemoteConfigClient(engine::World& world, RemoteConfigSettings settings, engine::RemoteConfigCache* cache);
    ~RemoteConfigClient() override;

    engine::SystemOrder Order() const override { return {engine::FramePhase::Update, {}}; }
    /// Delivers a finished fetch, and ends one that ran past its total timeout. While a request is
    /// out, frames that run faster than real time (headless) wait for the real clock, so an answer
    /// comes after as much game time as it took.
    void Run(engine::World& world, float dt) override;

    using FetchCompletedHandler = std::function<void(const ConfigResponse&)>;
    /// Adds a handler of the fetch-completed event; returns its id for removal.
    int AddFetchCompleted(FetchCompletedHandler handler);
    void RemoveFetchCompleted(int id);

    /// Starts a fetch (no network use without a service address). A fetch asked for while one runs
    /// is answered by the running one.
    void FetchConfigs(const ConfigAttributes& userAttributes, const ConfigAttributes& appAttributes);

    /// Values of the last completed fetch; the default for an absent key or one of another type.
    bool GetBool(std::string_view key, bool defaultValue = false) const;
    std::string GetString(std::string_view key, std::string defaultValue = "") const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0) const;
    const ConfigValues& Values() const { return m_Values; }

    bool Fetching() const { return m_Pending.has_value(); }
    /// The origin of the last completed fetch; nothing before the first.
    std::optional<ConfigOrigin> LastOrigin() const { return m_LastOrigin; }
    int CompletedFetches() const { return m_Completed; }
    const RemoteConfigSettings& Settings() const { return m_Settings; }

private:
    struct Pending {
        std::int64_t askedInFrame = 0;
        double startedAt = 0;      // steady clock [s]
        double startedGameAt = 0;  // unscaled game clock [s]
        std::unique_ptr<HttpFetch> fetch;
    };
    void Complete(const std::string& failure, const std::string* freshBody, const ConfigValues* fresh);
    template <class T>
    const T* Typed(std::string_view key, const char* typeName) const;

    RemoteConfigSettings m_Settings;
    engine::RemoteConfigCache* m_Cache;
    engine::World& m_World;
    std::optional<Pending> m_Pending;
    std::vector<std::unique_ptr<HttpFetch>> m_Abandoned;  // cancelled, their threads still ending
    std::vector<std::pair<int, FetchCompletedHandler>> m_Handlers;
    int m_NextHandler = 1;
    ConfigValues m_Values;
    std::optional<ConfigOrigin> m_LastOrigin;
    int m_Completed = 0;
};

}  // namespace kit
