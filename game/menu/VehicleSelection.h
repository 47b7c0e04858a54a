#pragma once
// The garage: cycles the vehicle models, shows the price or "Purchased", buys with coins (coins and
// ownership reach the store together or not at all) and selects the vehicle for gameplay.
#include <string>
#include <vector>

#include "engine/core/SceneObject.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"

class SetupSO;
class VehicleSpecsSO;
class CarSpecsUI;

class VehicleSelection final : public engine::Component {
public:
    struct VehicleDetails {
        engine::Ref<engine::SceneObject> vehicleObj;
        int price = 0;
        VehicleSpecsSO* scriptableObject = nullptr;
    };

    engine::Ref<engine::ui::Button> selectButton, buyButton, incrementButton, decrementButton;
    engine::Ref<engine::SceneObject> uiDrag;
    engine::Ref<engine::ui::Text> coinsText;
    std::vector<VehicleDetails> vehicles;
    engine::Ref<CarSpecsUI> carSpecsUI;
    bool lockAllVehiclesInStart = false;
    int vehicleIndex = 0;
    int pervehicleIndex = 0;
    engine::Ref<engine::SceneObject> vehicleLockedImageObj, priceContainer;
    bool useBuyCoinTextLerp = true;
    engine::Ref<engine::ui::Text> priceText;
    bool useDollarSignBeforePrice = true;
    engine::Ref<engine::SceneObject> buyErrorObj;
    bool showCoinsRequired = true;
    engine::Ref<engine::ui::Text> buyErrorText;
    float showBuyErrorFor = 2.5f;
    float priceLerpDuration = 3;
    SetupSO* setupScriptable = nullptr;
    // The shown vehicle's name, so the player knows which one the price belongs to.
    engine::Ref<engine::ui::Text> vehicleNameText;
    std::vector<std::string> vehicleNames;

    void OnSelectButton();
    void OnBuyButton();
    void OnIncrementButton();
    void OnDecrementButton();
    void CheckUnlockedVehicles();
    bool IsOwned(int index) const;

    void OnStart() override;

private:
    std::string PriceLabel(int value) const;
    void ColourPrice();
    engine::Routine PriceCountUp();
    engine::Routine CoinsCountDown(int from, int price);
    engine::Routine BuyError();
    int Coins() const;
};
