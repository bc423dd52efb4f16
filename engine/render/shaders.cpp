/*
 * Holds the GLSL text for four kinds of drawing: sky, meshes, lines and sprites. The fragment
 * stages call the sky and fog functions and read the camera, sun and exposure uniforms without
 * declaring them, so kCommon has to stand before each of them. The instanced and the merged mesh
 * vertex stages write the same set of outputs, which lets one mesh fragment stage shade both.
 * Colours are worked out in linear steps of lighting, then fog, and multiplied by the exposure
 * last.
 */
#include "engine/render/shaders.h"

namespace engine::shaders {

const char* const kCommon = R"GLSL(
precision highp float;
precision highp int;

uniform vec3 uCameraPos;
uniform vec3 uSunDir;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uSkyZenith;
uniform vec3 uSkyHorizon;
uniform vec3 uGroundHorizon;
uniform vec3 uFog;        // density per metre, start distance, full depth (the draw distance)
uniform float uExposure;

vec3 skyColor(vec3 dir, float sunDisc) {
    float y = dir.y;
    vec3 c = y >= 0.0 ? mix(uSkyHorizon, uSkyZenith, pow(min(y, 1.0), 0.6))
                      : mix(uSkyHorizon, uGroundHorizon, min(1.0, -y * 5.0));
    float s = max(dot(dir, uSunDir), 0.0);
    // Haze around the sun, then the disc itself.
    c += uSunColor * (pow(s, 6.0) * 0.16 + pow(s, 90.0) * 0.3);
    c += uSunColor * smoothstep(0.99955, 0.99975, s) * 1.5 * sunDisc;
    return c;
}

float fogAmount(vec3 worldPos) {
    float distance = length(worldPos - uCameraPos);
    float f = max(distance - uFog.y, 0.0) * uFog.x;
    // Whole at the full depth, where drawing stops, so nothing pops at the edge.
    float haze = (1.0 - exp(-f * f * 0.6 - f * 0.4)) * (1.0 / 0.995);
    return clamp(max(haze, smoothstep(uFog.z * 0.7, uFog.z, distance)), 0.0, 1.0);
}

vec3 applyFog(vec3 color, vec3 worldPos) {
    vec3 toPoint = worldPos - uCameraPos;
    vec3 fogColor = skyColor(toPoint / max(length(toPoint), 1e-4), 0.0);
    return mix(color, fogColor, fogAmount(worldPos));
}

float hash2(vec2 p) {
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

// 1 inside [lo, hi] of every unit cell of x, smoothed over one pixel; the cell's average when
// cells get smaller than a few pixels so distant patterns do not shimmer.
float bandMask(float x, float lo, float hi) {
    float fw = fwidth(x);
    float f = fract(x);
    float m = smoothstep(lo - fw, lo + fw, f) - smoothstep(hi - fw, hi + fw, f);
    return mix(m, hi - lo, smoothstep(0.15, 0.45, fw));
}

// 1 on thin lines at the integers of x, width w (in cells).
float lineMask(float x, float w) {
    float fw = fwidth(x);
    float d = abs(fract(x + 0.5) - 0.5);
    float m = 1.0 - smoothstep(w, w + fw * 1.5, d);
    return mix(m, w * 2.0, smoothstep(0.15, 0.45, fw));
}
)GLSL";

// Needs no vertex buffer, only a draw of three vertices: the ids give (-1,-1), (3,-1) and (-1,3),
// one triangle that covers the whole -1..1 screen square without a diagonal seam. z equal to w
// puts the depth at exactly 1, so over a depth buffer cleared to 1 the depth test must let equal
// values pass.
const char* const kSkyVertex = R"GLSL(
out vec2 vNdc;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vNdc = p;
    // On the far plane: drawn after the opaque shapes, it shades only the pixels they left empty.
    gl_Position = vec4(p, 1.0, 1.0);
}
)GLSL";

// Rebuilds the view ray of each pixel from the screen position. With a horizontal half angle of 45
// degrees the tangent is 1, so at the right edge, where vNdc.x is 1, the ray is forward plus one
// whole right vector. The sum is longer than 1 away from the middle, hence the normalize before
// skyColor. This is the one caller that passes 1 for sunDisc, so the disc shows here and not in
// fog or reflections.
const char* const kSkyFragment = R"GLSL(
uniform vec3 uViewForward;
uniform vec3 uViewRight;   // scaled by tan of the horizontal half angle
uniform vec3 uViewUp;      // scaled by tan of the vertical half angle
in vec2 vNdc;
out vec4 oColor;
void main() {
    vec3 dir = normalize(uViewForward + uViewRight * vNdc.x + uViewUp * vNdc.y);
    oColor = vec4(skyColor(dir, 1.0) * uExposure, 1.0);
}
)GLSL";

