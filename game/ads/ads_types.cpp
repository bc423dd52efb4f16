/*
 * Keeps an event's handlers in an immutable list behind an atomic pointer. Since Raise walks the
 * list it took at the start, a handler may add or remove others meanwhile; the change counts from
 * the next raise, and one just removed can still be called once.
 */
#include "game/ads/ads_types.h"

#include <algorithm>

namespace game {

void DebugEvent::Add(const void* key, Handler handler) {
    std::shared_ptr<const List> current = m_List.load();
    for (;;) {
        auto next = std::make_shared<List>(*current);
        next->push_back({key, handler});
        // A failed exchange puts the list now in force into current, so the next round copies that
        // one and keeps the other thread's change.
        if (m_List.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
    }
}

void DebugEvent::Remove(const void* key) {
    std::shared_ptr<const List> current = m_List.load();
    for (;;) {
        auto found = std::find_if(current->rbegin(), current->rend(), [key](const Entry& e) { return e.key == key; });
        if (found == current->rend()) return;
        auto next = std::make_shared<List>(*current);
        // Turns the reverse position into an index. With keys A, B, A and A to be removed, found
        // is at the reverse start, the distance to the end is 3, and index 2, the last A, is
        // erased.
        next->erase(next->begin() + (std::distance(found, current->rend()) - 1));
        if (m_List.compare_exchange_weak(current, std::shared_ptr<const List>(std::move(next)))) return;
    }
}

bool DebugEvent::Raise(const std::string& msg) const {
    std::shared_ptr<const List> list = m_List.load();
    if (list->empty()) return false;
    for (const Entry& e : *list)
        if (e.handler) e.handler(msg);
    // True means the list had entries, even if the functions in them were empty.
    return true;
}

int DebugEvent::Count() const { return static_cast<int>(m_List.load()->size()); }

}  // namespace game
