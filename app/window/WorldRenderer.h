#pragma once
// The OpenGL 3.3 view of the world: draws engine/render's per-frame draw list.
//
// Capture and drawing are apart. Capture runs inside Engine::Tick (the render phase hands the draw
// list over): meshes and textures that are new or changed are uploaded there, while the engine's
// pointers are valid, and the frame is kept as plain data with handles to those uploads. Drawing
// runs after the tick, as often as the display wants, and blends every pose between the last two
// captured frames, so motion is smooth whether the display is faster or slower than the game.
//
//   meshes       instanced by (mesh, texture, mirror), nearest first within a batch; lit by the
//                frame's directional light (or a soft default sun when the scene has no light at
//                all) and up to four point or spot lights; the ambient setting (flat; sky /
//                equator / ground by the normal; or, in skybox mode, the colours of the drawn
//                sky); fog (linear, exponential, exponential squared); material colour, main
//                texture with its tiling and offset, vertex colours. Sun and ambient are worked
//                out per vertex, point lights and fog per pixel. Shaders named "Unlit/...",
//                "Sprites/..." or "...Particles..." are drawn unlit; see-through ones after the
//                solid ones, back to front
//   sky          cameras that clear to the skybox get a gradient from the horizon (the fog colour
//                when there is fog) to the zenith (the skybox material's tint or colour), drawn
//                after the solid world where nothing covers it
//   lines        ribbons facing the camera, with the width and colour along the strip
//   particles    round soft billboards
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/RenderFrame.h"

namespace app::window {

class BodyInterpolation;

struct WorldStats {
    int cameras = 0;
    int meshItems = 0;
    int drawCalls = 0;
    int uploadedMeshes = 0;  // resident on the GPU
    int uploadedTextures = 0;
    int shadowMapSize = 0;  // texels a side, 0 = no shadows this picture
    int samples = 0;        // multisampling of the 3-D view, 0 = none
};

class WorldRenderer {
public:
    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Needs the window's OpenGL context current. On failure `error` says why.
    bool Init(std::string& error);
    void Shutdown();

    // Inside the tick (render phase): uploads what changed and keeps a copy of the frame.
    void Capture(const engine::RenderFrame& frame, const BodyInterpolation* bodies);
    // After every tick: what the tick captured becomes the newest frame and the newest one the
    // previous. A tick that captured nothing (no render system yet) leaves an empty world.
    void EndTick();
    // Draws the world into the window's framebuffer, `alpha` (0..1) of the way from the previous
    // captured frame to the newest one. The frame's quality settings decide the sun's shadows, the
    // multisampling and the resolution the 3-D view is drawn at before it is stretched to the window.
    void Draw(float alpha, int windowWidth, int windowHeight);

    const WorldStats& stats() const { return stats_; }

private:
    struct Impl;
    Impl* impl_;
    WorldStats stats_;
};

}  // namespace app::window