// Places one instance from three matrix rows whose w parts hold the translation. A capsule's
// halves are pushed apart along y by iParams.x before the matrix applies, so that stretch is in
// unscaled mesh units. The normal is divided by the squared scale and then multiplied by the
// scaled rotation: at scale 2 it gets 1/4 times 2, the 1/2 that an inverse transpose gives. This
// holds only while the matrix columns are perpendicular. vLocal is in metres, so patterns keep
// their size on shapes of any scale.
const char* const kMeshVertex = R"GLSL(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in float aSide;
layout(location = 3) in vec4 iRow0;
layout(location = 4) in vec4 iRow1;
layout(location = 5) in vec4 iRow2;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iParams;
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
flat out vec4 vColor;
flat out vec4 vParams;
flat out vec3 vScale;
flat out vec3 vOrigin;
void main() {
    vec3 local = aPosition + vec3(0.0, aSide * iParams.x, 0.0);
    vec4 p = vec4(local, 1.0);
    vec3 world = vec3(dot(iRow0, p), dot(iRow1, p), dot(iRow2, p));
    vec3 c0 = vec3(iRow0.x, iRow1.x, iRow2.x);
    vec3 c1 = vec3(iRow0.y, iRow1.y, iRow2.y);
    vec3 c2 = vec3(iRow0.z, iRow1.z, iRow2.z);
    vec3 scale = vec3(length(c0), length(c1), length(c2));
    // Inverse transpose of rotation * scale, without a matrix inverse.
    vec3 n = aNormal / max(scale * scale, vec3(1e-10));
    vNormal = vec3(dot(iRow0.xyz, n), dot(iRow1.xyz, n), dot(iRow2.xyz, n));
    vWorld = world;
    vLocal = local * scale;
    vLocalNormal = aNormal;
    vColor = iColor;
    vParams = iParams;
    vScale = scale;
    vOrigin = vec3(iRow0.w, iRow1.w, iRow2.w);
    gl_Position = uViewProjection * vec4(world, 1.0);
}
)GLSL";

// Feeds kMeshFragment the same values as kMeshVertex, from data StaticGeometry::Append packed; the
// byte order here and there must change together. aPacked has to be bound as an integer attribute,
// or the bits arrive converted to floats. A signed byte of 129 becomes -127 / 127 = -1, and a
// signed short of 65535 becomes -1. Alpha is fixed at 1 because StaticGeometry::Add refuses shapes
// that are seen through, and the stretch is 0 because the positions already contain it.
const char* const kStaticVertex = R"GLSL(
layout(location = 0) in vec4 aPosition;  // world, size along x
layout(location = 1) in vec4 aNormal;    // world, size along y
layout(location = 2) in vec4 aLocal;     // own axes in metres, size along z
layout(location = 3) in uvec4 aPacked;   // colour and emission, mesh normal and pattern, centre, gloss
uniform mat4 uViewProjection;
out vec3 vWorld;
out vec3 vNormal;
out vec3 vLocal;
out vec3 vLocalNormal;
flat out vec4 vColor;
flat out vec4 vParams;
flat out vec3 vScale;
flat out vec3 vOrigin;
float byteAt(uint word, int at) { return float((word >> uint(at * 8)) & 255u); }
float signedByteAt(uint word, int at) {
    float b = byteAt(word, at);
    return max((b >= 128.0 ? b - 256.0 : b) / 127.0, -1.0);
}
float signedShort(uint bits) { return bits >= 32768u ? float(bits) - 65536.0 : float(bits); }
void main() {
    vWorld = aPosition.xyz;
    vNormal = aNormal.xyz;
    vLocal = aLocal.xyz;
    vLocalNormal = vec3(signedByteAt(aPacked.y, 0), signedByteAt(aPacked.y, 1), signedByteAt(aPacked.y, 2));
    vColor = vec4(byteAt(aPacked.x, 0), byteAt(aPacked.x, 1), byteAt(aPacked.x, 2), 255.0) / 255.0;
    vParams = vec4(0.0, byteAt(aPacked.y, 3), byteAt(aPacked.x, 3) / 255.0, byteAt(aPacked.w, 0) / 255.0);
    vScale = vec3(aPosition.w, aNormal.w, aLocal.w);
    vOrigin = vec3(signedShort(aPacked.z & 65535u), 0.0, signedShort(aPacked.z >> 16u));
    gl_Position = uViewProjection * vec4(aPosition.xyz, 1.0);
}
)GLSL";

