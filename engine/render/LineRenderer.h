#pragma once
// A strip of points drawn as a flat ribbon facing the camera (guide lines, trails).
#include <vector>

#include "engine/math/Color.h"
#include "engine/render/Renderer.h"

namespace engine {

class LineRenderer : public Renderer {
public:
    float startWidth = 0.1f;
    float endWidth = 0.1f;
    float widthMultiplier = 1.0f;
    Color startColor = Color::white;
    Color endColor = Color::white;
    bool useWorldSpace = true;  // otherwise points are local to the object
    bool loop = false;

    int positionCount() const { return static_cast<int>(positions_.size()); }
    void SetPositionCount(int count);        // new points start at the origin
    void SetPosition(int index, Vector3 p);  // an index outside the strip is an error (logged)
    Vector3 GetPosition(int index) const;
    void SetPositions(std::vector<Vector3> points) { positions_ = std::move(points); }
    const std::vector<Vector3>& positions() const { return positions_; }
    Vector3 WorldPosition(int index) const;
    // Width at a fraction 0..1 along the strip.
    float WidthAt(float t) const;

    Bounds bounds() const override;
    bool HasGeometry() const override { return positions_.size() >= 2; }

private:
    std::vector<Vector3> positions_;
};

}  // namespace engine
