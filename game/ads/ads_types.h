#pragma once
// Records shared by the advert components.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

/// An event of diagnostic texts (the second network's `OnDebugLog`). Handlers are added and
/// removed by swapping the whole list with a compare-and-swap, retried until it holds, so adding
/// and removing from several threads never loses a handler, and a raise sees one whole list.
class DebugEvent {
public:
    using Handler = std::function<void(const std::string& msg)>;
    /// Adds a handler under a key (its owner), as many times as it is added.
    void Add(const void* key, Handler handler);
    /// Removes the last handler added under key, if any.
    void Remove(const void* key);
    /// Calls every handler with msg; false when there is none.
    bool Raise(const std::string& msg) const;
    int Count() const;

private:
    struct Entry {
        const void* key;
        Handler handler;
    };
    using List = std::vector<Entry>;
    std::atomic<std::shared_ptr<const List>> m_List{std::make_shared<const List>()};
};

}  // namespace game