// The pattern numbers must equal the SurfacePattern values the C++ side writes; a number with no
// branch is shaded plain. Shadows leave early, with black and a fading alpha. A facade 20 m wide
// gets floor(20 / 3.2) = 6 bays, and a point 8 m up lies in storey floor(8 / 3.4) = 2. Each
// window's seed picks blinds from 0.78 to 0.92 and a lamp above that. The seed uses whole metres
// of vOrigin, the precision merged vertices carry, so both vertex stages can light the same rooms.
// Emission blends lit colour towards the bare base colour, before fog.
const char* const kMeshFragment = R"GLSL(
in vec3 vWorld;
in vec3 vNormal;
in vec3 vLocal;
in vec3 vLocalNormal;
flat in vec4 vColor;
flat in vec4 vParams;
flat in vec3 vScale;
flat in vec3 vOrigin;
out vec4 oColor;

const int kWindows = 1;
const int kTiles = 2;
const int kRoad = 3;
const int kWeb = 4;
const int kGlass = 5;
const int kShadow = 6;

void main() {
    int pattern = int(vParams.y + 0.5);
    if (pattern == kShadow) {
        vec2 q = vLocal.xz / max(vScale.xz * 0.5, vec2(1e-4));
        float a = vColor.a * (1.0 - smoothstep(0.25, 1.0, length(q)));
        a *= 1.0 - fogAmount(vWorld);
        oColor = vec4(0.0, 0.0, 0.0, a);
        return;
    }

    vec3 n = normalize(vNormal);
    vec3 toEye = uCameraPos - vWorld;
    vec3 v = toEye / max(length(toEye), 1e-4);
    vec3 base = vColor.rgb;
    float emission = vParams.z;
    float gloss = vParams.w;
    float occlusion = 1.0;

    if (pattern == kWindows) {
        if (abs(vLocalNormal.y) < 0.5) {
            bool facesX = abs(vLocalNormal.x) > 0.5;
            float halfWidth = 0.5 * (facesX ? vScale.z : vScale.x);
            float u = (facesX ? vLocal.z : vLocal.x) + halfWidth;
            float h = vLocal.y + 0.5 * vScale.y;
            float bays = max(1.0, floor(halfWidth * 2.0 / 3.2));
            float cu = u / (halfWidth * 2.0) * bays;
            float cv = h / 3.4;
            float storey = floor(cv);
            float win;
            if (storey < 1.0) {
                // Shop fronts: wide glass with a dark plinth.
                win = bandMask(cu, 0.08, 0.92) * step(0.14, cv) * step(cv, 0.78);
            } else {
                win = bandMask(cu, 0.2, 0.8) * bandMask(cv, 0.3, 0.84);
            }
            // No window in a parapet less than a storey tall.
            win *= step(h + 1.6, vScale.y);
            // Interpolated normals wobble in the last bit, so the face id is rounded before hashing.
            vec2 face = floor(vLocalNormal.xz + 0.5);
            float seed = hash2(vec2(floor(cu), storey) + floor(vOrigin.xz) * 0.37 + face * 11.0);
            vec3 refl = skyColor(reflect(-v, n), 0.0);
            vec3 glass = mix(vec3(0.1, 0.13, 0.19), refl, 0.3 + 0.35 * fract(seed * 7.0));
            // Some rooms have their blinds down, a few their lights on.
            float blinds = step(0.78, seed) * step(seed, 0.92);
            float lamp = step(0.92, seed);
            glass = mix(glass, base * 0.55 + vec3(0.3, 0.27, 0.22), blinds);
            glass = mix(glass, vec3(1.0, 0.84, 0.55), lamp * 0.8);
            // Floor ledges give the facade some relief.
            float ledge = bandMask(cv, 0.0, 0.06) * step(1.0, storey);
            base *= 1.0 - 0.2 * ledge;
            base = mix(base, glass, win);
            emission = max(emission, win * lamp * 0.5);
            gloss = max(gloss, win * 0.5);
        } else if (vLocalNormal.y > 0.5) {
            base *= 0.72;
            vec2 e = vScale.xz * 0.5 - abs(vLocal.xz);
            base *= 1.0 - 0.25 * (1.0 - smoothstep(0.3, 0.5, min(e.x, e.y)));
        }
        // Facades darken towards the street where little sky reaches.
        occlusion = mix(0.72, 1.0, smoothstep(0.0, 4.0, vWorld.y));
    } else if (pattern == kTiles) {
        vec2 c = vLocal.xz / 1.25;
        float grout = max(lineMask(c.x, 0.025), lineMask(c.y, 0.025));
        float slab = hash2(floor(c) + floor(vOrigin.xz));
        base *= (0.94 + 0.1 * slab) * (1.0 - 0.22 * grout);
    } else if (pattern == kRoad) {
        if (vLocalNormal.y > 0.5) {
            float u = vLocal.x;
            float halfWidth = vScale.x * 0.5;
            float fu = fwidth(u);
            float centre = 1.0 - smoothstep(0.07, 0.07 + fu * 1.5, abs(u));
            centre *= bandMask(vLocal.z / 6.0, 0.0, 0.5);
            float edgeDist = abs(abs(u) - (halfWidth - 0.45));
            float edge = 1.0 - smoothstep(0.06, 0.06 + fu * 1.5, edgeDist);
            float grain = hash2(floor(vWorld.xz * 9.0));
            base *= 0.96 + 0.07 * grain * (1.0 - smoothstep(0.02, 0.1, fu));
            base = mix(base, vec3(0.92, 0.8, 0.35), centre * 0.9);
            base = mix(base, vec3(0.9, 0.9, 0.88), edge * 0.85);
        }
    } else if (pattern == kWeb) {
        float around = atan(vLocal.x, vLocal.z) / 6.2831853 * 12.0;
        float rings = vLocal.y / 0.075;
        float web = max(lineMask(around, 0.06), lineMask(rings, 0.06));
        base = mix(base, base * 0.22, web * 0.85);
    } else if (pattern == kGlass) {
        float facing = max(dot(n, v), 0.0);
        float fres = 0.25 + 0.65 * pow(1.0 - facing, 3.0);
        base = mix(base, skyColor(reflect(-v, n), 0.0), fres);
        gloss = max(gloss, 0.8);
        emission = max(emission, fres * 0.6);
    }

    float ndl = max(dot(n, uSunDir), 0.0);
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, 0.5 + 0.5 * n.y);
    vec3 color = base * (ambient * occlusion + uSunColor * ndl);
    if (gloss > 0.0) {
        vec3 hv = normalize(uSunDir + v);
        float specular = pow(max(dot(n, hv), 0.0), mix(12.0, 90.0, gloss));
        color += uSunColor * specular * gloss * 0.6 * step(0.0, dot(n, uSunDir));
    }
    // A faint rim keeps figures readable against dark facades.
    color += base * 0.12 * pow(1.0 - max(dot(n, v), 0.0), 3.0);
    color = mix(color, base * 1.15, clamp(emission, 0.0, 1.0));
    color = applyFog(color, vWorld);
    oColor = vec4(color * uExposure, vColor.a);
}
)GLSL";

