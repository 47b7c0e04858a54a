// Cameras, world and UI placement, debug lines and looping particles: the helpers tools and
// prototypes use; the game itself calls none of them.
#include "engine/core/Engine.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/util/TovrinExtensions.h"

namespace Tovrin::Extensions {

using engine::Camera;
using engine::Color;
using engine::Vector2;
using engine::Vector3;

// Turns screen and pointer positions into world positions, sets camera viewports, and builds
// sprites, text, debug lines and looping particle effects at run time. The coordinate helpers go
// through Pick, so a null camera means the main one, and they return zero when there is no main
// camera either. The viewport and culling helpers work only on the camera they are given.
// DrawSprite and DrawTextUI share this cached canvas transform, which GetCanvasTransform fills on
// first need.
engine::Ref<engine::Transform> TovrinExtensions::cachedCanvasTransform;

namespace {
Camera* Pick(Camera* camera) {
    return camera ? camera : Camera::main();
}
}  // namespace

// Tests one bit of the mask. With a cullingMask of 5 (binary 101), layer 2 gives 5 & 4 = 4, so
// true, and layer 1 gives 5 & 2 = 0, so false.
bool TovrinExtensions::IsInCullingMask(const Camera* camera, int layer) {
    // The range check must come before the shift: shifting a 32-bit value by a negative count, or
    // by 32 or more, is undefined behaviour.
    if (!camera || layer < 0 || layer > 31) return false;
    // Compared with != 0 rather than > 0 because layer 31 is the sign bit, which makes the masked
    // int negative.
    return (camera->cullingMask & static_cast<int>(1u << layer)) != 0;
}

void TovrinExtensions::ChangeViewport(Camera* camera, engine::Rect rect) {
    if (!camera) {
        engine::Log::Warning("Camera is null! Unable to change viewport.");
        return;
    }
    camera->rect = rect;
}

void TovrinExtensions::ChangeViewport(Camera* camera, float x, float y, float width, float height) {
    ChangeViewport(camera, engine::Rect(x, y, width, height));
}

void TovrinExtensions::ChangeViewport(Camera* camera, Vector2 position, Vector2 size) {
    ChangeViewport(camera, engine::Rect(position.x, position.y, size.x, size.y));
}

// Resizes the viewport and keeps its current x and y. The null check is repeated here because
// camera->rect is read before the Rect overload gets to run its own check.
void TovrinExtensions::ChangeViewport(Camera* camera, float width, float height) {
    if (!camera) {
        engine::Log::Warning("Camera is null! Unable to change viewport.");
        return;
    }
    ChangeViewport(camera, engine::Rect(camera->rect.x, camera->rect.y, width, height));
}

engine::Transform* TovrinExtensions::GetCanvasTransform() {
    // The reference also tests empty once its canvas has been destroyed, so the next call searches
    // again. With no canvas in the scene an empty reference is stored, and each call repeats the
    // search until one appears.
    if (!cachedCanvasTransform) {
        auto* canvas = engine::FindObjectOfType<engine::ui::Canvas>();
        cachedCanvasTransform = engine::Ref<engine::Transform>(canvas ? canvas->transform() : nullptr);
    }
    return cachedCanvasTransform.get();
}

// Follows the pointer's view ray to the z = 0 plane. Setting z afterwards removes rounding error
// and flattens the near-plane point returned for a parallel ray.
Vector3 TovrinExtensions::GetMouseWorldPosition(Camera* camera) {
    Vector3 p = GetWorldPositionFromUI_Perspective(engine::Input::mousePosition(), camera);
    p.z = 0;
    return p;
}

Vector3 TovrinExtensions::GetMouseWorldPositionWithZ(Camera* camera) {
    return GetMouseWorldPositionWithZ(Vector3(engine::Input::mousePosition()), camera);
}

// The z of screenPosition is passed on as the depth for the conversion, so the caller decides how
// far from the camera the result lies.
Vector3 TovrinExtensions::GetMouseWorldPositionWithZ(Vector3 screenPosition, Camera* camera) {
    Camera* cam = Pick(camera);
    if (!cam) return Vector3::zero;
    return cam->ScreenToWorldPoint(screenPosition);
}

// The pointer position has z = 0, so a fromPosition off that plane gives a direction with a z
// part. From (0, 0, 0) to a pointer at (3, 4, 0) the result is (0.6, 0.8, 0).
Vector3 TovrinExtensions::GetDirToMouse(Vector3 fromPosition, Camera* camera) {
    return (GetMouseWorldPosition(camera) - fromPosition).Normalized();
}

// Searches the scene for the event system on each call, and answers false when there is none.
bool TovrinExtensions::IsPointerOverUI() {
    auto* events = engine::FindObjectOfType<engine::ui::EventSystem>();
    return events && events->IsPointerOverGameObject();
}

// Drops the depth that WorldToScreenPoint returns, so the result alone can't tell a point in front
// of the camera from one behind it.
Vector2 TovrinExtensions::GetWorldUIPosition(Vector3 worldPosition, Camera* worldCamera) {
    Camera* cam = Pick(worldCamera);
    if (!cam) return Vector2::zero;
    Vector3 screen = cam->WorldToScreenPoint(worldPosition);
    return {screen.x, screen.y};
}

// Uses the near clip distance as the depth, which puts the result on the near plane, right in
// front of the camera.
Vector3 TovrinExtensions::GetWorldPositionFromUI(Vector2 screenPosition, Camera* worldCamera) {
    Camera* cam = Pick(worldCamera);
    if (!cam) return Vector3::zero;
    return cam->ScreenToWorldPoint(Vector3(screenPosition.x, screenPosition.y, cam->nearClipPlane));
}

// Flattens the near-plane point without following the view ray, so x and y stay as they were on
// that plane. GetWorldPositionFromUI_Perspective is the one that travels along the ray to z = 0.
Vector3 TovrinExtensions::GetWorldPositionFromUIZeroZ(Vector2 screenPosition, Camera* worldCamera) {
    Vector3 p = GetWorldPositionFromUI(screenPosition, worldCamera);
    p.z = 0;
    return p;
}

Vector3 TovrinExtensions::GetWorldPositionFromUI_Perspective(Vector2 screenPosition, Camera* worldCamera) {
    Camera* cam = Pick(worldCamera);
    if (!cam) return Vector3::zero;
    const engine::Ray ray = cam->ScreenPointToRay(Vector3(screenPosition.x, screenPosition.y, 0));
    // A ray parallel to the plane never meets it: keep the point under the pointer on the near plane.
    if (std::fabs(ray.direction.z) < 1e-6f) return ray.origin;
    // Solves origin.z + distance * direction.z = 0. With origin.z = -10 and direction.z = 0.5 the
    // distance is 20, and -10 + 20 * 0.5 = 0. The parallel check above keeps the divisor away from
    // zero.
    const float distance = -ray.origin.z / ray.direction.z;
    return ray.GetPoint(distance);
}

engine::SceneObject* TovrinExtensions::CreateWorldSprite(engine::Transform* parent, std::string name,
                                                         std::shared_ptr<engine::Texture2D> sprite,
                                                         Vector3 localPosition, Vector3 localScale, Color color) {
    auto* obj = engine::SceneObject::Create(std::move(name), parent);
    obj->transform()->SetLocalPosition(localPosition);
    obj->transform()->SetLocalScale(localScale);
    obj->AddComponent<engine::MeshFilter>()->sharedMesh = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Quad);
    // Each call makes its own material, so a later colour change on this one leaves other sprites
    // alone.
    auto material = std::make_shared<engine::Material>("Sprites/Default", "WorldSprite");
    material->SetColor(color);
    // Without a sprite no texture is set, and the quad has only the material's colour.
    if (sprite) material->SetTexture("_MainTex", std::move(sprite));
    obj->AddComponent<engine::MeshRenderer>()->SetSharedMaterials({material});
    return obj;
}

