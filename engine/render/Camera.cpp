/*
 * Derives a camera's matrices from its transform and settings, converts points between world,
 * viewport and screen space, and decides what it can see. The pixel rectangle gives the aspect,
 * which shapes the projection; the view matrix is the inverse of the camera's pose. These are
 * worked out anew on each call, so changed settings take effect at once, but callers with many
 * tests should reuse the results. View-space z is the distance ahead of the camera.
 */
#include "engine/render/Camera.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Renderer.h"

namespace engine {

void Camera::OnCreate() {
    RenderSystem::Get().Register(this);
}

Camera* Camera::main() {
    // Asks only for an existing render system; without one there is no main camera and the answer
    // is null.
    RenderSystem* sys = RenderSystem::GetIfExists();
    return sys ? sys->MainCamera() : nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    RenderSystem* sys = RenderSystem::GetIfExists();
    return sys ? sys->ActiveCameras() : std::vector<Camera*>{};
}

Rect Camera::pixelRect() const {
    RenderSystem* sys = RenderSystem::GetIfExists();
    const float w = static_cast<float>(sys ? sys->screenWidth() : 1280);
    const float h = static_cast<float>(sys ? sys->screenHeight() : 720);
    // Clamps the two edges rather than the size, so a rectangle hanging off the screen is cut: x =
    // -0.5 with width 1 covers 0 to 0.5, which is 640 of 1280 pixels.
    const float x0 = Mathf::Clamp01(rect.x), y0 = Mathf::Clamp01(rect.y);
    const float x1 = Mathf::Clamp01(rect.x + rect.width), y1 = Mathf::Clamp01(rect.y + rect.height);
    return {x0 * w, y0 * h, std::max(0.0f, x1 - x0) * w, std::max(0.0f, y1 - y0) * h};
}

float Camera::aspect() const {
    if (aspectOverride_ > 0) return aspectOverride_;
    const Rect r = pixelRect();
    // A rectangle without height yields 1 instead of a division by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Matrix4x4 Camera::cameraToWorldMatrix() const {
    const Transform* t = transform();
    // Uses unit scale whatever the object's own scale is, so view-space distances stay in world
    // units.
    return t ? Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one) : Matrix4x4::Identity();
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    return cameraToWorldMatrix().Inverse();
}

Matrix4x4 Camera::projectionMatrix() const {
    const float a = aspect();
    const float n = std::max(nearClipPlane, 1e-4f);
    // Keeps the far plane beyond the near one, so the depth range never collapses: near 0.3 with
    // far 0.1 gives far 0.301.
    const float f = std::max(farClipPlane, n + 1e-3f);
    if (orthographic)
        return Matrix4x4::Ortho(-orthographicSize * a, orthographicSize * a, -orthographicSize, orthographicSize, n, f);
    return Matrix4x4::Perspective(Mathf::Clamp(fieldOfView, 1e-2f, 179.0f), a, n, f);
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Vector3 view = worldToCameraMatrix().MultiplyPoint3x4(world);
    const Vector4 clip = projectionMatrix() * Vector4(view, 1.0f);
    float w = clip.w;
    // A point in the camera's own plane has w near 0 under perspective. Nudging w while keeping
    // its sign avoids dividing by zero without flipping the point to the other side.
    if (std::fabs(w) < 1e-7f) w = w < 0 ? -1e-7f : 1e-7f;
    // Maps -1..1 to 0..1, so the centre is 0.5. The third value is view depth, not clip depth,
    // which is what ViewportToWorldPoint expects back.
    return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, view.z};
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = pixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = pixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.0f, r.height > 0 ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToWorldPoint(Vector3 v) const {
    const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    Vector3 view;
    if (orthographic) {
        view = {nx * orthographicSize * aspect(), ny * orthographicSize, v.z};
    } else {
        const float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
        // The view widens in proportion to depth. At a 90 degree field of view t is 1, so with
        // aspect 1 the right edge (v.x = 1) at depth 10 lies 10 units to the side.
        view = {nx * t * aspect() * v.z, ny * t * v.z, v.z};
    }
    return cameraToWorldMatrix().MultiplyPoint3x4(view);
}

Vector3 Camera::ScreenToWorldPoint(Vector3 s) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(s));
}

Ray Camera::ViewportPointToRay(Vector3 v) const {
    const float nx = v.x * 2.0f - 1.0f, ny = v.y * 2.0f - 1.0f;
    const Matrix4x4 toWorld = cameraToWorldMatrix();
    if (orthographic) {
        // Orthographic rays are parallel: the viewport position shifts the origin on the near
        // plane, and the direction is the camera's forward for each of them.
        const Vector3 origin{nx * orthographicSize * aspect(), ny * orthographicSize, nearClipPlane};
        return Ray(toWorld.MultiplyPoint3x4(origin), toWorld.MultiplyVector(Vector3::forward));
    }
    const float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    const Vector3 dir{nx * t * aspect(), ny * t, 1.0f};
    // dir has a z of 1, so scaling it by nearClipPlane puts the origin exactly on the near plane.
    return Ray(toWorld.MultiplyPoint3x4(dir * nearClipPlane), toWorld.MultiplyVector(dir));
}

Ray Camera::ScreenPointToRay(Vector3 s) const {
    return ViewportPointToRay(ScreenToViewportPoint(s));
}

FrustumPlanes Camera::frustumPlanes() const {
    // The view matrix applies first, then the projection, so the planes come out in world space
    // and world bounds can be tested directly.
    return CalculateFrustumPlanes(projectionMatrix() * worldToCameraMatrix());
}

bool Camera::IsVisible(const Renderer& renderer) const {
    if (!renderer.isActiveAndEnabled() || !renderer.HasGeometry() || !renderer.gameObject()) return false;
    // Works out the planes for this one renderer; for many renderers, compute them once and call
    // the other overload.
    return IsVisible(renderer.bounds(), renderer.gameObject()->layer(), frustumPlanes());
}

bool Camera::IsVisible(const Bounds& b, int layer, const FrustumPlanes& planes) const {
    // The range check must come first, as layer is used both as a shift count and as an array
    // index. A mask of 8 lets only layer 3 through: 8 >> 3 leaves bit 0 set.
    if (layer < 0 || layer > 31 || ((static_cast<unsigned>(cullingMask) >> layer) & 1u) == 0) return false;
    if (!TestPlanesAABB(planes, b)) return false;
    const float cull = layerCullDistances[static_cast<size_t>(layer)];
    // A cull distance of zero or less sets no limit for the layer.
    if (cull > 0 && transform()) {
        const Vector3 eye = transform()->position();
        if (layerCullSpherical) return b.SqrDistance(eye) <= cull * cull;
        const Vector3 f = transform()->forward();
        // Depth of the box's nearest corner along the view direction: the centre's depth minus the
        // extents projected on forward. Looking along z at a box 50 ahead with extents of 5, it is
        // 45, so a limit of 40 culls the box and 45 keeps it.
        const float nearest =
            Vector3::Dot(b.center - eye, f) -
            (b.extents.x * std::fabs(f.x) + b.extents.y * std::fabs(f.y) + b.extents.z * std::fabs(f.z));
        return nearest <= cull;
    }
    return true;
}

}  // namespace engine