// Spreads a flat strip along the segment from A to B, sideways to both the segment and the
// direction to the camera, so it shows its full width. When the line points straight at the
// camera, or A equals B, that cross product vanishes and world up stands in for it. The width
// never falls below 1.5 pixels: at 100 m with 0.001 metres per pixel, a 0.02 m strand is drawn
// 0.15 m wide. Half the width goes to each side.
const char* const kLineVertex = R"GLSL(
layout(location = 0) in vec2 aCorner;   // x along 0..1, y across -1..1
layout(location = 1) in vec4 iA;        // end A, width
layout(location = 2) in vec4 iB;        // end B, emission
layout(location = 3) in vec4 iColor;
uniform mat4 uViewProjection;
uniform vec3 uCameraPos;
uniform float uMetresPerPixel;          // at one metre from the camera
out vec3 vWorld;
out float vAcross;
flat out vec4 vColor;
flat out float vEmission;
void main() {
    vec3 p = mix(iA.xyz, iB.xyz, aCorner.x);
    vec3 toCam = uCameraPos - p;
    vec3 side = cross(iB.xyz - iA.xyz, toCam);
    float len = length(side);
    side = len > 1e-6 ? side / len : vec3(0.0, 1.0, 0.0);
    float width = max(iA.w, length(toCam) * uMetresPerPixel * 1.5);
    vWorld = p + side * (aCorner.y * width * 0.5);
    vAcross = aCorner.y;
    vColor = iColor;
    vEmission = iB.w;
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)GLSL";

