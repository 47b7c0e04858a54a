#pragma once
// One frame's draw list, built by the render system after the frame's logic and handed to the
// active renderer. Pointers in it are valid only during IRenderer::Submit. The lists keep their
// storage from frame to frame, so a steady scene allocates nothing here.
#include <cstdint>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/RenderSettings.h"

namespace engine {

class Mesh;
class Material;
class Texture2D;

enum class DrawKind { Mesh, Line, Particles };

struct DrawItem {
    DrawKind kind = DrawKind::Mesh;
    int32_t rendererId = 0;  // instance id of the renderer component
    int layer = 0;
    Matrix4x4 localToWorld;
    Bounds worldBounds;
    const Mesh* mesh = nullptr;          // Mesh items
    const Material* material = nullptr;  // empty: the front end's default material
    Color color = Color::white;          // the material's "_Color"
    Color emission{0, 0, 0, 0};          // glow added on top of the lit colour (see Emission.h)
    const Texture2D* mainTexture = nullptr;
    Vector2 mainTextureScale = Vector2::one;
    Vector2 mainTextureOffset = Vector2::zero;
    bool castShadows = true;
    bool receiveShadows = true;
    // Line and Particles items: a range of RenderFrame::linePoints or ::billboards.
    int first = 0;
    int count = 0;
    bool loop = false;  // lines
};

struct LinePoint {
    Vector3 position;  // world
    float width;
    Color color;
};

struct Billboard {
    Vector3 position;  // world
    float size;
    Color color;
};

struct CameraView {
    int32_t cameraId = 0;
    Matrix4x4 worldToCamera;
    Matrix4x4 projection;
    Vector3 position;
    Rect pixelRect;
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor;
    float depth = 0;
    int targetDisplay = 0;
    // Items this camera sees: RenderFrame::visible[firstVisible .. firstVisible + visibleCount).
    int firstVisible = 0;
    int visibleCount = 0;
};

struct LightItem {
    int32_t lightId = 0;
    LightType type = LightType::Point;
    Vector3 position;
    Vector3 direction;  // the light's forward
    Color color;
    float intensity = 1;
    float range = 10;
    float spotAngle = 30;
    LightShadows shadows = LightShadows::None;
    bool important = false;
};

struct RenderFrame {
    int64_t frameCount = 0;
    int screenWidth = 0, screenHeight = 0;
    std::vector<CameraView> cameras;  // in draw order
    std::vector<DrawItem> items;      // every renderer seen by at least one camera, once
    std::vector<int> visible;         // item indices, grouped per camera
    std::vector<LinePoint> linePoints;
    std::vector<Billboard> billboards;
    std::vector<LightItem> lights;
    RenderSettings environment;
    QualitySettings::State quality;
    bool dark = false;  // dusk or night: lamps that glow only in the dark are lit
    // Items that stand for a static batch (many renderers merged into one mesh); counted in items.
    int staticBatchItems = 0;

    void Clear() {
        cameras.clear();
        items.clear();
        visible.clear();
        linePoints.clear();
        billboards.clear();
        lights.clear();
        staticBatchItems = 0;
    }
};

}  // namespace engine
