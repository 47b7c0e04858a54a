#pragma once
// How the world renderer groups a frame's meshes into draw calls, apart from OpenGL so the
// grouping can be counted without a display (tests, the renderer's benchmark).
//
// Solid meshes that share a key (mesh, texture, mirroring, lit or not, shadow receiving) go into
// one instanced draw; see-through ones are drawn one by one, back to front. Each camera that
// clears to the sky adds one draw for it, lines and particles one each; the sun's shadow pass
// adds one instanced draw per mesh among the shadow casters.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace app::window {

// "Unlit/...", "Sprites/..." and "...Particles..." shaders take no light.
bool IsUnlitShader(const std::string& shader);
// Sprites, particles and "Transparent"/"Fade" shaders blend with what is behind them.
bool IsBlendedShader(const std::string& shader);

// A matrix that turns the world inside out (negative scale): front faces wind the other way.
bool IsMirroring(const engine::Matrix4x4& m);

struct DrawKey {
    bool blended = false;
    bool lit = true;
    bool mirrored = false;
    bool receiveShadows = true;
    int mesh = 0;      // the renderer's slot for the mesh
    int texture = -1;  // its slot for the texture, -1 = none
};
// Sorts solid before see-through; equal packed keys share one instanced draw.
uint64_t PackDrawKey(const DrawKey& key);

struct DrawCounts {
    int drawCalls = 0;
    int meshItems = 0;      // mesh instances drawn, over all cameras (and the shadow pass)
    int64_t triangles = 0;  // over all of them
};

enum class Submission {
    Instanced,     // as the world renderer draws
    OnePerObject,  // every mesh item its own draw call: what drawing without batching costs
};

// The draw calls and triangles the world renderer submits for `frame`; `shadows` adds the sun's
// shadow pass (when the quality level draws one). Textures' own see-through pixels are not
// known here: only the colour's alpha and the shader name make a mesh see-through.
DrawCounts CountDraws(const engine::RenderFrame& frame, Submission how, bool shadows);

// The size the 3-D view is drawn at before it is stretched over the window: the window's size
// times the resolution scale (kept within 0.25..1, a broken value draws at full size), each side
// rounded and at least one pixel.
struct TargetSize {
    int width = 1, height = 1;
};
TargetSize SceneTargetSize(int windowWidth, int windowHeight, float resolutionScale);

// Which point and spot lights get the `slots` per-pixel light slots: lights marked important
// first, then the ones nearest `eye`, measured to the edge of their reach. The first `slots`
// entries of `order` (reach, index into `lights`) are the chosen ones, best first; `order` keeps
// its storage from frame to frame.
void PickPixelLights(const std::vector<engine::LightItem>& lights, engine::Vector3 eye, int slots,
                     std::vector<std::pair<float, int>>& order);

}  // namespace app::window
