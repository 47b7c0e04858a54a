#pragma once
// A view into the world. Screen coordinates are pixels with the origin at the bottom-left of the
// screen; viewport coordinates run 0..1 over the camera's rect; the z of a screen or viewport
// point is the distance in front of the camera along its forward axis (negative: behind it).
#include <array>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Color.h"
#include "engine/math/Matrix4x4.h"
#include "engine/math/Plane.h"
#include "engine/math/Ray.h"
#include "engine/math/Vector.h"
#include "engine/render/Frustum.h"

namespace engine {

class Renderer;

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };

class Camera : public Component {
public:
    float fieldOfView = 60.0f;  // vertical, degrees
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.0f;
    bool orthographic = false;
    float orthographicSize = 5.0f;  // half the view height
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.30f, 0.47f, 0.0f};
    float depth = 0;       // cameras draw in increasing depth
    int cullingMask = ~0;  // layers this camera draws (bit per layer)
    int targetDisplay = 0;
    Rect rect{0, 0, 1, 1};  // part of the screen, 0..1
    // Per-layer draw distance; 0 = the far clip plane. Planar (along forward) unless spherical.
    std::array<float, 32> layerCullDistances{};
    bool layerCullSpherical = false;

    // The enabled camera on an active object tagged "MainCamera" (first made wins); or empty.
    static Camera* main();
    // Every enabled camera on an active object, in draw order (depth, then creation).
    static std::vector<Camera*> allCameras();

    // Width / height of the camera's pixel rect unless set explicitly.
    float aspect() const;
    void SetAspect(float a) { aspectOverride_ = a > 0 ? a : 0; }
    void ResetAspect() { aspectOverride_ = 0; }
    Rect pixelRect() const;
    int pixelWidth() const { return static_cast<int>(pixelRect().width); }
    int pixelHeight() const { return static_cast<int>(pixelRect().height); }

    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    Matrix4x4 cameraToWorldMatrix() const;

    Vector3 WorldToViewportPoint(Vector3 world) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const;
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    // Ray from the near plane through the point (z ignored).
    Ray ViewportPointToRay(Vector3 viewport) const;
    Ray ScreenPointToRay(Vector3 screen) const;

    // Left, right, bottom, top, near, far; normals point into the view volume.
    FrustumPlanes frustumPlanes() const;
    // Frustum, culling mask and layer cull distance test of the renderer's world bounds.
    bool IsVisible(const Renderer& renderer) const;
    bool IsVisible(const Bounds& worldBounds, int layer, const FrustumPlanes& planes) const;

protected:
    void OnCreate() override;

private:
    float aspectOverride_ = 0;
};

}  // namespace engine
