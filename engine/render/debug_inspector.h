#pragma once
// The debug inspector (F1 in the window): the scene's object tree and, for the selected object,
// its placement and every component's editor fields, read through each component's Describe
// visitor, as content loading and cloning read them. Read-only.

#include "engine/core/world.h"

namespace engine {

class DebugInspector {
public:
    bool Open = false;

    /// Draws the inspector window when Open; call inside an ImGui frame.
    void Draw(World& world);
    Object* Selected() const { return m_Selected.Get(); }
    void Select(Object* object) { m_Selected = object; }

private:
    void Tree(Object* object);
    void Details(Object& object);

    Handle<Object> m_Selected;
};

}  // namespace engine
