/*
 * Copies the engine's draw lists, uploads the meshes and textures they use, and draws pictures of
 * the world with OpenGL. Capture fills the pending one of three frames, EndTick rotates their
 * roles, and Draw blends poses between the previous and the newest frame. Items refer to uploads
 * by slot number, and the slots are shared by the three frames and freed after lying idle. Draw
 * renders the sun's shadow map first, then for each view the solid meshes, sky, see-through
 * meshes, lines and particles, and finally copies an offscreen picture to the window. Init,
 * Capture, Draw and Shutdown need the OpenGL context current, with Init first.
 */
#include "app/window/WorldRenderer.h"

// Has to stand before the GL headers: glext.h declares the newer entry points, such as
// glCreateShader, as callable functions only when this is defined.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "app/window/BodyInterpolation.h"
#include "app/window/DrawPlan.h"
#include "app/window/Interpolation.h"
#include "app/window/ShadowFit.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"

namespace app::window {
using engine::Color;
using engine::Matrix4x4;
using engine::Vector3;

namespace {

// Uploads nobody drew for this many ticks are given back to the driver.
constexpr int64_t kEvictAfterTicks = 120;
// The mesh fragment shader declares its light arrays with a literal 4, so both numbers must change
// together. With a higher value only here, uPointCount could run the shader's loop past the end of
// its arrays.
constexpr int kMaxPointLights = 4;
// Two to the power of three feature bits: 1 textured, 2 point lights, 4 sun shadows. Variants 4 to
// 7 are therefore the ones with shadow uniforms, and Draw relies on that when it loops from 4. A
// fourth feature bit would need 16 here.
constexpr int kMeshVariants = 8;
// Metres beyond the shadow box towards the sun whose casters still throw shadows into it.
constexpr float kShadowCasterReach = 120.0f;

// Texels a side of the sun's shadow map: none at the lowest level or with shadows off, a coarser
// map at the middle level.
int ShadowMapSize(const engine::QualitySettings::State& q) {
    // A size of 0 makes Draw skip the shadow pass and pick mesh programs without shadow code. The
    // distance must be positive because it also serves as the end of the shadow fade.
    if (q.shadows == engine::ShadowQuality::Disable || q.level <= 0 || q.shadowDistance <= 0) return 0;
    // Level 1 gets 1024 texels a side and level 2 or higher gets 2048, which is four times the
    // pixels to fill.
    return q.level == 1 ? 1024 : 2048;
}

// Share of the sky's colour that reaches surfaces as ambient light in skybox ambient mode.
constexpr float kSkyAmbient = 0.5f;

// The mesh shader comes in variants (textured or not, with point lights or not), so the software
// rasteriser never pays per pixel for what a batch does not use. The sun and the ambient light are
// worked out per vertex: exact for the flat faces the city is made of, and close on round ones.
const char* kMeshVertexShader = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
layout(location = 8) in vec4 iColor;
layout(location = 9) in vec4 iUvTransform;
layout(location = 10) in vec4 iEmission;
uniform mat4 uViewProjection;
uniform int uLit;
uniform vec3 uLightDirection;  // the way the sun's light travels
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientEquator;
uniform vec3 uAmbientGround;
#ifdef SHADOWS
uniform mat4 uShadowMatrix;        // world -> shadow map (xy texture, z depth, all 0..1)
uniform float uShadowNormalOffset;  // metres along the normal, against self-shadowing
out vec3 vShadow;
#endif
out vec3 vWorld;
out vec3 vLight;
out vec3 vSun;
out vec4 vColor;
out vec3 vEmission;
#ifdef TEXTURED
out vec2 vUv;
#endif
#ifdef POINT_LIGHTS
out vec3 vNormal;
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vWorld = world.xyz;
    vec3 n = normalize(transpose(inverse(mat3(model))) * aNormal);
    if (uLit != 0) {
        vec3 ambient = n.y >= 0.0 ? mix(uAmbientEquator, uAmbientSky, n.y) : mix(uAmbientEquator, uAmbientGround, -n.y);
        vLight = ambient;
        vSun = uLightColor * max(dot(n, -uLightDirection), 0.0);
    } else {
        vLight = vec3(1.0);
        vSun = vec3(0.0);
    }
#ifdef SHADOWS
    vShadow = (uShadowMatrix * vec4(world.xyz + n * uShadowNormalOffset, 1.0)).xyz;
#endif
#ifdef TEXTURED
    vUv = aUv * iUvTransform.xy + iUvTransform.zw;
#endif
#ifdef POINT_LIGHTS
    vNormal = n;
#endif
    vColor = aColor * iColor;
    vEmission = iEmission.rgb;
    gl_Position = uViewProjection * world;
}
)";

// Has no version line of its own, because Init puts one in front together with the defines. Inputs
// inside an #ifdef must stay in step with the vertex shader's outputs under the same define, or
// the variant fails to link. Point lights fade with the square of the remaining share of their
// range: at 5 metres of a 10 metre range, fall is 0.5 and the light counts 0.25.
const char* kMeshFragmentShader = R"(
in vec3 vWorld;
in vec3 vLight;
in vec3 vSun;
in vec4 vColor;
in vec3 vEmission;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
#ifdef POINT_LIGHTS
in vec3 vNormal;
uniform int uLit;
uniform int uPointCount;
uniform vec4 uPointPosition[4];   // xyz, range
uniform vec4 uPointColor[4];      // rgb x intensity, cos(half spot angle) or -2 for a point light
uniform vec3 uPointDirection[4];
#endif
uniform vec3 uEye;
uniform int uFogMode;             // 0 none, 1 linear, 2 exponential, 3 exponential squared
uniform vec3 uFogColor;
uniform vec3 uFogParams;          // density, start, end (linear: 1 / (end - start) in x)
out vec4 outColor;
#ifdef SHADOWS
in vec3 vShadow;
uniform sampler2DShadow uShadowMap;
uniform int uReceive;
uniform vec4 uShadowParams;  // texel size, soft (1) or hard (0), fade start, fade end (metres from the eye)

// How much of the sun reaches this pixel. Soft shadows average four comparisons half a texel
// around the pixel (each one filtered further where the driver filters comparisons), hard ones
// take one.
float SunVisibility() {
    if (uReceive == 0 || vShadow.x <= 0.0 || vShadow.x >= 1.0 || vShadow.y <= 0.0 || vShadow.y >= 1.0 ||
        vShadow.z >= 1.0)
        return 1.0;
    float fade = clamp((distance(uEye, vWorld) - uShadowParams.z) / max(uShadowParams.w - uShadowParams.z, 0.001), 0.0, 1.0);
    if (fade >= 1.0) return 1.0;
    float v;
    if (uShadowParams.y > 0.5) {
        float o = uShadowParams.x * 0.5;
        v = 0.25 * (texture(uShadowMap, vShadow + vec3(-o, -o, 0.0)) + texture(uShadowMap, vShadow + vec3(o, -o, 0.0)) +
                    texture(uShadowMap, vShadow + vec3(-o, o, 0.0)) + texture(uShadowMap, vShadow + vec3(o, o, 0.0)));
    } else {
        v = texture(uShadowMap, vShadow);
    }
    return mix(v, 1.0, fade);
}
#endif

void main() {
#ifdef TEXTURED
    vec4 base = texture(uTexture, vUv) * vColor;
#else
    vec4 base = vColor;
#endif
    vec3 light = vLight;
    // Faces turned from the sun skip the shadow map: they get no sun either way.
    if (vSun.r + vSun.g + vSun.b > 0.002) {
#ifdef SHADOWS
        light += vSun * SunVisibility();
#else
        light += vSun;
#endif
    }
#ifdef POINT_LIGHTS
    if (uLit != 0) {
        vec3 n = normalize(vNormal);
        for (int i = 0; i < uPointCount; ++i) {
            vec3 toLight = uPointPosition[i].xyz - vWorld;
            float dist = length(toLight);
            float range = max(uPointPosition[i].w, 0.001);
            if (dist >= range) continue;
            vec3 l = toLight / max(dist, 0.0001);
            float fall = 1.0 - dist / range;
            float cone = 1.0;
            if (uPointColor[i].w > -1.5) cone = smoothstep(uPointColor[i].w, mix(uPointColor[i].w, 1.0, 0.2), dot(-l, uPointDirection[i]));
            light += uPointColor[i].rgb * max(dot(n, l), 0.0) * fall * fall * cone;
        }
    }
#endif
    // Lamps and lit windows add their own light; the fog still swallows them far away.
    vec3 color = base.rgb * light + vEmission;
    if (uFogMode != 0) {
        float d = distance(uEye, vWorld);
        float f;
        if (uFogMode == 1) {
            f = clamp((uFogParams.z - d) * uFogParams.x, 0.0, 1.0);
        } else if (uFogMode == 2) {
            f = exp(-uFogParams.x * d);
        } else {
            float k = uFogParams.x * d;
            f = exp(-k * k);
        }
        color = mix(uFogColor, color, f);
    }
    outColor = vec4(color, base.a);
}
)";

// Lines and billboards: world positions with a colour, optionally a round soft spot.
const char* kFlatVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
    vUv = aUv;
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// With uRound set, texture coordinates 0..1 become -1..1 and r is the distance from the centre of
// the quad. The spot is solid up to r = 0.55 and gone at 1.0, so the quad's corners, at r = 1.41,
// are discarded. With uRound at 0, as for lines, the vertex colour passes through unchanged.
const char* kFlatFragmentShader = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
uniform int uRound;
out vec4 outColor;
void main() {
    float a = 1.0;
    if (uRound != 0) {
        float r = length(vUv * 2.0 - 1.0);
        a = 1.0 - smoothstep(0.55, 1.0, r);
        if (a <= 0.0) discard;
    }
    outColor = vec4(vColor.rgb, vColor.a * a);
}
)";

// The shadow pass: depth only, seen from the sun.
const char* kShadowVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uLightViewProjection;
void main() {
    gl_Position = uLightViewProjection * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0));
}
)";

