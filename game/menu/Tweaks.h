#pragma once
// Tunes the device for the whole run: frame rate, the logger switch, vertical sync, screen sleep,
// the automatic quality level and a resolution scaler. Lives once, across scene changes.
#include "engine/core/Hook.h"
#include "engine/device/Screen.h"
#include "game/core/Singleton.h"

class Tweaks final : public Tovrin::Singleton::SingletonPresistent<Tweaks> {
public:
    bool debugMode = false;
    bool autoDetectGraphicSettings = true;
    int lowMemoryDevice = 3072;
    int systemMemorySize = 0;
    int SystemMemorySize() const { return systemMemorySize; }
    void SetSystemMemorySize(int mb) { systemMemorySize = mb; }

    void SetFrameRate();
    void DisableLogging();
    void DisableVSync();
    void DisableScreenTimeout();
    void AutoDetectGraphicSettings();
    void CollectGarbage();
    // Draws the 3-D view at `percentage` (0..1) of the window's size; the window itself, and the
    // UI drawn over the view, keep their size, so choosing a scale twice never shrinks anything twice.
    void SetResolution(float percentage);
    static int QualityForMemory(int memoryMb);

    void OnCreate() override;
    void OnDestroy() override;

private:
    void OnSceneLoaded(const std::string& sceneName, bool additive);
    engine::HookToken sceneLoadedToken_ = 0;
    bool subscribed_ = false;
};
