#pragma once
// The GL entry points (private to engine/render). GLVND's libOpenGL exports every core
// function and dispatches to whichever context is current, desktop or ES, so no loader is needed.
// Only the OpenGL ES 3.0 subset is called.

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