// The strip has no normal, so roundness stands in for one: it is 1 in the middle, 0.8 at vAcross
// 0.6 and 0 at the edge, where the lit colour keeps 55% of its strength. An emission of 1 drops
// the sun and ambient light altogether. Unlike the sprite stage, this one does not multiply the
// colour by alpha, so the two outputs need different blending.
const char* const kLineFragment = R"GLSL(
in vec3 vWorld;
in float vAcross;
flat in vec4 vColor;
flat in float vEmission;
out vec4 oColor;
void main() {
    // Shaded as a round strand: bright along the middle, darker at the edges.
    float roundness = sqrt(max(1.0 - vAcross * vAcross, 0.0));
    vec3 lit = vColor.rgb * (0.55 * (uSkyAmbient + uGroundAmbient) + uSunColor * 0.45) * (0.55 + 0.45 * roundness);
    vec3 color = mix(lit, vColor.rgb * (0.8 + 0.4 * roundness), clamp(vEmission, 0.0, 1.0));
    oColor = vec4(applyFog(color, vWorld) * uExposure, vColor.a);
}
)GLSL";

// Builds a quad facing the camera from two unit view vectors, which must be without the field of
// view scaling that kSkyFragment's have. iCenter.w is the full width, so size 2 reaches 1 m each
// way from the centre. Only the placed corner is turned by the spin, a quarter turn taking (1,0)
// to (0,1); vCorner stays unturned for the fragment stage to measure its distance from the centre.
const char* const kSpriteVertex = R"GLSL(
layout(location = 0) in vec2 aCorner;   // -1..1
layout(location = 1) in vec4 iCenter;   // centre, size
layout(location = 2) in vec4 iColor;
layout(location = 3) in vec4 iParams;   // spin [rad], kind
uniform mat4 uViewProjection;
uniform vec3 uViewRightUnit;
uniform vec3 uViewUpUnit;
out vec2 vCorner;
out vec3 vWorld;
flat out vec4 vColor;
flat out float vKind;
void main() {
    float c = cos(iParams.x);
    float s = sin(iParams.x);
    vec2 r = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y);
    vWorld = iCenter.xyz + (uViewRightUnit * r.x + uViewUpUnit * r.y) * (iCenter.w * 0.5);
    vCorner = aCorner;
    vColor = iColor;
    vKind = iParams.y;
    gl_Position = uViewProjection * vec4(vWorld, 1.0);
}
)GLSL";

// Meant for premultiplied blending, source plus target times one minus source alpha. Kind 1 writes
// alpha 0, which makes it purely additive, and it fades by 1 - fog because mixing in the fog
// colour would add light. Kind 0 covers what is behind it, so it takes on the fog colour first and
// is then multiplied by its alpha. Halfway out, a glow has core 0.5 and a quarter of its alpha.
// The quad's corners beyond radius 1 are discarded.
const char* const kSpriteFragment = R"GLSL(
in vec2 vCorner;
in vec3 vWorld;
flat in vec4 vColor;
flat in float vKind;
out vec4 oColor;
void main() {
    float d = length(vCorner);
    if (d > 1.0) discard;
    float fog = fogAmount(vWorld);
    if (vKind > 0.5) {
        // Glow: additive, with a hot white core. Output is premultiplied.
        float core = 1.0 - d;
        float a = vColor.a * core * core;
        vec3 c = mix(vColor.rgb, vec3(1.0, 0.97, 0.9), pow(core, 4.0) * 0.8);
        oColor = vec4(c * a * (1.0 - fog) * uExposure, 0.0);
    } else {
        float a = vColor.a * (1.0 - smoothstep(0.15, 1.0, d));
        vec3 lit = vColor.rgb * (0.6 * uSkyAmbient + 0.55 * uSunColor);
        lit = applyFog(lit, vWorld) * uExposure;
        oColor = vec4(lit * a, a);
    }
}
)GLSL";

}  // namespace engine::shaders
