/*
 * Stores the points of a line and works out their world positions, the ribbon's width and its
 * bounding box. Points are kept as given and converted on each read in WorldPosition, so with
 * useWorldSpace off the bounds follow the object's transform.
 */
#include "engine/render/LineRenderer.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/core/Transform.h"

namespace engine {

void LineRenderer::SetPositionCount(int count) {
    // A negative count empties the line; shrinking drops points from the end.
    positions_.resize(static_cast<size_t>(std::max(0, count)));
}

void LineRenderer::SetPosition(int index, Vector3 p) {
    if (index < 0 || index >= positionCount()) {
        Log::Error("Line on '" + name() + "': position " + std::to_string(index) + " is outside the " +
                   std::to_string(positionCount()) + " points of the line");
        return;
    }
    positions_[static_cast<size_t>(index)] = p;
}

Vector3 LineRenderer::GetPosition(int index) const {
    if (index < 0 || index >= positionCount()) return Vector3::zero;
    return positions_[static_cast<size_t>(index)];
}

Vector3 LineRenderer::WorldPosition(int index) const {
    const Vector3 p = GetPosition(index);
    return useWorldSpace || !transform() ? p : transform()->TransformPoint(p);
}

float LineRenderer::WidthAt(float t) const {
    return Mathf::Lerp(startWidth, endWidth, t) * widthMultiplier;
}

Bounds LineRenderer::bounds() const {
    if (positions_.empty()) return TransformBounds(Bounds());
    Bounds b(WorldPosition(0), Vector3::zero);
    for (int i = 1; i < positionCount(); ++i) b.Encapsulate(WorldPosition(i));
    // Makes room for the ribbon's thickness at its wider end; a negative result adds nothing
    // instead of shrinking the box.
    b.Expand(std::max(std::max(startWidth, endWidth) * widthMultiplier, 0.0f));
    return b;
}

}  // namespace engine
