#pragma once
// GLSL sources of the renderer (private to engine/render). They are written in the common
// subset of "#version 330 core" and "#version 300 es"; the version line is prepended at run time.

namespace engine::shaders {

/// Precision statements and the sky, light and fog functions every fragment shader shares.
extern const char* const kCommon;

extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kMeshVertex;
/// The merged static shapes: their vertices are already placed, so this stage only passes them on.
extern const char* const kStaticVertex;
extern const char* const kMeshFragment;
extern const char* const kLineVertex;
extern const char* const kLineFragment;
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;

}  // namespace engine::shaders
