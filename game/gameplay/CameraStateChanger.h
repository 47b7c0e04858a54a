#pragma once
// The camera button of the walking character: cycles its camera through "Default", "FAR" and "FPS".
#include "engine/core/Component.h"
#include "packages/character/CharacterParts.h"

class CameraStateChanger final : public engine::Component {
public:
    engine::Ref<character::ThirdPersonInput> tpInput;
    int cameraSwitchCount = 0;

    void ChangeCamera();

    void OnStart() override;
};