// Unlike DrawTextUI, this never looks for a canvas: the label goes under the given parent and is
// placed by local position, not anchored position.
engine::ui::Text* TovrinExtensions::CreateWorldText(std::string text, engine::Transform* parent, Vector3 localPosition,
                                                    int fontSize, Color color) {
    auto* obj = engine::SceneObject::Create("World_Text", parent);
    auto* label = obj->AddComponent<engine::ui::Text>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->color = color;
    label->font = GetDefaultFont();
    label->alignment = engine::ui::TextAnchor::MiddleCenter;
    obj->transform()->SetLocalPosition(localPosition);
    return label;
}

engine::ui::Image* TovrinExtensions::DrawSprite(Color color, Vector2 anchoredPosition, Vector2 size, std::string name,
                                                engine::Transform* parent) {
    // A given parent wins, and the shared canvas is only the fallback. When neither exists nothing
    // is created and the caller gets null, so the result needs a check before use.
    if (!parent) parent = GetCanvasTransform();
    if (!parent) {
        engine::Log::Warning("DrawSprite: there is no canvas to draw on");
        return nullptr;
    }
    auto* obj = engine::SceneObject::Create(std::move(name), parent);
    auto* image = obj->AddComponent<engine::ui::Image>();
    image->color = color;
    auto* rt = image->rectTransform();
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(anchoredPosition);
    return image;
}