// Nothing to compute: the depth is written by the fixed pipeline, and the shadow framebuffer has
// no colour buffer to fill.
const char* kShadowFragmentShader = R"(#version 330 core
void main() {}
)";

// One oversized triangle covers the whole viewport, its corners taken from gl_VertexID, so no
// vertex buffer is needed. Depth 0.9999 in clip space ends up as 0.99995 in the depth buffer, just
// in front of the cleared value 1, so the sky passes the depth test where nothing solid was drawn.
const char* kSkyVertexShader = R"(#version 330 core
const vec2 kCorners[3] = vec2[3](vec2(-1.0, -1.0), vec2(3.0, -1.0), vec2(-1.0, 3.0));
out vec2 vNdc;
void main() {
    vNdc = kCorners[gl_VertexID];
    gl_Position = vec4(vNdc, 0.9999, 1.0);
}
)";

// Each pixel is carried back to the far plane in world space, and the line from the eye to that
// point gives the viewing direction. Below the horizon the ground colour is reached in full at
// dir.y = -1/6, because of the factor 6. The sun's disc is full within about 1.6 degrees of its
// centre and gone at about 2.3. A zero uSunColor removes both the disc and the glow.
const char* kSkyFragmentShader = R"(#version 330 core
in vec2 vNdc;
uniform mat4 uInverseViewProjection;
uniform vec3 uEye;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uSunDirection;  // towards the sun
uniform vec3 uSunColor;      // zero: no sun in the sky
uniform float uSunGlow;      // strength of the haze around the disc
out vec4 outColor;
void main() {
    vec4 far = uInverseViewProjection * vec4(vNdc, 1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - uEye);
    vec3 c = dir.y >= 0.0 ? mix(uHorizon, uZenith, pow(dir.y, 0.6)) : mix(uHorizon, uGround, min(-dir.y * 6.0, 1.0));
    float toSun = max(dot(dir, uSunDirection), 0.0);
    float disc = smoothstep(0.9992, 0.9996, toSun);
    float glow = uSunGlow * (pow(toSun, 24.0) * 0.35 + pow(toSun, 400.0) * 0.6);
    c = mix(c, vec3(1.0, 0.98, 0.9), disc * min(dot(uSunColor, vec3(0.4)), 1.0)) + uSunColor * glow;
    outColor = vec4(c, 1.0);
}
)";

