#pragma once
// The performance overlay: frame time, frame rate (now and on average), processor, quality level,
// operating system, memory and graphics device, refreshed once a second in the corner of the window.
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "game/core/Singleton.h"

class ProfileReader final : public Tovrin::Singleton::SingletonPresistent<ProfileReader> {
public:
    std::string SB;
    engine::Ref<engine::ui::Text> txt;
    float updateInterval = 1;
    float lastInterval = 0;
    float frames = 0;
    float framesavtick = 0;
    float framesav = 0;

    // The text for one refresh; split out so its layout can be checked without a window.
    static std::string Format(float fps, float averageFps);

    void OnStart() override;
    void OnUpdate() override;
    void OnDisable() override;

private:
    void MakeLabel();
};
