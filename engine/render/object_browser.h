#pragma once
// The object browser (F1 in the window): the scene's object tree and, for the selected object,
// its position, rotation and scale and the value of each field its components list in Describe
// (the fields scene files set). It only shows; nothing is edited here.

#include "engine/core/world.h"

namespace engine {

class ObjectBrowser {
public:
    bool Open = false;

    /// Draws the object browser window when Open; call inside an ImGui frame.
    void Draw(World& world);
    void Select(Object* object) { m_Selected = object; }

private:
    void Tree(Object* object);
    void Details(Object& object);

    Handle<Object> m_Selected;
};

}  // namespace engine
