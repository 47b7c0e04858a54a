#pragma once
// Canvases (screen-space overlays) and canvas groups.
#include "engine/core/Component.h"
#include "engine/math/Vector.h"

namespace engine {
class SceneObject;
}

namespace engine::ui {

class RectTransform;

enum class CanvasScaleMode { ConstantPixelSize, ScaleWithScreenSize };

// A root canvas covers the whole screen (Screen::width() x Screen::height()) and is drawn over the
// 3-D view. Canvases draw in ascending sortingOrder; equal orders draw in hierarchy order (later on
// top). A canvas nested in another one is drawn as part of its parent.
class Canvas final : public Component {
public:
    int sortingOrder = 0;
    CanvasScaleMode scaleMode = CanvasScaleMode::ScaleWithScreenSize;
    float scaleFactor = 1;  // ConstantPixelSize
    // ScaleWithScreenSize: the layout is authored for this resolution and scaled to the screen,
    // blending between matching its width (0) and its height (1).
    Vector2 referenceResolution{1280, 720};
    float matchWidthOrHeight = 0.5f;

    float EffectiveScaleFactor() const;
    // Canvas units across the screen.
    Vector2 SizeInCanvasUnits() const;
    bool isRootCanvas() const;
    RectTransform* rectTransform();

    void OnCreate() override;
    void OnEnable() override;
    void OnDisable() override;
};

// Opacity and input switches for a whole subtree. Nested groups multiply alpha and AND the flags
// (unless a group ignores its parents). A group that does not block raycasts lets pointers through
// to what lies behind; one that is not interactable still blocks but its controls do not react.
class CanvasGroup final : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;
};

struct GroupState {
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};
// The combined state of the enabled groups on the object and its ancestors.
GroupState EffectiveGroupState(const SceneObject& obj);
// Folds the object's own enabled groups into the state inherited from its parent.
GroupState ApplyGroups(GroupState inherited, const SceneObject& obj);

// The root canvas an object is drawn on (null when none is above it).
Canvas* RootCanvasOf(const SceneObject& obj);

}  // namespace engine::ui
