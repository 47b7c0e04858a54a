#pragma once
// A parking spot: a quarter of a second after the player's side enters it, it announces the
// parking with its type. The spot stays and announces again on every entry.
#include <string_view>

#include "engine/core/Component.h"
#include "engine/core/Hook.h"
#include "engine/core/Routine.h"
#include "game/gameplay/Collectibles.h"

enum class ParkingType { None, SimpleWin, WinAfterCutscene };
std::string_view ParkingTypeName(ParkingType type);

class ParkingCollectibles final : public engine::Component, public ICollectible {
public:
    // Editor data.
    ParkingType parkingType = ParkingType::None;
    engine::Ref<engine::Transform> alignTransform;
    bool vehiclesOnly = false;  // a bay of a driving challenge: walking into it parks nothing

    static inline engine::Hook<engine::Transform*, ParkingType> OnParked;

    engine::Seconds delay{0.25};

    void OnCollect() override;

private:
    engine::Routine Park();
};