// Returns 0 with the driver's log in error when compiling fails, and then leaves no shader object
// behind. On success the caller owns the shader and has to delete it.
GLuint CompileShader(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string("shader compile failed: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Builds a program from two sources, or returns 0 with the reason in error. Each way out deletes
// what was made up to that point, so a failure leaks nothing and the caller owns only a program
// that linked.
GLuint LinkProgram(const char* vs, const char* fs, std::string& error) {
    GLuint v = CompileShader(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Deleting an attached shader only marks it. It goes away with the program, so nobody has to
    // remember the two shader names after this.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048];
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link failed: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Engine matrices are row-major for column vectors; OpenGL wants columns one after the other.
void ToColumns(const Matrix4x4& m, float* out) {
    // The element in row r and column c lands at c * 4 + r. A translation along x, m[0][3],
    // therefore goes to out[12], where OpenGL expects it. Matrices converted here are uploaded
    // with the transpose flag off.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) out[c * 4 + r] = m.m[r][c];
}

// One vertex as it lies in a mesh's vertex buffer, 36 bytes. Upload describes these fields to
// OpenGL as attributes 0 to 3, so a change here needs the matching pointer there. The colour bytes
// are normalised on the way in: 255 reads as 1.0 in the shader.
struct MeshVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint8_t color[4];
};

// What differs between copies of a mesh drawn in one call, read as attributes 4 to 10. The model
// matrix is stored by columns and takes four of them. At 28 floats an instance is 112 bytes, so
// instance 2 starts at byte 224. The shadow pass shares this layout but its shader reads only the
// matrix.
struct Instance {
    float model[16];
    float color[4];
    float uvTransform[4];
    float emission[4];
};

// A corner of a line ribbon or particle, already in world space because Draw builds the quads on
// the CPU for each view. The attribute pointers for it are set once, in Init.
struct FlatVertex {
    float position[3];
    float uv[2];
    float color[4];
};

}  // namespace

namespace {
// Finds an id by binary search, so the vector must be sorted, which Capture does before it
// finishes. Pairs compare by id first and index second; searching with the smallest possible index
// lands on the first entry for that id. In {(3,0), (7,1), (7,4)} looking up 7 gives 1, and looking
// up 5 gives -1.
int Lookup(const std::vector<std::pair<int32_t, int>>& index, int32_t id) {
    auto it = std::lower_bound(index.begin(), index.end(), std::make_pair(id, INT32_MIN));
    return it != index.end() && it->first == id ? it->second : -1;
}

// A light picked for this picture, ready for the shader: the direction is normalised and the
// colour already multiplied by the intensity. cosHalf is the cosine of half the spot angle, or -2
// for a light without a cone.
struct PointLight {
    Vector3 position, direction;
    float range, cosHalf;
    Color color;
};
}  // namespace

// Holds the OpenGL objects, the three frames and the scratch vectors. The slot vectors only grow
// until Shutdown, and an evicted entry is reset in place, so a slot number kept in a frame goes on
// meaning the same entry even when a vector reallocates. Pointers or references into these vectors
// do not have that property.
struct WorldRenderer::Impl {
    // One uploaded mesh. The version, both counts and the data address together tell whether the
    // engine's mesh has changed since the upload. An entry with a null key and no vertex array is
    // free for the next new mesh.
    struct GpuMesh {
        const engine::Mesh* key = nullptr;
        uint64_t version = 0;
        int vertexCount = 0;
        size_t indexCount = 0;
        const void* data = nullptr;  // the vertex buffer's address: a new mesh at an old address differs here
        GLuint vao = 0, vbo = 0, ibo = 0;
        int64_t lastUsed = 0;
        // False while the uploaded index list is empty; MeshSlotFor then answers -1 and the item
        // is not drawn.
        bool drawable = false;
    };
    // One uploaded texture, checked for changes in the same way as a mesh. The translucent flag is
    // worked out from the pixels at upload time and decides later whether items using the texture
    // are blended.
    struct GpuTexture {
        const engine::Texture2D* key = nullptr;
        uint64_t version = 0;
        int width = 0, height = 0;
        const void* data = nullptr;
        GLuint id = 0;
        int64_t lastUsed = 0;
        bool translucent = false;
    };
    // A draw item reduced to what Draw needs. It holds slot numbers instead of pointers to the
    // engine's meshes and textures, so drawing does not reach back into engine objects that may
    // have changed or gone since the tick.
    struct Item {
        int32_t rendererId = 0;
        engine::DrawKind kind = engine::DrawKind::Mesh;
        Matrix4x4 model;
        Color color = Color::white;
        Color emission{0, 0, 0, 0};
        float uvTransform[4] = {1, 1, 0, 0};
        int mesh = -1;     // slot in meshes
        int texture = -1;  // slot in textures, -1 = white
        bool lit = true;
        bool blended = false;
        bool castShadows = true;
        bool receiveShadows = true;
        // A range in the frame's linePoints for lines or in its billboards for particles,
        // depending on kind.
        int first = 0, count = 0;
        bool loop = false;
    };
    // A camera as captured. The viewport is kept as a share of the screen, so it fits whichever
    // target Draw chooses: a view 640 pixels wide on a 1280 pixel screen is stored as 0.5 and
    // becomes 480 in a target 960 wide.
    struct View {
        int32_t cameraId = 0;
        Matrix4x4 worldToCamera;
        Matrix4x4 projection;
        engine::Rect viewport;  // 0..1 of the screen
        engine::CameraClearFlags clearFlags = engine::CameraClearFlags::Skybox;
        Color background;
        // A range in the frame's visible list, whose entries are in turn indices into items.
        int firstVisible = 0, visibleCount = 0;
    };
    // A self-contained copy of one tick's draw list. When valid is false, Draw only clears the
    // window if this is the newest frame, and shows poses without blending if it is the previous
    // one.
    struct Frame {
        bool valid = false;
        std::vector<View> views;
        std::vector<Item> items;
        std::vector<int> visible;
        std::vector<engine::LinePoint> linePoints;
        std::vector<engine::Billboard> billboards;
        std::vector<engine::LightItem> lights;
        int pixelLightCount = 4;  // the quality level's cap on point and spot lights
        engine::QualitySettings::State quality;
        engine::RenderSettings environment;
        Color skyZenith{0.32f, 0.52f, 0.82f, 1};
        // Renderer id -> item and camera id -> view, sorted by id: rebuilt every capture without
        // allocating once the vectors have grown.
        std::vector<std::pair<int32_t, int>> itemOf;
        std::vector<std::pair<int32_t, int>> viewOf;
        // Empties the lists but keeps their memory for the next tick. Quality, environment and sky
        // colour keep their old values; Draw uses them only for a valid frame, and Capture
        // overwrites them before it hands one over.
        void Clear() {
            valid = false;
            views.clear();
            items.clear();
            visible.clear();
            linePoints.clear();
            billboards.clear();
            lights.clear();
            itemOf.clear();
            viewOf.clear();
        }
    };

    // Mesh shader variants: bit 0 textured, bit 1 point lights, bit 2 sun shadows.
    struct MeshProgram {
        GLuint id = 0;
        // A uniform that a variant does not use has location -1, and OpenGL ignores writes to -1.
        // That is why Draw can set the same list of uniforms on all variants without asking which
        // one has what.
        GLint viewProjection, texture, lit, lightDirection, lightColor, ambientSky, ambientEquator, ambientGround,
            pointCount, pointPosition, pointColor, pointDirection, eye, fogMode, fogColor, fogParams, shadowMatrix,
            shadowNormalOffset, shadowMap, receive, shadowParams;
    };
    MeshProgram mesh[kMeshVariants];
    // The sun's shadow map: a depth texture compared in the lookup (filtered 2 x 2 by the driver).
    GLuint shadowProgram = 0, shadowFbo = 0, shadowTexture = 0;
    GLint shadowLightViewProjection = -1;
    // Texels a side of the current map. It is 0 when there is no complete map, which makes
    // EnsureShadowMap build one at the next request.
    int shadowSize = 0;
    // The 3-D view's own target when it is multisampled or drawn at a lower resolution; `resolve`
    // takes the samples down to one before a scaled copy to the window.
    struct Target {
        // Renderbuffers are enough here, as these targets are drawn to and copied from but not
        // sampled by a shader. A sample count of 0 means an ordinary target with one sample per
        // pixel.
        GLuint fbo = 0, color = 0, depth = 0;
        int width = 0, height = 0, samples = 0;
    };
    Target scene, resolve;
    int maxSamples = 0;
    // Set when the scene target could not be built and not cleared afterwards, so Draw neither
    // tries again nor logs the same warning for each picture.
    bool targetFailed = false;
    GLuint flatProgram = 0, skyProgram = 0;
    GLuint instanceBuffer = 0;
    GLuint flatVao = 0, flatBuffer = 0;
    GLuint skyVao = 0;
    GLuint whiteTexture = 0;
    std::vector<GpuMesh> meshes;
    std::vector<GpuTexture> textures;
    std::unordered_map<const engine::Mesh*, int> meshSlot;
    std::unordered_map<const engine::Texture2D*, int> textureSlot;
    Frame frames[3];
    // These three are a permutation of 0, 1 and 2 at any time. Capture writes only to pending, and
    // Draw reads only the other two.
    int newest = 0, previous = 1, pending = 2;
    // Whether Capture ran since the last EndTick. Without it EndTick could not tell a fresh
    // pending frame from the stale one that was rotated back into that place.
    bool captured = false;
    // Counts calls of Capture, not of EndTick. Ticks without a draw list therefore do not age the
    // uploads towards eviction.
    int64_t tick = 0;

    // Scratch for drawing, kept between frames.
    struct Batch {
        // In the view pass this is the packed draw key, where Draw reads bit 63 as see-through and
        // bit 61 as mirrored. In the shadow pass it is just the mesh slot. Equal neighbouring keys
        // are what lets items share a draw call.
        uint64_t key;
        int item;
        float depth;
        Matrix4x4 model;
    };
    std::vector<Batch> batches;
    std::vector<Instance> instances;
    std::vector<FlatVertex> flat;

    GLint flatViewProjection = -1, flatRound = -1;
    GLint skyInverse = -1, skyEye = -1, skyZenith = -1, skyHorizon = -1, skyGround = -1, skySunDirection = -1,
          skySunColor = -1, skySunGlow = -1;
    std::vector<Batch> casters;
    std::vector<Instance> casterInstances;
    std::vector<std::pair<float, int>> lightOrder;     // distance, light index
    std::vector<std::pair<float, int>> particleOrder;  // depth, billboard index

    // Resets the names to 0 after deleting, so releasing twice does nothing and Ensure sees that
    // the target has to be built again.
    static void Release(Target& t) {
        if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
        if (t.color) glDeleteRenderbuffers(1, &t.color);
        if (t.depth) glDeleteRenderbuffers(1, &t.depth);
        t = Target{};
    }

    // (Re)builds a target when its size or sample count changes: the settings may change while
    // the game runs. Returns false when the driver refuses it.
    static bool Ensure(Target& t, int width, int height, int samples, bool withDepth) {
        // Whether there is a depth buffer is not part of this comparison. Each target has to be
        // requested with the same withDepth value every time, as Draw does: true for scene, false
        // for resolve.
        if (t.fbo && t.width == width && t.height == height && t.samples == samples) return true;
        Release(t);
        glGenFramebuffers(1, &t.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t.fbo);
        glGenRenderbuffers(1, &t.color);
        glBindRenderbuffer(GL_RENDERBUFFER, t.color);
        // With a sample count of 0 this call allocates ordinary single-sample storage, so one path
        // serves both kinds. The colour and depth buffers must have the same count, or the
        // framebuffer is not complete.
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.color);
        if (withDepth) {
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The window's framebuffer is bound on every path that builds something, so callers have
        // to bind the target themselves afterwards.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Release(t);
            return false;
        }
        t.width = width, t.height = height, t.samples = samples;
        return true;
    }

    // Creates the map on first use and gives the same texture new storage when the size changes.
    // On failure shadowSize becomes 0 and Draw goes on without shadows for that picture, then
    // tries again at the next one.
    bool EnsureShadowMap(int size) {
        if (shadowTexture && shadowSize == size) return true;
        if (!shadowFbo) glGenFramebuffers(1, &shadowFbo);
        if (!shadowTexture) glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return the outcome of a comparison instead of a depth: 1 where the
        // pixel's depth is less than or equal to the stored one, so lit, and 0 where a caster is
        // nearer the sun. sampler2DShadow in the mesh shader needs this mode, and linear filtering
        // then blends outcomes, not depths.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture, 0);
        // The framebuffer has no colour attachment, and OpenGL 3.3 counts it as complete only when
        // it is told not to draw or read colour. The setting belongs to this framebuffer and does
        // not touch the window's.
        glDrawBuffer(GL_NONE);
        glReadBuffer(GL_NONE);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        shadowSize = ok ? size : 0;
        return ok;
    }

    // Gives the slot of an up-to-date upload of the mesh, or -1 when there is nothing to draw. A
    // new mesh takes over an evicted slot if there is one, else a new one is appended. Each call
    // marks the slot as used in this tick, which keeps Evict away from it.
    int MeshSlotFor(const engine::Mesh* mesh) {
        if (!mesh || !mesh->IsDrawable()) return -1;
        auto it = meshSlot.find(mesh);
        int slot;
        if (it == meshSlot.end()) {
            slot = static_cast<int>(meshes.size());
            for (size_t i = 0; i < meshes.size(); ++i)
                if (!meshes[i].key && meshes[i].vao == 0) {
                    slot = static_cast<int>(i);
                    break;
                }
            if (slot == static_cast<int>(meshes.size())) meshes.emplace_back();
            meshSlot[mesh] = slot;
            meshes[static_cast<size_t>(slot)].key = mesh;
            meshes[static_cast<size_t>(slot)].version = 0;
        } else {
            slot = it->second;
        }
        // Taken only now, because emplace_back above may have moved the whole vector.
        GpuMesh& g = meshes[static_cast<size_t>(slot)];
        g.lastUsed = tick;
        if (g.version != mesh->version() || g.vertexCount != mesh->vertexCount() ||
            g.indexCount != mesh->triangles().size() || g.data != mesh->vertices().data())
            Upload(g, *mesh);
        return g.drawable ? slot : -1;
    }

    // Interleaves the mesh's separate arrays into one vertex buffer and records the values
    // MeshSlotFor compares next time. The OpenGL names are made once and kept, so a mesh that
    // changes each tick only has its buffer contents replaced.
    void Upload(GpuMesh& g, const engine::Mesh& mesh) {
        const auto& v = mesh.vertices();
        const auto& n = mesh.normals();
        const auto& uv = mesh.uv();
        const auto& c = mesh.colors32();
        const auto& t = mesh.triangles();
        std::vector<Vector3> smooth;
        const std::vector<Vector3>* normals = &n;
        if (n.size() != v.size()) {
            // A mesh without normals still gets shading: area-weighted face normals per vertex.
            smooth.assign(v.size(), Vector3::zero);
            // The cross product is twice as long as the triangle's area, so adding it without
            // normalising weights large faces more: areas 1 and 2 contribute lengths 2 and 4. The
            // loop condition leaves out an incomplete triple at the end of the index list.
            for (size_t i = 0; i + 2 < t.size(); i += 3) {
                const Vector3 a = v[static_cast<size_t>(t[i])], b = v[static_cast<size_t>(t[i + 1])],
                              d = v[static_cast<size_t>(t[i + 2])];
                const Vector3 f = Vector3::Cross(b - a, d - a);
                for (size_t k = 0; k < 3; ++k) smooth[static_cast<size_t>(t[i + k])] += f;
            }
            for (auto& s : smooth) s = s.Normalized();
            normals = &smooth;
        }
        std::vector<MeshVertex> data(v.size());
        for (size_t i = 0; i < v.size(); ++i) {
            MeshVertex& out = data[i];
            out.position[0] = v[i].x, out.position[1] = v[i].y, out.position[2] = v[i].z;
            const Vector3 nn = (*normals)[i];
            out.normal[0] = nn.x, out.normal[1] = nn.y, out.normal[2] = nn.z;
            // Texture coordinates and colours may be shorter than the vertex list. The rest gets 0
            // and opaque white, and white leaves the item's own colour unchanged when the shader
            // multiplies the two.
            out.uv[0] = i < uv.size() ? uv[i].x : 0.0f;
            out.uv[1] = i < uv.size() ? uv[i].y : 0.0f;
            const engine::Color32 col = i < c.size() ? c[i] : engine::Color32(255, 255, 255, 255);
            out.color[0] = col.r, out.color[1] = col.g, out.color[2] = col.b, out.color[3] = col.a;
        }
        std::vector<GLuint> indices(t.begin(), t.end());
        const GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
        // The vertex array remembers which buffer each attribute reads and which index buffer
        // belongs to it. Since later uploads keep the same buffer names, this setup is needed only
        // once per slot.
        if (!g.vao) {
            glGenVertexArrays(1, &g.vao);
            glGenBuffers(1, &g.vbo);
            glGenBuffers(1, &g.ibo);
            glBindVertexArray(g.vao);
            glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, uv)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(MeshVertex),
                                  reinterpret_cast<void*>(offsetof(MeshVertex, color)));
            // The index buffer binding is stored in the vertex array itself, so this has to happen
            // while g.vao is bound. The upload further down depends on it and does not bind the
            // index buffer again.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
            // Instance attributes come from the shared instance buffer; their offsets are set per batch.
            glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
            // A divisor of 1 makes these attributes advance once per instance instead of once per
            // vertex.
            for (GLuint a = 4; a <= 10; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        }
        // Binding the vertex array also brings back this mesh's index buffer. Without it the index
        // data below would go into whichever vertex array was bound before.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.size() * sizeof(MeshVertex)), data.data(), usage);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(GLuint)), indices.data(),
                     usage);
        glBindVertexArray(0);
        // Remembered only after the upload, as the state the next MeshSlotFor call compares with.
        // Any difference in one of the four values leads to a full upload.
        g.version = mesh.version();
        g.vertexCount = mesh.vertexCount();
        g.indexCount = t.size();
        g.data = v.data();
        g.drawable = !indices.empty();
    }

    // Works like MeshSlotFor, for textures: finds or reserves a slot, marks it as used and uploads
    // again when version, size or pixel address changed. A result of -1 means no texture, and Draw
    // then uses the untextured shader variant.
    int TextureSlotFor(const engine::Texture2D* tex) {
        if (!tex || !tex->hasPixels()) return -1;
        auto it = textureSlot.find(tex);
        int slot;
        if (it == textureSlot.end()) {
            slot = static_cast<int>(textures.size());
            for (size_t i = 0; i < textures.size(); ++i)
                if (!textures[i].key && textures[i].id == 0) {
                    slot = static_cast<int>(i);
                    break;
                }
            if (slot == static_cast<int>(textures.size())) textures.emplace_back();
            textureSlot[tex] = slot;
            textures[static_cast<size_t>(slot)].key = tex;
            textures[static_cast<size_t>(slot)].version = 0;
        } else {
            slot = it->second;
        }
        GpuTexture& g = textures[static_cast<size_t>(slot)];
        g.lastUsed = tick;
        if (g.version != tex->version() || g.width != tex->width() || g.height != tex->height() ||
            g.data != tex->pixels().data()) {
            if (!g.id) glGenTextures(1, &g.id);
            glBindTexture(GL_TEXTURE_2D, g.id);
            // Rows are stored bottom first, which is how OpenGL counts them too.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, tex->width(), tex->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         tex->pixels().data());
            // The minifying filter below reads smaller levels, so they must be rebuilt after every
            // upload. Otherwise distant surfaces would go on showing the old picture.
            glGenerateMipmap(GL_TEXTURE_2D);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            // A single pixel with alpha below 250 makes the whole texture count as see-through,
            // while 250 to 255 passes as solid. The scan goes over the pixels, so it is done only
            // on upload and not for each item.
            g.translucent = std::any_of(tex->pixels().begin(), tex->pixels().end(),
                                        [](const engine::Color32& p) { return p.a < 250; });
            g.version = tex->version();
            g.width = tex->width();
            g.height = tex->height();
            g.data = tex->pixels().data();
        }
        return slot;
    }

    // Frees uploads whose last use is more than 120 captures ago. Capture calls this every 60
    // captures, so an idle upload goes 121 to 180 captures after its last use. That is far longer
    // than a captured frame stays drawable, so no frame still points at a freed slot. The map keys
    // are only compared, not followed, so an entry may outlive its mesh.
    void Evict() {
        for (auto it = meshSlot.begin(); it != meshSlot.end();) {
            GpuMesh& g = meshes[static_cast<size_t>(it->second)];
            if (tick - g.lastUsed > kEvictAfterTicks) {
                glDeleteVertexArrays(1, &g.vao);
                glDeleteBuffers(1, &g.vbo);
                glDeleteBuffers(1, &g.ibo);
                // Resetting the entry instead of erasing it keeps the numbers of the other slots
                // valid and marks this one as free.
                g = GpuMesh{};
                it = meshSlot.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textureSlot.begin(); it != textureSlot.end();) {
            GpuTexture& g = textures[static_cast<size_t>(it->second)];
            if (tick - g.lastUsed > kEvictAfterTicks) {
                glDeleteTextures(1, &g.id);
                g = GpuTexture{};
                it = textureSlot.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// Makes no OpenGL calls, so the object may exist before there is a context.
WorldRenderer::WorldRenderer() : impl_(new Impl) {}

// Frees only memory. The OpenGL objects are deleted in Shutdown, which has to run earlier while
// the context is still current.
WorldRenderer::~WorldRenderer() {
    delete impl_;
}

// Builds the shader programs and the fixed buffers, and stops at the first failure with the reason
// in error. What was created by then stays recorded in Impl, so Shutdown can clean up after a
// failed Init as well.
bool WorldRenderer::Init(std::string& error) {
    Impl& s = *impl_;
    // The number of the variant is its feature mask: variant 5 is 1 + 4, textured with shadows but
    // without point lights. Draw builds the same number from the same bits to choose a program.
    for (int variant = 0; variant < kMeshVariants; ++variant) {
        // GLSL accepts only comments and blank space before the version line, so it comes first
        // here and the shared sources leave it out.
        std::string defines = "#version 330 core\n";
        if (variant & 1) defines += "#define TEXTURED\n";
        if (variant & 2) defines += "#define POINT_LIGHTS\n";
        if (variant & 4) defines += "#define SHADOWS\n";
        const std::string vs = defines + kMeshVertexShader, fs = defines + kMeshFragmentShader;
        Impl::MeshProgram& p = s.mesh[variant];
        p.id = LinkProgram(vs.c_str(), fs.c_str(), error);
        if (!p.id) return false;
        auto u = [&](const char* name) { return glGetUniformLocation(p.id, name); };
        p.viewProjection = u("uViewProjection");
        p.texture = u("uTexture");
        p.lit = u("uLit");
        p.lightDirection = u("uLightDirection");
        p.lightColor = u("uLightColor");
        p.ambientSky = u("uAmbientSky");
        p.ambientEquator = u("uAmbientEquator");
        p.ambientGround = u("uAmbientGround");
        p.pointCount = u("uPointCount");
        p.pointPosition = u("uPointPosition");
        p.pointColor = u("uPointColor");
        p.pointDirection = u("uPointDirection");
        p.eye = u("uEye");
        p.fogMode = u("uFogMode");
        p.fogColor = u("uFogColor");
        p.fogParams = u("uFogParams");
        p.shadowMatrix = u("uShadowMatrix");
        p.shadowNormalOffset = u("uShadowNormalOffset");
        p.shadowMap = u("uShadowMap");
        p.receive = u("uReceive");
        p.shadowParams = u("uShadowParams");
    }
    s.shadowProgram = LinkProgram(kShadowVertexShader, kShadowFragmentShader, error);
    if (!s.shadowProgram) return false;
    s.shadowLightViewProjection = glGetUniformLocation(s.shadowProgram, "uLightViewProjection");
    // The driver's limit; Draw lowers the quality setting's sample count to it.
    glGetIntegerv(GL_MAX_SAMPLES, &s.maxSamples);
    s.flatProgram = LinkProgram(kFlatVertexShader, kFlatFragmentShader, error);
    if (!s.flatProgram) return false;
    s.skyProgram = LinkProgram(kSkyVertexShader, kSkyFragmentShader, error);
    if (!s.skyProgram) return false;
    s.flatViewProjection = glGetUniformLocation(s.flatProgram, "uViewProjection");
    s.flatRound = glGetUniformLocation(s.flatProgram, "uRound");
    s.skyInverse = glGetUniformLocation(s.skyProgram, "uInverseViewProjection");
    s.skyEye = glGetUniformLocation(s.skyProgram, "uEye");
    s.skyZenith = glGetUniformLocation(s.skyProgram, "uZenith");
    s.skyHorizon = glGetUniformLocation(s.skyProgram, "uHorizon");
    s.skyGround = glGetUniformLocation(s.skyProgram, "uGround");
    s.skySunDirection = glGetUniformLocation(s.skyProgram, "uSunDirection");
    s.skySunColor = glGetUniformLocation(s.skyProgram, "uSunColor");
    s.skySunGlow = glGetUniformLocation(s.skyProgram, "uSunGlow");

    glGenBuffers(1, &s.instanceBuffer);
    glGenVertexArrays(1, &s.flatVao);
    glGenBuffers(1, &s.flatBuffer);
    glBindVertexArray(s.flatVao);
    glBindBuffer(GL_ARRAY_BUFFER, s.flatBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(FlatVertex),
                          reinterpret_cast<void*>(offsetof(FlatVertex, color)));
    // Carries no attributes. A core profile context still refuses to draw unless some vertex array
    // is bound.
    glGenVertexArrays(1, &s.skyVao);
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &s.whiteTexture);
    glBindTexture(GL_TEXTURE_2D, s.whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    // The default minifying filter expects smaller levels, which this texture does not have; it
    // would then count as incomplete and not read as white.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // OpenGL keeps an error until somebody reads it, so this also reports one left over from calls
    // made before Init.
    if (glGetError() != GL_NO_ERROR) {
        error = "setting up the world renderer failed";
        return false;
    }
    return true;
}

// Deletes the OpenGL objects and needs the context current. The names go back to 0 and the lists
// are emptied, so a second call finds nothing to delete. The captured frames keep their slot
// numbers while the slots are gone, so Draw must not be called afterwards.
void WorldRenderer::Shutdown() {
    Impl& s = *impl_;
    for (auto& g : s.meshes) {
        if (g.vao) glDeleteVertexArrays(1, &g.vao);
        if (g.vbo) glDeleteBuffers(1, &g.vbo);
        if (g.ibo) glDeleteBuffers(1, &g.ibo);
    }
    for (auto& g : s.textures)
        if (g.id) glDeleteTextures(1, &g.id);
    s.meshes.clear();
    s.textures.clear();
    s.meshSlot.clear();
    s.textureSlot.clear();
    if (s.instanceBuffer) glDeleteBuffers(1, &s.instanceBuffer);
    if (s.flatBuffer) glDeleteBuffers(1, &s.flatBuffer);
    if (s.flatVao) glDeleteVertexArrays(1, &s.flatVao);
    if (s.skyVao) glDeleteVertexArrays(1, &s.skyVao);
    if (s.whiteTexture) glDeleteTextures(1, &s.whiteTexture);
    for (auto& p : s.mesh) {
        if (p.id) glDeleteProgram(p.id);
        p.id = 0;
    }
    for (GLuint p : {s.flatProgram, s.skyProgram, s.shadowProgram})
        if (p) glDeleteProgram(p);
    s.flatProgram = s.skyProgram = s.shadowProgram = 0;
    if (s.shadowTexture) glDeleteTextures(1, &s.shadowTexture);
    if (s.shadowFbo) glDeleteFramebuffers(1, &s.shadowFbo);
    s.shadowTexture = s.shadowFbo = 0;
    s.shadowSize = 0;
    Impl::Release(s.scene);
    Impl::Release(s.resolve);
    s.instanceBuffer = s.flatBuffer = s.flatVao = s.skyVao = s.whiteTexture = 0;
}

// Copies the engine's draw list into the pending frame and uploads new or changed meshes and
// textures. Belongs before the tick's EndTick; only then does Draw see the result. If it runs
// twice in a tick, the second list replaces the first. With bodies null, poses are taken as they
// come.
void WorldRenderer::Capture(const engine::RenderFrame& frame, const BodyInterpolation* bodies) {
    Impl& s = *impl_;
    ++s.tick;
    Impl::Frame& f = s.frames[s.pending];
    f.Clear();
    f.valid = true;
    f.environment = frame.environment;
    f.linePoints = frame.linePoints;
    f.billboards = frame.billboards;
    f.lights = frame.lights;
    f.pixelLightCount = frame.quality.pixelLightCount;
    f.quality = frame.quality;
    f.skyZenith = Color(0.32f, 0.52f, 0.82f, 1);
    if (const engine::Material* sky = frame.environment.skybox.get()) {
        // The first property the material has wins, so _SkyTint goes before _Tint and _Color.
        // Without a skybox material, or with none of the three, the default blue set above stays.
        for (const char* p : {"_SkyTint", "_Tint", "_Color"})
            if (sky->HasProperty(p)) {
                f.skyZenith = sky->GetColor(p);
                break;
            }
    }
    // A screen size of 0 is replaced by 1, so the divisions for the viewport below cannot divide
    // by zero.
    const float sw = frame.screenWidth > 0 ? static_cast<float>(frame.screenWidth) : 1.0f;
    const float sh = frame.screenHeight > 0 ? static_cast<float>(frame.screenHeight) : 1.0f;
    Matrix4x4 correction;
    for (const engine::CameraView& cv : frame.cameras) {
        Impl::View v;
        v.cameraId = cv.cameraId;
        v.worldToCamera = cv.worldToCamera;
        // Items are moved by correction * localToWorld. A camera's matrix runs the other way, from
        // world to camera, so the same move becomes a multiplication by the inverse correction on
        // the right: the inverse of (C * M) is M inverse * C inverse.
        if (bodies && bodies->CorrectionFor(cv.cameraId, correction))
            v.worldToCamera = cv.worldToCamera * correction.Inverse();
        v.projection = cv.projection;
        v.viewport = {cv.pixelRect.x / sw, cv.pixelRect.y / sh, cv.pixelRect.width / sw, cv.pixelRect.height / sh};
        v.clearFlags = cv.clearFlags;
        v.background = cv.backgroundColor;
        v.firstVisible = cv.firstVisible;
        v.visibleCount = cv.visibleCount;
        // Taken before push_back, so the current size is the index the view is about to get.
        f.viewOf.emplace_back(v.cameraId, static_cast<int>(f.views.size()));
        f.views.push_back(v);
    }
    f.visible = frame.visible;
    f.items.resize(frame.items.size());
    for (size_t i = 0; i < frame.items.size(); ++i) {
        const engine::DrawItem& d = frame.items[i];
        Impl::Item& it = f.items[i];
        it = Impl::Item{};
        it.rendererId = d.rendererId;
        it.kind = d.kind;
        it.model = d.localToWorld;
        if (bodies && bodies->CorrectionFor(d.rendererId, correction)) it.model = correction * d.localToWorld;
        it.color = d.color;
        it.emission = d.emission;
        it.first = d.first;
        it.count = d.count;
        it.loop = d.loop;
        if (d.kind == engine::DrawKind::Mesh) {
            it.mesh = s.MeshSlotFor(d.mesh);
            it.texture = s.TextureSlotFor(d.mainTexture);
            it.uvTransform[0] = d.mainTextureScale.x;
            it.uvTransform[1] = d.mainTextureScale.y;
            it.uvTransform[2] = d.mainTextureOffset.x;
            it.uvTransform[3] = d.mainTextureOffset.y;
            const std::string* shader = d.material ? &d.material->shader : nullptr;
            it.lit = !(shader && IsUnlitShader(*shader));
            // Unlit materials throw no shadow, whatever the item asks for.
            it.castShadows = d.castShadows && it.lit;
            it.receiveShadows = d.receiveShadows;
            // Three things make an item see-through: a colour alpha below 0.999, a shader that
            // blends, or a texture with translucent pixels. This has a cost: a blended item is
            // drawn in a call of its own, does not write depth and is left out of the shadow map.
            it.blended = d.color.a < 0.999f || (shader && IsBlendedShader(*shader)) ||
                         (it.texture >= 0 && s.textures[static_cast<size_t>(it.texture)].translucent);
        }
        f.itemOf.emplace_back(d.rendererId, static_cast<int>(i));
    }
    // Lookup searches both lists by halves, so they must be sorted before this frame is drawn from
    // or serves as the previous one.
    std::sort(f.itemOf.begin(), f.itemOf.end());
    std::sort(f.viewOf.begin(), f.viewOf.end());
    s.captured = true;
    // Runs after the loop above has marked this tick's meshes and textures as used, so nothing in
    // the frame just captured can be evicted.
    if (s.tick % 60 == 0) s.Evict();
    // Counts the map entries, which are the live uploads; the slot vectors may also contain free
    // places.
    stats_.uploadedMeshes = static_cast<int>(s.meshSlot.size());
    stats_.uploadedTextures = static_cast<int>(s.textureSlot.size());
}

// Closes the tick by moving each frame one role on. From newest 0, previous 1, pending 2 it goes
// to newest 2, previous 0, pending 1, so the oldest frame is the next to be overwritten and
// nothing is copied. Call it once per tick, also when there was no Capture; the newest frame is
// then invalid and Draw shows black.
void WorldRenderer::EndTick() {
    Impl& s = *impl_;
    if (!s.captured) {
        // No draw list this tick (the render system appears with the first camera or renderer).
        s.frames[s.pending].Clear();
    }
    s.captured = false;
    const int oldPrevious = s.previous;
    s.previous = s.newest;
    s.newest = s.pending;
    s.pending = oldPrevious;
}

// Draws one picture between the last two ticks: alpha 0 shows the previous poses, 1 the newest
// ones. It does not change the frames, so it can run any number of times per tick with different
// alphas. After a full picture the window's framebuffer is bound and depth test, culling, blending
// and scissor are off, ready for the UI.
void WorldRenderer::Draw(float alpha, int windowWidth, int windowHeight) {
    Impl& s = *impl_;
    stats_.cameras = stats_.meshItems = stats_.drawCalls = 0;
    stats_.shadowMapSize = stats_.samples = 0;
    const Impl::Frame& f = s.frames[s.newest];
    const engine::QualitySettings::State& quality = f.quality;

    // The 3-D view goes to its own target when it is multisampled or scaled; the UI is drawn
    // afterwards straight into the window at full size.
    const TargetSize target = SceneTargetSize(windowWidth, windowHeight, f.valid ? quality.resolutionScale : 1.0f);
    const int width = target.width, height = target.height;
    // A setting of 8 on a driver that allows 4 gives 4. Values of 0 and 1 both mean no
    // multisampling.
    const int samples = f.valid ? std::min(quality.antiAliasing, s.maxSamples) : 0;
    const bool scaled = width != windowWidth || height != windowHeight;
    bool offscreen = (samples > 1 || scaled) && !s.targetFailed;
    if (offscreen && !Impl::Ensure(s.scene, width, height, samples > 1 ? samples : 0, true)) {
        engine::Log::Warning("The 3-D view cannot have its own target (" + std::to_string(samples) +
                             " samples); it is drawn straight to the window");
        s.targetFailed = true;
        offscreen = false;
    }
    // Falls back to the window's size when there is no target of its own, so the viewports below
    // fit in either case.
    const int drawWidth = offscreen ? width : windowWidth, drawHeight = offscreen ? height : windowHeight;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, windowWidth, windowHeight);
    // Clearing obeys both the scissor rectangle and the depth mask. Either one left over from
    // earlier drawing would leave part of the window or its depth uncleared.
    glDisable(GL_SCISSOR_TEST);
    glClearColor(0, 0, 0, 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!f.valid) return;
    if (offscreen) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.scene.fbo);
        glViewport(0, 0, drawWidth, drawHeight);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        stats_.samples = samples > 1 ? samples : 0;
    }
    const Impl::Frame& prev = s.frames[s.previous];
    const bool blend = prev.valid && alpha < 1.0f;
    alpha = std::clamp(alpha, 0.0f, 1.0f);

    // The lighting of the frame.
    Vector3 sunDirection = Vector3(0.35f, -0.8f, 0.45f).Normalized();
    Color sunColor(0.85f, 0.82f, 0.75f, 1);
    bool haveSun = false;
    PointLight points[kMaxPointLights];
    int pointCount = 0;
    // More lamps than the quality level lights per pixel (a street of police cars at night): the
    // important ones (the player's own lamps) first, then the ones nearest the first camera,
    // measured to the edge of their reach.
    Vector3 firstEye = Vector3::zero;
    if (!f.views.empty()) firstEye = f.views.front().worldToCamera.Inverse().GetPosition();
    // The first directional light becomes the sun and later ones do not replace it. Its direction
    // is normalised because the shader uses the dot product with it directly as brightness.
    for (const engine::LightItem& l : f.lights) {
        if (l.type == engine::LightType::Directional && !haveSun) {
            sunDirection = l.direction.Normalized();
            sunColor = l.color * l.intensity;
            haveSun = true;
        }
    }
    // The quality setting may ask for more lights than the points array and the shader have room
    // for, or for a negative number.
    const int cap = std::clamp(f.pixelLightCount, 0, kMaxPointLights);
    PickPixelLights(f.lights, firstEye, cap, s.lightOrder);
    for (size_t k = 0; k < std::min(static_cast<size_t>(cap), s.lightOrder.size()); ++k) {
        const engine::LightItem& l = f.lights[static_cast<size_t>(s.lightOrder[k].second)];
        // The angle is the full width of the cone: 60 degrees gives cos 30, about 0.866. No cosine
        // reaches -2, so the shader can tell a point light by a value under -1.5 and skip the
        // cone.
        const float cosHalf =
            l.type == engine::LightType::Spot ? std::cos(l.spotAngle * 0.5f * engine::Mathf::Deg2Rad) : -2.0f;
        points[pointCount++] = {l.position, l.direction.Normalized(), l.range, cosHalf, l.color * l.intensity};
    }
    // A scene with lights but no sun is lit by them alone; one without any light at all still
    // reads as a place instead of flat shapes.
    if (!haveSun && !f.lights.empty()) sunColor = Color(0, 0, 0, 1);
    const engine::RenderSettings& env = f.environment;
    const float ai = env.ambientIntensity;
    // The sky the cameras clear to; in skybox mode it is also where the ambient light comes from.
    const Color zenith = f.skyZenith;
    // With fog on, the horizon takes the fog's colour, so fully fogged buildings run into the sky
    // without an edge. Without fog it is 70 percent of the way from the zenith to a pale
    // grey-blue: a red of 0.32 becomes 0.32 + 0.7 * 0.54, about 0.70.
    const Color horizon = env.fog ? env.fogColor : Color::Lerp(zenith, Color(0.86f, 0.9f, 0.95f, 1), 0.7f);
    const Color ground = Color::Lerp(horizon, env.ambientGroundColor, 0.5f);
    Color ambSky, ambEq, ambGround;
    switch (env.ambientMode) {
        case engine::AmbientMode::Flat:
            ambSky = ambEq = ambGround = env.ambientLight * ai;
            break;
        case engine::AmbientMode::Trilight:
            ambSky = env.ambientSkyColor * ai;
            ambEq = env.ambientEquatorColor * ai;
            ambGround = env.ambientGroundColor * ai;
            break;
        case engine::AmbientMode::Skybox:
            ambSky = zenith * (kSkyAmbient * ai);
            ambEq = horizon * (kSkyAmbient * ai);
            ambGround = ground * (kSkyAmbient * 0.6f * ai);
            break;
    }

    {
        // Packed the way the shader's arrays lie: four floats per position and colour, three per
        // direction. Unused entries stay 0 and are not read, because uPointCount ends the loop
        // before them.
        float pos[16] = {}, col[16] = {}, dir[12] = {};
        for (int i = 0; i < pointCount; ++i) {
            pos[i * 4 + 0] = points[i].position.x, pos[i * 4 + 1] = points[i].position.y;
            pos[i * 4 + 2] = points[i].position.z, pos[i * 4 + 3] = points[i].range;
            col[i * 4 + 0] = points[i].color.r, col[i * 4 + 1] = points[i].color.g;
            col[i * 4 + 2] = points[i].color.b, col[i * 4 + 3] = points[i].cosHalf;
            dir[i * 3 + 0] = points[i].direction.x, dir[i * 3 + 1] = points[i].direction.y;
            dir[i * 3 + 2] = points[i].direction.z;
        }
        // Linear fog runs from start to end; an empty range is a wall at the end distance.
        const float range = env.fogEndDistance - env.fogStartDistance;
        // Fog from 50 to 250 gives 1 / 200 = 0.005, and the shader's (end - distance) * 0.005 at
        // 150 metres is 0.5, half fog. The other modes get the density in the same place.
        const float fogX = env.fogMode == engine::FogMode::Linear ? (range > 0 ? 1.0f / range : 1e6f) : env.fogDensity;
        // Uniform values belong to a program, not to the context, so each variant needs its own
        // copy, set while that program is in use.
        for (const Impl::MeshProgram& p : s.mesh) {
            glUseProgram(p.id);
            glUniform1i(p.texture, 0);
            glUniform3f(p.lightDirection, sunDirection.x, sunDirection.y, sunDirection.z);
            glUniform3f(p.lightColor, sunColor.r, sunColor.g, sunColor.b);
            glUniform3f(p.ambientSky, ambSky.r, ambSky.g, ambSky.b);
            glUniform3f(p.ambientEquator, ambEq.r, ambEq.g, ambEq.b);
            glUniform3f(p.ambientGround, ambGround.r, ambGround.g, ambGround.b);
            glUniform1i(p.pointCount, pointCount);
            glUniform4fv(p.pointPosition, kMaxPointLights, pos);
            glUniform4fv(p.pointColor, kMaxPointLights, col);
            glUniform3fv(p.pointDirection, kMaxPointLights, dir);
            // The enum's number goes to the shader as it is, so it has to agree with the shader's
            // 1 linear, 2 exponential and 3 exponential squared. With fog off, 0 skips the fog
            // altogether.
            glUniform1i(p.fogMode, env.fog ? static_cast<int>(env.fogMode) : 0);
            glUniform3f(p.fogColor, env.fogColor.r, env.fogColor.g, env.fogColor.b);
            glUniform3f(p.fogParams, fogX, env.fogStartDistance, env.fogEndDistance);
        }
    }
    const int pointBit = pointCount > 0 ? 2 : 0;

    // Matches items between the two frames by renderer id, since their positions in the list may
    // change from tick to tick. A renderer that was not in the previous frame shows up at its
    // newest pose instead of sliding in from somewhere.
    auto modelOf = [&](const Impl::Item& it) -> Matrix4x4 {
        if (!blend) return it.model;
        const int p = Lookup(prev.itemOf, it.rendererId);
        if (p < 0) return it.model;
        return InterpolateMatrix(prev.items[static_cast<size_t>(p)].model, it.model, alpha);
    };
    // Blends the camera's pose in the world and turns the result back into a view matrix. The
    // translation in a view matrix is already rotated, so blending view matrices directly would
    // make a turning camera swing off its path. The shadow pass and the view loop both use this,
    // so they agree on the eye.
    auto worldToCameraOf = [&](const Impl::View& view) -> Matrix4x4 {
        if (blend) {
            const int p = Lookup(prev.viewOf, view.cameraId);
            if (p >= 0) {
                const Matrix4x4 a = prev.views[static_cast<size_t>(p)].worldToCamera.Inverse();
                return InterpolateMatrix(a, view.worldToCamera.Inverse(), alpha).Inverse();
            }
        }
        return view.worldToCamera;
    };

    // The sun's shadows: the quality's shadow setting and level pick the map's size and filter;
    // the map covers the largest view out to the shadow distance (or its far plane).
    int shadowBit = 0;
    const int mapSize = ShadowMapSize(quality);
    const Impl::View* shadowView = nullptr;
    // Strictly larger, so among views of equal size the first one gets the shadows fitted to it.
    for (const Impl::View& view : f.views)
        if (!shadowView ||
            view.viewport.width * view.viewport.height > shadowView->viewport.width * shadowView->viewport.height)
            shadowView = &view;
    // EnsureShadowMap comes last so that no map is built when shadows are off, there is no view or
    // the sun is black. When the whole test fails, shadowBit stays 0 and the meshes are drawn by
    // the variants without shadows.
    if (mapSize > 0 && shadowView && sunColor.r + sunColor.g + sunColor.b > 0.01f && s.EnsureShadowMap(mapSize)) {
        const Matrix4x4 worldToCamera = worldToCameraOf(*shadowView);
        const Matrix4x4 cameraToWorld = worldToCamera.Inverse();
        const Vector3 eye = cameraToWorld.GetPosition();
        const Vector3 forward = cameraToWorld.MultiplyVector(Vector3::forward).Normalized();
        Vector3 corners[8];
        ViewSliceCorners((shadowView->projection * worldToCamera).Inverse(), eye, forward, quality.shadowDistance,
                         corners);
        const ShadowBox box = FitShadowBox(corners, sunDirection, mapSize, kShadowCasterReach);

        // Goes through all items and not the view's visible list, because something outside the
        // picture can still throw its shadow into it.
        s.casters.clear();
        for (const Impl::Item& it : f.items) {
            if (it.kind != engine::DrawKind::Mesh || it.mesh < 0 || !it.castShadows || it.blended) continue;
            Impl::Batch b;
            b.item = static_cast<int>(&it - f.items.data());
            b.model = modelOf(it);
            b.depth = 0;
            // Only the mesh matters for grouping here, since the shadow shader reads nothing but
            // positions and matrices. Ten items with one mesh and ten different textures go into a
            // single draw call.
            b.key = static_cast<uint64_t>(it.mesh);
            s.casters.push_back(b);
        }
        std::sort(s.casters.begin(), s.casters.end(),
                  [](const Impl::Batch& a, const Impl::Batch& b) { return a.key < b.key; });
        s.casterInstances.resize(s.casters.size());
        for (size_t i = 0; i < s.casters.size(); ++i) ToColumns(s.casters[i].model, s.casterInstances[i].model);

        glBindFramebuffer(GL_FRAMEBUFFER, s.shadowFbo);
        glViewport(0, 0, mapSize, mapSize);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        // Both sides go in, so thin one-sided shapes cast too; the slope-scaled offset keeps lit
        // faces from shadowing themselves, and the clamp keeps casters nearer the sun than the box.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(2.0f, 4.0f);
        glEnable(GL_DEPTH_CLAMP);
        glUseProgram(s.shadowProgram);
        float lvp[16];
        box.LightViewProjection(lvp);
        glUniformMatrix4fv(s.shadowLightViewProjection, 1, GL_FALSE, lvp);
        glBindBuffer(GL_ARRAY_BUFFER, s.instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.casterInstances.size() * sizeof(Instance)),
                     s.casterInstances.empty() ? nullptr : s.casterInstances.data(), GL_STREAM_DRAW);
        // Walks over runs of equal keys: with mesh slots 5, 5, 5, 8 it draws three instances and
        // then one. Since i jumps to the end of the run, the sort above is what keeps the number
        // of calls low.
        for (size_t i = 0; i < s.casters.size();) {
            size_t j = i + 1;
            while (j < s.casters.size() && s.casters[j].key == s.casters[i].key) ++j;
            const Impl::GpuMesh& g = s.meshes[static_cast<size_t>(s.casters[i].key)];
            glBindVertexArray(g.vao);
            // OpenGL 3.3 cannot start an instanced draw at a later instance, so the attribute
            // pointers are moved to the run's first one instead: a run starting at 3 begins at
            // byte 336. The pointers refer to the buffer bound at this moment, which is the shared
            // instance buffer.
            const size_t base = i * sizeof(Instance);
            for (GLuint col = 0; col < 4; ++col)
                glVertexAttribPointer(
                    4 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                    reinterpret_cast<void*>(base + offsetof(Instance, model) + col * 4 * sizeof(float)));
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(g.indexCount), GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(j - i));
            ++stats_.drawCalls;
            i = j;
        }
        glBindVertexArray(0);
        // Clamping and depth offset are meant for the shadow map only and would distort the depth
        // of the world drawn next.
        glDisable(GL_DEPTH_CLAMP);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? s.scene.fbo : 0);

        float mapMatrix[16];
        box.MapMatrix(mapMatrix);
        // Shadows fade out over the last fifth of the distance instead of ending in a line. With a
        // distance of 100 metres they are full up to 80, half gone at 90 and absent from 100 on.
        const float fadeEnd = quality.shadowDistance;
        for (int v = 4; v < kMeshVariants; ++v) {
            const Impl::MeshProgram& p = s.mesh[v];
            glUseProgram(p.id);
            glUniformMatrix4fv(p.shadowMatrix, 1, GL_FALSE, mapMatrix);
            // A texel and a half along the normal: enough against acne on faces at a grazing sun,
            // small enough that a box standing on the ground keeps its shadow at its foot.
            glUniform1f(p.shadowNormalOffset, box.texel * 1.5f);
            // Unit 0 belongs to the item's own texture. The two samplers have different types, and
            // OpenGL refuses to draw when such samplers point to the same unit.
            glUniform1i(p.shadowMap, 1);
            glUniform4f(p.shadowParams, 1.0f / static_cast<float>(mapSize),
                        quality.shadows == engine::ShadowQuality::All ? 1.0f : 0.0f, fadeEnd * 0.8f, fadeEnd);
        }
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, s.shadowTexture);
        // Back to unit 0, because the texture binds for the meshes go to whichever unit is active
        // and would otherwise replace the shadow map.
        glActiveTexture(GL_TEXTURE0);
        shadowBit = 4;
        stats_.shadowMapSize = mapSize;
    }

    for (const Impl::View& view : f.views) {
        const Matrix4x4 worldToCamera = worldToCameraOf(view);
        const Matrix4x4 cameraToWorld = worldToCamera.Inverse();
        const Vector3 eye = cameraToWorld.GetPosition();
        // The camera's axes in the world, normalised so a scale in its matrix cannot stretch the
        // particles built from them or falsify the depths used for sorting.
        const Vector3 camRight = cameraToWorld.MultiplyVector(Vector3::right).Normalized();
        const Vector3 camUp = cameraToWorld.MultiplyVector(Vector3::up).Normalized();
        const Vector3 camForward = cameraToWorld.MultiplyVector(Vector3::forward).Normalized();
        const Matrix4x4 viewProjection = view.projection * worldToCamera;
        float vp[16];
        ToColumns(viewProjection, vp);

        const GLint vx = static_cast<GLint>(std::lround(view.viewport.x * static_cast<float>(drawWidth)));
        const GLint vy = static_cast<GLint>(std::lround(view.viewport.y * static_cast<float>(drawHeight)));
        const GLsizei vw = static_cast<GLsizei>(std::lround(view.viewport.width * static_cast<float>(drawWidth)));
        const GLsizei vh = static_cast<GLsizei>(std::lround(view.viewport.height * static_cast<float>(drawHeight)));
        if (vw <= 0 || vh <= 0) continue;
        ++stats_.cameras;
        glViewport(vx, vy, vw, vh);
        glScissor(vx, vy, vw, vh);
        // The viewport does not limit glClear, the scissor does. Without it a small second camera
        // would wipe the whole picture of the first one when it clears.
        glEnable(GL_SCISSOR_TEST);
        // The previous view may have ended with depth writes off, and then the clear below would
        // not touch the depth buffer.
        glDepthMask(GL_TRUE);
        bool skyPending = false;
        // Draws the sky at most once per view, and only if the camera clears to it. It is called
        // from two places: before the first see-through item, or after the meshes when there was
        // none. Depth and blend state are left changed, so whoever draws next sets its own.
        auto drawSky = [&] {
            if (!skyPending) return;
            skyPending = false;
            glEnable(GL_DEPTH_TEST);
            glDepthFunc(GL_LEQUAL);
            glDepthMask(GL_FALSE);
            glDisable(GL_BLEND);
            glDisable(GL_CULL_FACE);
            glUseProgram(s.skyProgram);
            float inv[16];
            ToColumns(viewProjection.Inverse(), inv);
            glUniformMatrix4fv(s.skyInverse, 1, GL_FALSE, inv);
            glUniform3f(s.skyEye, eye.x, eye.y, eye.z);
            glUniform3f(s.skyZenith, zenith.r, zenith.g, zenith.b);
            glUniform3f(s.skyHorizon, horizon.r, horizon.g, horizon.b);
            glUniform3f(s.skyGround, ground.r, ground.g, ground.b);
            // Our direction is the way the light travels, while the sky shader wants the one
            // towards the sun. The colour is zero without a directional light, so the stand-by sun
            // of an unlit scene does not appear in the sky.
            glUniform3f(s.skySunDirection, -sunDirection.x, -sunDirection.y, -sunDirection.z);
            glUniform3f(s.skySunColor, haveSun ? sunColor.r : 0.0f, haveSun ? sunColor.g : 0.0f,
                        haveSun ? sunColor.b : 0.0f);
            // The haze around the sun is the higher levels' detail.
            glUniform1f(s.skySunGlow, quality.level >= 1 ? 1.0f : 0.0f);
            glBindVertexArray(s.skyVao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            ++stats_.drawCalls;
            glEnable(GL_CULL_FACE);
        };
        // Skybox and Depth both keep the colours earlier cameras left; the sky then covers what
        // stays empty, while Depth lets the older picture show through. Nothing keeps the depth as
        // well, so earlier objects can still hide the new ones.
        switch (view.clearFlags) {
            case engine::CameraClearFlags::SolidColor:
                glClearColor(view.background.r, view.background.g, view.background.b, 1);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
                break;
            case engine::CameraClearFlags::Skybox:
                // The sky goes in after the solid world, where the depth buffer is still empty, so
                // the software rasteriser never shades sky pixels that a building then covers.
                glClear(GL_DEPTH_BUFFER_BIT);
                skyPending = true;
                break;
            case engine::CameraClearFlags::Depth:
                glClear(GL_DEPTH_BUFFER_BIT);
                break;
            case engine::CameraClearFlags::Nothing:
                break;
        }

        // Meshes: batch keys put solid before see-through, then group by mesh, texture and mirror.
        s.batches.clear();
        for (int k = 0; k < view.visibleCount; ++k) {
            const int index = f.visible[static_cast<size_t>(view.firstVisible + k)];
            const Impl::Item& it = f.items[static_cast<size_t>(index)];
            if (it.kind != engine::DrawKind::Mesh || it.mesh < 0) continue;
            Impl::Batch b;
            b.item = index;
            b.model = modelOf(it);
            const bool mirrored = IsMirroring(b.model);
            // Measured along the viewing direction from the eye to the item's origin, not as a
            // straight distance. An item 10 metres ahead and 3 to the side has depth 10.
            b.depth = Vector3::Dot(b.model.GetPosition() - eye, camForward);
            b.key = PackDrawKey({it.blended, it.lit, mirrored, it.receiveShadows, it.mesh, it.texture});
            s.batches.push_back(b);
        }
        // The top bit splits the list in two, solid first. The key comes before depth only for
        // solid items, as grouping saves draw calls there; for see-through ones the order by depth
        // decides the colour and has to win.
        std::sort(s.batches.begin(), s.batches.end(), [](const Impl::Batch& a, const Impl::Batch& b) {
            const bool ab = (a.key >> 63) != 0, bb = (b.key >> 63) != 0;
            if (ab != bb) return !ab;
            if (ab) return a.depth > b.depth;  // see-through: far to near
            // Solid: near to far inside each batch, so hidden pixels fail the depth test early.
            return a.key != b.key ? a.key < b.key : a.depth < b.depth;
        });
        // Instance i belongs to batch i, so a run of batches is also an unbroken run in the buffer
        // and can be drawn with one offset.
        s.instances.resize(s.batches.size());
        for (size_t i = 0; i < s.batches.size(); ++i) {
            const Impl::Item& it = f.items[static_cast<size_t>(s.batches[i].item)];
            Instance& in = s.instances[i];
            ToColumns(s.batches[i].model, in.model);
            in.color[0] = it.color.r, in.color[1] = it.color.g, in.color[2] = it.color.b, in.color[3] = it.color.a;
            std::memcpy(in.uvTransform, it.uvTransform, sizeof in.uvTransform);
            in.emission[0] = it.emission.r, in.emission[1] = it.emission.g, in.emission[2] = it.emission.b;
            in.emission[3] = 0;
        }
        stats_.meshItems += static_cast<int>(s.batches.size());

        for (const Impl::MeshProgram& p : s.mesh) {
            glUseProgram(p.id);
            glUniformMatrix4fv(p.viewProjection, 1, GL_FALSE, vp);
            glUniform3f(p.eye, eye.x, eye.y, eye.z);
        }
        // The view's instances are uploaded in one go. glBufferData gives the buffer new contents,
        // while draws already issued for the shadow map or an earlier view still use what was
        // there before.
        glBindBuffer(GL_ARRAY_BUFFER, s.instanceBuffer);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.instances.size() * sizeof(Instance)),
                     s.instances.empty() ? nullptr : s.instances.data(), GL_STREAM_DRAW);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        glActiveTexture(GL_TEXTURE0);
        size_t i = 0;
        while (i < s.batches.size()) {
            const bool blended = (s.batches[i].key >> 63) != 0;
            // See-through items leave no depth behind, so a sky drawn after them would paint over
            // them. It has to be in place before the first of them is blended.
            if (blended && skyPending) {
                drawSky();
                glBindBuffer(GL_ARRAY_BUFFER, s.instanceBuffer);
            }
            // See-through items draw one by one so their back-to-front order holds.
            size_t j = i + 1;
            if (!blended)
                while (j < s.batches.size() && s.batches[j].key == s.batches[i].key) ++j;
            const Impl::Item& it = f.items[static_cast<size_t>(s.batches[i].item)];
            const Impl::GpuMesh& g = s.meshes[static_cast<size_t>(it.mesh)];
            const bool mirrored = ((s.batches[i].key >> 61) & 1) != 0;
            // Front faces wind clockwise in our left-handed world; a mirror turns them around.
            glFrontFace(mirrored ? GL_CCW : GL_CW);
            // See-through surfaces are tested against the depth of solid ones but write none, so
            // one pane does not cut out another that is drawn after it.
            if (blended) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            } else {
                glDisable(GL_BLEND);
                glDepthMask(GL_TRUE);
            }
            // A textured lit item with lamps and shadows uses 1 + 2 + 4 = variant 7. An unlit one
            // drops the shadow bit but keeps the lamp bit, and the shader's uLit test then skips
            // the lamps.
            const Impl::MeshProgram& program = s.mesh[(it.texture >= 0 ? 1 : 0) | pointBit | (it.lit ? shadowBit : 0)];
            glUseProgram(program.id);
            glUniform1i(program.lit, it.lit ? 1 : 0);
            // The value stays in the program from one batch to the next, so it is set every time
            // and not only when shadows are refused.
            if (program.receive >= 0) glUniform1i(program.receive, it.receiveShadows ? 1 : 0);
            glBindTexture(GL_TEXTURE_2D,
                          it.texture >= 0 ? s.textures[static_cast<size_t>(it.texture)].id : s.whiteTexture);
            glBindVertexArray(g.vao);
            const size_t base = i * sizeof(Instance);
            for (GLuint col = 0; col < 4; ++col)
                glVertexAttribPointer(
                    4 + col, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                    reinterpret_cast<void*>(base + offsetof(Instance, model) + col * 4 * sizeof(float)));
            glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + offsetof(Instance, color)));
            glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + offsetof(Instance, uvTransform)));
            glVertexAttribPointer(10, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                                  reinterpret_cast<void*>(base + offsetof(Instance, emission)));
            glDrawElementsInstanced(GL_TRIANGLES, static_cast<GLsizei>(g.indexCount), GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(j - i));
            ++stats_.drawCalls;
            i = j;
        }
        // Does nothing when a see-through item has already brought the sky in.
        drawSky();
        glBindVertexArray(0);

        // Lines and particles, after the solid world, blended.
        s.flat.clear();
        for (int k = 0; k < view.visibleCount; ++k) {
            const Impl::Item& it = f.items[static_cast<size_t>(f.visible[static_cast<size_t>(view.firstVisible + k)])];
            if (it.kind != engine::DrawKind::Line || it.count < 2) continue;
            const int n = it.count;
            // Four points make three segments, or four when closed. The last segment of a loop
            // wraps to point 0 through the remainder below.
            const int segments = it.loop ? n : n - 1;
            for (int seg = 0; seg < segments; ++seg) {
                const engine::LinePoint& a = f.linePoints[static_cast<size_t>(it.first + seg)];
                const engine::LinePoint& b = f.linePoints[static_cast<size_t>(it.first + (seg + 1) % n)];
                const Vector3 along = b.position - a.position;
                // The cross product is at right angles to both the segment and the direction to
                // the eye, so the flat ribbon turns its broad side to the camera. It is worked out
                // per segment from the segment's middle.
                Vector3 side = Vector3::Cross(along, eye - (a.position + b.position) * 0.5f);
                // Looking straight along a segment, or a segment of no length, gives a cross
                // product near zero that has no direction to normalise. The camera's right side
                // takes its place.
                if (side.SqrMagnitude() < 1e-12f) side = camRight;
                side = side.Normalized();
                const Vector3 sa = side * (a.width * 0.5f), sb = side * (b.width * 0.5f);
                const FlatVertex q[4] = {
                    {{a.position.x - sa.x, a.position.y - sa.y, a.position.z - sa.z},
                     {0, 0},
                     {a.color.r, a.color.g, a.color.b, a.color.a}},
                    {{a.position.x + sa.x, a.position.y + sa.y, a.position.z + sa.z},
                     {0, 1},
                     {a.color.r, a.color.g, a.color.b, a.color.a}},
                    {{b.position.x + sb.x, b.position.y + sb.y, b.position.z + sb.z},
                     {1, 1},
                     {b.color.r, b.color.g, b.color.b, b.color.a}},
                    {{b.position.x - sb.x, b.position.y - sb.y, b.position.z - sb.z},
                     {1, 0},
                     {b.color.r, b.color.g, b.color.b, b.color.a}},
                };
                // Two triangles, 0-1-2 and 0-2-3, share the diagonal of the quad.
                for (int t : {0, 1, 2, 0, 2, 3}) s.flat.push_back(q[t]);
            }
        }
        // Lines and particles share one buffer. This marks the border between them, so each part
        // can be drawn with its own uRound setting.
        const size_t lineVertices = s.flat.size();
        // Particles of every system together, far to near, so see-through puffs blend over what
        // lies behind them.
        s.particleOrder.clear();
        for (int k = 0; k < view.visibleCount; ++k) {
            const Impl::Item& it = f.items[static_cast<size_t>(f.visible[static_cast<size_t>(view.firstVisible + k)])];
            if (it.kind != engine::DrawKind::Particles) continue;
            for (int p = 0; p < it.count; ++p) {
                const int index = it.first + p;
                const float depth = Vector3::Dot(f.billboards[static_cast<size_t>(index)].position - eye, camForward);
                s.particleOrder.emplace_back(depth, index);
            }
        }
        std::sort(s.particleOrder.begin(), s.particleOrder.end(),
                  [](const std::pair<float, int>& a, const std::pair<float, int>& b) { return a.first > b.first; });
        for (const auto& entry : s.particleOrder) {
            const engine::Billboard& bb = f.billboards[static_cast<size_t>(entry.second)];
            // Size is the full edge length, so half of it goes each way from the centre. Using the
            // camera's own axes keeps the quad parallel to the picture.
            const Vector3 r = camRight * (bb.size * 0.5f), u = camUp * (bb.size * 0.5f);
            const Vector3 c = bb.position;
            const float col[4] = {bb.color.r, bb.color.g, bb.color.b, bb.color.a};
            const Vector3 corners[4] = {c - r - u, c - r + u, c + r + u, c + r - u};
            const float uvs[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
            for (int t : {0, 1, 2, 0, 2, 3})
                s.flat.push_back({{corners[t].x, corners[t].y, corners[t].z},
                                  {uvs[t][0], uvs[t][1]},
                                  {col[0], col[1], col[2], col[3]}});
        }
        if (!s.flat.empty()) {
            glUseProgram(s.flatProgram);
            glUniformMatrix4fv(s.flatViewProjection, 1, GL_FALSE, vp);
            glBindVertexArray(s.flatVao);
            glBindBuffer(GL_ARRAY_BUFFER, s.flatBuffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(s.flat.size() * sizeof(FlatVertex)), s.flat.data(),
                         GL_STREAM_DRAW);
            // The winding of a ribbon depends on where the eye is, so culling would drop some of
            // them. The depth test is still on from the meshes, so solid things in front hide
            // lines and particles.
            glDisable(GL_CULL_FACE);
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            glDepthMask(GL_FALSE);
            if (lineVertices > 0) {
                glUniform1i(s.flatRound, 0);
                glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(lineVertices));
                ++stats_.drawCalls;
            }
            if (s.flat.size() > lineVertices) {
                glUniform1i(s.flatRound, 1);
                glDrawArrays(GL_TRIANGLES, static_cast<GLint>(lineVertices),
                             static_cast<GLsizei>(s.flat.size() - lineVertices));
                ++stats_.drawCalls;
            }
            glBindVertexArray(0);
        }
    }
    // Depth writes go back on for later clears, and the rest returns to OpenGL's usual defaults so
    // that the UI does not inherit the world's settings.
    glDepthMask(GL_TRUE);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glFrontFace(GL_CCW);
    glUseProgram(0);
    if (offscreen) {
        // Samples are resolved at the view's own size; a scaled view is then stretched smoothly.
        GLuint from = s.scene.fbo;
        // OpenGL cannot resolve samples and change the size in one copy: a multisampled source
        // needs rectangles of equal size. So four samples at reduced size take two steps, first
        // into resolve and then stretched. Four samples at full size, or a scaled view without
        // samples, need only the copy below.
        if (samples > 1 && scaled) {
            if (Impl::Ensure(s.resolve, width, height, 0, false)) {
                glBindFramebuffer(GL_READ_FRAMEBUFFER, s.scene.fbo);
                glBindFramebuffer(GL_DRAW_FRAMEBUFFER, s.resolve.fbo);
                glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
                from = s.resolve.fbo;
            }
        }
        glBindFramebuffer(GL_READ_FRAMEBUFFER, from);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // True when the source still has several samples, so the copy must keep its size. That is
        // the normal case for an unscaled view. It also applies when the resolve target could not
        // be built; the picture then stays at its own size in the window's lower left corner.
        const bool sameSize = from == s.scene.fbo && samples > 1;
        glBlitFramebuffer(0, 0, width, height, 0, 0, sameSize ? width : windowWidth, sameSize ? height : windowHeight,
                          GL_COLOR_BUFFER_BIT, scaled && !sameSize ? GL_LINEAR : GL_NEAREST);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    glViewport(0, 0, windowWidth, windowHeight);
}

}  // namespace app::window
