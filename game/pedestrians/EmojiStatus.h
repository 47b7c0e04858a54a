#pragma once
// The icon over a pedestrian's head: shown on death, hidden again by an animation or a hook. While
// shown it turns its face to the main camera.
#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace engine {
class SceneObject;
}

class EmojiStatus final : public engine::Component {
public:
    engine::Ref<engine::SceneObject> Emoji;
    void EmojiDeactive();
    static void RegisterMethods();  // "EmojiDeactive" for animation events and hooks

private:
    void OnLateUpdate() override;
};