engine::ui::Text* TovrinExtensions::DrawTextUI(std::string text, Vector2 anchoredPosition, int fontSize,
                                               engine::Transform* parent) {
    if (!parent) parent = GetCanvasTransform();
    if (!parent) {
        engine::Log::Warning("DrawTextUI: there is no canvas to draw on");
        return nullptr;
    }
    auto* obj = engine::SceneObject::Create("Text", parent);
    auto* label = obj->AddComponent<engine::ui::Text>();
    label->text = std::move(text);
    label->fontSize = fontSize;
    label->font = GetDefaultFont();
    label->rectTransform()->SetAnchoredPosition(anchoredPosition);
    return label;
}

// The fifth point repeats the first to close the outline. All corners use minXY.z, and maxXY.z is
// ignored. Position zero and size 1 pass the corners through DebugDrawLines unchanged.
engine::SceneObject* TovrinExtensions::DebugDrawRectangle(Vector3 minXY, Vector3 maxXY, Color color, float duration) {
    return DebugDrawLines(Vector3::zero, color, 1.0f, duration,
                          {{minXY.x, minXY.y, minXY.z},
                           {maxXY.x, minXY.y, minXY.z},
                           {maxXY.x, maxXY.y, minXY.z},
                           {minXY.x, maxXY.y, minXY.z},
                           {minXY.x, minXY.y, minXY.z}});
}

engine::SceneObject* TovrinExtensions::DebugDrawLines(Vector3 position, Color color, float size, float duration,
                                                      const std::vector<Vector3>& points) {
    // A line needs two points; with fewer, no object is created and the result is null.
    if (points.size() < 2) return nullptr;
    auto* obj = engine::SceneObject::Create("Debug_Lines");
    auto* line = obj->AddComponent<engine::LineRenderer>();
    std::vector<Vector3> world;
    world.reserve(points.size());
    // Points are scaled first and then offset: position (1, 0, 0), size 2 and point (3, 1, 0) give
    // (7, 2, 0).
    for (const Vector3& p : points) world.push_back(position + p * size);
    line->SetPositions(std::move(world));
    line->startColor = line->endColor = color;
    line->startWidth = line->endWidth = 0.02f;
    // The object is already scheduled for destruction when it is returned, so callers must not
    // keep the pointer beyond the duration. A negative duration counts as zero.
    engine::Destroy(obj, std::max(duration, 0.0f));
    return obj;
}

engine::RoutineHandle TovrinExtensions::PlayParticleWithLoopDelay(engine::ParticleSystem* particleSystem,
                                                                  engine::Component* host, float loopDelay) {
    if (!host) {
        engine::Log::Error("PlayParticleWithLoopDelay: a host component is required to run the loop");
        return {};
    }
    if (!particleSystem) {
        engine::Log::Error("PlayParticleWithLoopDelay: the particle system is missing");
        return {};
    }
    // The lambda captures nothing on purpose. Parameters are copied into the coroutine frame,
    // while captures would stay in the lambda object, which is gone once this function returns and
    // the loop is still waiting.
    auto loop = [](engine::Ref<engine::ParticleSystem> ps, float delay) -> engine::Routine {
        while (ps) {
            ps->Play();
            // The duration is read again in each cycle, so changes to it take effect. With
            // duration 2 and delay 3, play starts at about 0, 5 and 10 seconds.
            co_await engine::Seconds(ps->main.duration);
            // The particle system may be destroyed during either wait. This check covers the first
            // one, and the loop condition covers the second.
            if (!ps) co_return;
            ps->Stop();
            co_await engine::Seconds(delay);
        }
    };
    return host->StartRoutine(loop(engine::Ref<engine::ParticleSystem>(particleSystem), loopDelay));
}

}  // namespace Tovrin::Extensions
