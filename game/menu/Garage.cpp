/*
 * Runs the garage screen: browsing, buying and selecting vehicles, showing their specs, turning
 * the view by drag or touch, and swapping the music. A change of vehicleIndex goes through
 * CheckUnlockedVehicles, which redraws model, specs, price and buttons. Coins and ownership are
 * read from the preference store on demand, not cached. Price counts, spec bars and the error
 * message are routines that run across frames beside the input handlers. UI drag components pass
 * pointer movement to a rotator that holds the angles; the two camera-drag variants differ in what
 * happens on release.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/persist/PreferenceStore.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/core/GameDataAssets.h"
#include "game/flow/SoundManager.h"
#include "game/menu/CarSpecsUI.h"
#include "game/menu/DetectTouchInput.h"
#include "game/menu/DragAndRotate.h"
#include "game/menu/GarageScreenAudio.h"
#include "game/menu/MenuManager.h"
#include "game/menu/ObjectRotator.h"
#include "game/menu/ObjectUIDrag.h"
#include "game/menu/OnDragCameraRotater.h"
#include "game/menu/TovrinDragCameraRotater.h"
#include "game/menu/TovrinUIDrag.h"
#include "game/menu/UIDrag.h"
#include "game/menu/VehicleSelection.h"

using engine::Color;

namespace {
// Prefers the asset the menu already holds, so that both work on the same settings, and loads it
// by path when there is no manager or it has none.
SetupSO* MenuSetup() {
    if (MenuManager* m = MenuManager::ExistingInstance())
        if (m->setupScriptable) return m->setupScriptable;
    return engine::LoadDataAsset<SetupSO>(AssetPaths::kSetup);
}
// Accepts unassigned references, so callers can switch optional UI parts without checking them
// first.
void Show(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
// Hides the button's whole object, unlike SetInteractable, which leaves it on screen.
void Show(const engine::Ref<engine::ui::Button>& b, bool on) {
    if (b) b->gameObject()->SetActive(on);
}
SoundManager* Sound() {
    return SoundManager::Instance();
}
}  // namespace

// ---- VehicleSelection ----

int VehicleSelection::Coins() const {
    return setupScriptable ? engine::Prefs::GetInt(setupScriptable->totalCoinsPref) : 0;
}

bool VehicleSelection::IsOwned(int index) const {
    // Each vehicle has its own key, the prefix followed by its index. A value other than 1, or no
    // setup asset, counts as not owned.
    return setupScriptable && engine::Prefs::GetInt(setupScriptable->vehiclesPref + std::to_string(index)) == 1;
}

std::string VehicleSelection::PriceLabel(int value) const {
    return (useDollarSignBeforePrice ? "$" : "") + std::to_string(value);
}

void VehicleSelection::OnStart() {
    // Must come first: Coins and IsOwned report 0 and false without the setup asset.
    setupScriptable = MenuSetup();
    if (!setupScriptable) {
        engine::Log::Error("VehicleSelection: no setup data asset");
        return;
    }
    if (coinsText) coinsText->text = std::to_string(Coins());
    for (size_t i = 0; i < vehicles.size(); ++i) {
        // The spec asset is found by list position, so reordering vehicles also changes which
        // specs, price key and ownership belong to each.
        vehicles[i].scriptableObject =
            engine::LoadDataAsset<VehicleSpecsSO>(AssetPaths::VehicleSpecs(static_cast<int>(i)));
        Show(vehicles[i].vehicleObj, false);
    }
    // The first vehicle is given away so the player has something to drive, unless the screen is
    // set to lock them all.
    if (!lockAllVehiclesInStart && !IsOwned(0)) engine::Prefs::SetInt(setupScriptable->vehiclesPref + "0", 1);
    if (vehicles.empty()) return;
    // A remembered index may lie beyond the list: 9 with five vehicles becomes 4. The empty check
    // above keeps the upper bound from being -1, which clamp does not allow.
    vehicleIndex = std::clamp(setupScriptable->sVehicleIndex, 0, static_cast<int>(vehicles.size()) - 1);
    Show(vehicles[vehicleIndex].vehicleObj, true);
    if (carSpecsUI) carSpecsUI->UpdateVehicleSpecs(vehicles[vehicleIndex].scriptableObject);
    Show(buyErrorObj, false);
    CheckUnlockedVehicles();
}

// Brings the whole screen in line with vehicleIndex and the store. It expects vehicleIndex to be a
// valid position, which OnStart and both arrow handlers see to.
void VehicleSelection::CheckUnlockedVehicles() {
    if (vehicles.empty() || !setupScriptable) return;
    for (auto& v : vehicles) Show(v.vehicleObj, false);
    Show(vehicles[vehicleIndex].vehicleObj, true);
    // The name list may be shorter than the vehicle list; the previous name then stays on screen.
    if (vehicleNameText && vehicleIndex < static_cast<int>(vehicleNames.size()))
        vehicleNameText->text = vehicleNames[vehicleIndex];
    if (carSpecsUI) carSpecsUI->UpdateVehicleSpecs(vehicles[vehicleIndex].scriptableObject);
    if (IsOwned(vehicleIndex)) {
        Show(buyButton, false);
        Show(vehicleLockedImageObj, false);
        Show(priceContainer, false);
        Show(selectButton, true);
        if (priceText) priceText->text = "Purchased";
    } else {
        Show(priceContainer, true);
        Show(buyButton, true);
        Show(vehicleLockedImageObj, true);
        Show(selectButton, false);
        // The price runs up only for a vehicle still for sale; an owned one got its fixed label
        // above.
        StartRoutine(PriceCountUp());
    }
    if (carSpecsUI) ColourPrice();
}

// Green means owned, yellow affordable and red too expensive. Having exactly the price counts as
// affordable, matching the test in OnBuyButton.
void VehicleSelection::ColourPrice() {
    if (!priceText) return;
    const int price = vehicles[vehicleIndex].price;
    if (IsOwned(vehicleIndex))
        priceText->color = Color(0, 1, 0, 1);
    else if (Coins() >= price)
        priceText->color = Color(1, 235.0f / 255.0f, 4.0f / 255.0f, 1);
    else
        priceText->color = Color(1, 0, 0, 1);
}

// Reads vehicleIndex anew each frame, so paging on during the count switches it to the new price.
// With a price of 5000 and a duration of 2 s, 0.5 s in shows 1250. A duration of zero skips the
// loop, and with it the division.
engine::Routine VehicleSelection::PriceCountUp() {
    for (float t = 0; t < priceLerpDuration; t += engine::Time::deltaTime()) {
        if (priceText) {
            const float f = std::min(t / priceLerpDuration, 1.0f);
            priceText->text = PriceLabel(static_cast<int>(std::floor(f * vehicles[vehicleIndex].price)));
        }
        auto frame = engine::NextFrame();
        co_await frame;
    }
    // The loop ends before the fraction is sure to reach 1, so the exact price is written here.
    // Ownership is checked again because the vehicle may have been bought during the count.
    if (priceText)
        priceText->text = IsOwned(vehicleIndex) ? std::string("Purchased") : PriceLabel(vehicles[vehicleIndex].price);
}

void VehicleSelection::OnIncrementButton() {
    if (vehicles.empty()) return;
    if (auto* sm = Sound()) sm->PlayOnButtonSound();
    // Wraps at the end: with five vehicles, 4 is followed by 0.
    vehicleIndex = (vehicleIndex + 1) % static_cast<int>(vehicles.size());
    Show(vehicles[vehicleIndex].vehicleObj, true);
    CheckUnlockedVehicles();
}

void VehicleSelection::OnDecrementButton() {
    if (vehicles.empty()) return;
    if (auto* sm = Sound()) sm->PlayOnButtonSound();
    // Going back from 0 needs its own case, since -1 % size is not a valid index in C++.
    vehicleIndex = vehicleIndex <= 0 ? static_cast<int>(vehicles.size()) - 1 : vehicleIndex - 1;
    Show(vehicles[vehicleIndex].vehicleObj, true);
    CheckUnlockedVehicles();
}

void VehicleSelection::OnSelectButton() {
    if (!setupScriptable) return;
    // Written to the setup asset, where OnStart looks for the vehicle to show. Ownership is not
    // tested here; CheckUnlockedVehicles shows the select button for owned vehicles and hides it
    // for others.
    setupScriptable->sVehicleIndex = vehicleIndex;
    engine::Log::Info("VehicleSelection: vehicle " + std::to_string(vehicleIndex) + " selected");
}

void VehicleSelection::OnBuyButton() {
    if (vehicles.empty() || !setupScriptable) return;
    const int price = vehicles[vehicleIndex].price;
    // Read once before the purchase: the same figure serves the price test, the new balance and
    // the start of the countdown.
    const int coins = Coins();
    // An owned vehicle is never charged twice; the call simply ends.
    if (IsOwned(vehicleIndex)) return;
    if (coins < price) {
        if (auto* sm = Sound()) sm->PlayPurchaseFailedSound();
        // Without an error object there is nothing to show, so the failure is then only heard.
        if (buyErrorObj) StartRoutine(BuyError());
        return;
    }
    {
        // Coins and ownership are one change: both reach the store or neither does.
        engine::PrefsBatch batch;
        engine::Prefs::SetInt(setupScriptable->vehiclesPref + std::to_string(vehicleIndex), 1);
        engine::Prefs::SetInt(setupScriptable->totalCoinsPref, coins - price);
        // A failed commit leaves before the sound, the button changes and the event, so the screen
        // still offers the vehicle for sale.
        if (!batch.Commit()) {
            engine::Log::Error("VehicleSelection: the purchase could not be stored; nothing was charged");
            return;
        }
    }
    engine::Log::Info("VehicleSelection: vehicle " + std::to_string(vehicleIndex) + " bought for " +
                      std::to_string(price));
    if (auto* sm = Sound()) sm->PlayPurchaseSound();
    Show(buyButton, false);
    Show(vehicleLockedImageObj, false);
    Show(selectButton, true);
    Show(priceContainer, false);
    // The store already holds the reduced balance, so the countdown is handed the old one to start
    // from.
    if (useBuyCoinTextLerp)
        StartRoutine(CoinsCountDown(coins, price));
    else if (coinsText)
        coinsText->text = std::to_string(Coins());
    // Raised after the commit, so listeners that read the store find the new balance.
    Tovrin::Events::EventBus<OnCoinsCharged>::Raise({});
    if (priceText) {
        priceText->color = Color(0, 1, 0, 1);
        priceText->text = "Purchased";
    }
}

// Counts from the old balance down by the price: from 5000 with a price of 1200, halfway shows
// 4400.
engine::Routine VehicleSelection::CoinsCountDown(int from, int price) {
    for (float t = 0; t < priceLerpDuration; t += engine::Time::deltaTime()) {
        if (coinsText) {
            const float f = std::min(t / priceLerpDuration, 1.0f);
            coinsText->text = std::to_string(static_cast<int>(std::floor(from - price * f)));
        }
        auto frame = engine::NextFrame();
        co_await frame;
    }
    // Ends on the stored balance, not on from - price, so coins gained or spent meanwhile are
    // shown correctly.
    if (coinsText) coinsText->text = std::to_string(Coins());
}

engine::Routine VehicleSelection::BuyError() {
    // Worked out before the wait, while vehicleIndex still points at the vehicle that was tapped.
    const int missing = vehicles[vehicleIndex].price - Coins();
    // Keeps the button locked while the message stands, so repeated taps don't start overlapping
    // messages.
    if (buyButton) buyButton->SetInteractable(false);
    Show(buyErrorObj, true);
    Show(vehicleLockedImageObj, false);
    if (buyErrorText)
        buyErrorText->text = showCoinsRequired
                                 ? "You Need More Than $" + std::to_string(missing) + " To Buy This Vehicle!"
                                 : std::string("You Have Not Enough Coins!");
    auto wait = engine::Seconds(showBuyErrorFor);
    co_await wait;
    if (buyButton) buyButton->SetInteractable(true);
    Show(buyErrorObj, false);
    Show(vehicleLockedImageObj, true);
}

// ---- CarSpecsUI ----

std::string CarSpecsUI::ShortestText(float v) {
    // Tries 0 to 9 decimals and stops at the first text that reads back as the same float: 72.5
    // fails as \"72\" and passes as \"72.5\". If none does, the nine-decimal text is returned. The
    // largest float needs 39 digits before the point, so the buffer suffices.
    char buf[64];
    for (int decimals = 0; decimals <= 9; ++decimals) {
        std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
}

// Specs, bars and texts are matched by position, and surplus entries on either side are ignored. A
// null asset leaves the previous vehicle's figures standing.
void CarSpecsUI::UpdateVehicleSpecs(const VehicleSpecsSO* asset) {
    if (!asset) return;
    const std::vector<float>& specs = asset->specs;
    // Specs run from 0 to 100 and bars from 0 to 1, so 72 fills 0.72.
    if (useSpecsFiller)
        for (size_t i = 0; i < specsFillers.size() && i < specs.size(); ++i)
            if (specsFillers[i]) specsFillers[i]->SetFillAmount(specs[i] / 100.0f);
    if (useSpecsText)
        for (size_t i = 0; i < specsTexts.size() && i < specs.size(); ++i)
            if (specsTexts[i]) specsTexts[i]->text = ShortestText(specs[i]);
    // A new vehicle's bars start from where the previous vehicle's stand.
    if (useFillerLerp) {
        // The running animation is stopped first; otherwise two routines would pull the same bars
        // towards different vehicles.
        StopRoutine(fillerRoutine_);
        fillerRoutine_ = StartRoutine(FillerLerp(specs));
    }
    if (useTextLerp) {
        StopRoutine(textRoutine_);
        textRoutine_ = StartRoutine(TextLerp(specs));
    }
}

// Takes its own copy of the specs, since it lives on after the caller returns. Each frame starts
// from the bar's present fill, so the approach speeds up: at a quarter of the time, a bar at 20
// heading for 80 goes to 35, and the next frame continues from there.
engine::Routine CarSpecsUI::FillerLerp(std::vector<float> specs) {
    for (float t = 0; t < lerpDuration; t += engine::Time::deltaTime()) {
        for (size_t i = 0; i < specsFillers.size() && i < specs.size(); ++i) {
            if (!specsFillers[i]) continue;
            const float v = specsFillers[i]->fillAmount() * 100.0f;
            specsFillers[i]->SetFillAmount((v + (specs[i] - v) * t / lerpDuration) / 100.0f);
        }
        auto frame = engine::NextFrame();
        co_await frame;
    }
    // Sets the exact values, because the last frame usually falls short of them; with a duration
    // of zero this is the only step.
    for (size_t i = 0; i < specsFillers.size() && i < specs.size(); ++i)
        if (specsFillers[i]) specsFillers[i]->SetFillAmount(specs[i] / 100.0f);
}

// Counts up from zero in whole numbers, unlike the bars: a spec of 72.5 shows 36 halfway. The full
// value with its decimals appears at the end.
engine::Routine CarSpecsUI::TextLerp(std::vector<float> specs) {
    for (float t = 0; t < lerpDuration; t += engine::Time::deltaTime()) {
        for (size_t i = 0; i < specsTexts.size() && i < specs.size(); ++i)
            if (specsTexts[i])
                specsTexts[i]->text = std::to_string(static_cast<int>(std::floor(specs[i] * t / lerpDuration)));
        auto frame = engine::NextFrame();
        co_await frame;
    }
    for (size_t i = 0; i < specsTexts.size() && i < specs.size(); ++i)
        if (specsTexts[i]) specsTexts[i]->text = ShortestText(specs[i]);
}

// ---- ObjectRotator / ObjectUIDrag ----

void ObjectRotator::Turn() {
    // Without a vehicle root the object is its own pivot and spins in place.
    engine::Vector3 pivot = vehicleRoot ? vehicleRoot->position() : transform()->position();
    transform()->RotateAround(pivot, engine::Vector3::up, -x);
}

void ObjectRotator::OnDrag(engine::Vector2 delta) {
    // Moves x part of the way to the drag speed, 10% in a 0.02 s frame. The clamp stops a frame
    // longer than 0.2 s from overshooting.
    x += (delta.x * cameraRotateSpeed - x) * std::clamp(5 * engine::Time::deltaTime(), 0.0f, 1.0f);
    Turn();
}

void ObjectRotator::OnUpdate() {
    if (!useAutoRotate) return;
    if (engine::Time::frameCount() % std::max(1, interval) != 0) return;
    // Uses the same x as OnDrag, so after a drag the turn eases into the automatic speed without a
    // jump.
    x += (cameraRotateSpeed * autoCameraRotateSpeed - x) * std::clamp(5 * engine::Time::deltaTime(), 0.0f, 1.0f);
    Turn();
}

void ObjectUIDrag::OnDrag(engine::ui::PointerEventData& data) {
    if (objectRotator) objectRotator->OnDrag(data.delta);
}

// ---- OnDragCameraRotater / UIDrag ----

void OnDragCameraRotater::OnDrag(engine::Vector2 delta) {
    _rotationY += delta.x * _dragSensitivity;
    _rotationX += delta.y * _dragSensitivity;
    recentDrag = _rotationY;
    CameraRotation();
    cameraRotating = true;
}

void OnDragCameraRotater::CameraRotation() {
    // Limits the stored angle itself, not just the result, so reversing a drag at the limit takes
    // effect at once.
    _rotationX = std::clamp(_rotationX, _rotationXMinMax.x, _rotationXMinMax.y);
    // _smoothVelocity carries the motion from one call to the next, so the view lags behind the
    // requested angles and settles. Pitch is negated here, so an upward drag lowers the x angle.
    _currentRotation = engine::Vector3::SmoothDamp(_currentRotation, {-_rotationX, _rotationY, 0}, _smoothVelocity,
                                                   _smoothTime, engine::Time::deltaTime());
    transform()->SetLocalEulerAngles(_currentRotation);
    // Must follow the rotation, because forward() depends on it. At distance 5, looking along +z
    // at a target at the origin, the camera stands at z = -5.
    if (_target) transform()->SetPosition(_target->position() - transform()->forward() * _distanceFromTarget);
}

void OnDragCameraRotater::OnUpdate() {
    // The automatic turn waits for the first drag, so the camera keeps its starting pose until
    // then.
    if (!cameraRotating) return;
    _rotationY += engine::Time::deltaTime() * rotationSpeed * (isPositive ? 1.0f : -1.0f);
    if (useAutoCameraRotation) CameraRotation();
}

void UIDrag::OnStart() {
    // The starting pose is recorded here, before a drag can change it, because OnBackButton
    // returns the camera to it.
    if (cameraRotator) cameraTransform = cameraRotator->transform();
    if (cameraTransform) {
        defaultCamPosition = cameraTransform->position();
        defaultCamRotation = cameraTransform->localEulerAngles();
    }
    if (cameraRotator) _animator = cameraRotator->GetComponent<engine::Animator>();
}

void UIDrag::OnDrag(engine::ui::PointerEventData& data) {
    if (cameraRotator) cameraRotator->OnDrag(data.delta);
    if (uiAnimator) uiAnimator->Play(uiFadeOut);
    // An enabled animator could overwrite the dragged pose, so it stays off until OnBackButton.
    if (_animator) _animator->SetEnabled(false);
    isPressing = true;
}

void UIDrag::OnEndDrag(engine::ui::PointerEventData&) {
    isPressing = false;
    // Letting go counts as leaving the view: the menu fades in and the camera returns to its
    // starting pose.
    OnBackButton();
}

void UIDrag::OnBackButton() {
    if (uiAnimator) uiAnimator->Play(uiFadeIn);
    if (cameraRotator) {
        cameraRotator->SetRotationY(cameraRotator->Reset_Rotation().x);
        cameraRotator->SetRotationX(cameraRotator->Reset_Rotation().y);
    }
    // The pose is restored before the animator is enabled again, so animation takes over from the
    // starting pose.
    if (cameraTransform) {
        cameraTransform->SetPosition(defaultCamPosition);
        cameraTransform->SetLocalEulerAngles(defaultCamRotation);
    }
    if (_animator) _animator->SetEnabled(true);
}

// ---- DetectTouchInput / DragAndRotate ----

void DetectTouchInput::OnUpdate() {
    if (engine::Input::touchCount() < 1) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    // Reacts only on the frame the finger lands, so holding it down toggles the object once.
    if (touch.phase != engine::TouchPhase::Began) return;
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    engine::RaycastHit hit;
    if (!engine::Physics::Raycast(cam->ScreenPointToRay({touch.position.x, touch.position.y, 0}), hit)) return;
    // Objects take part only if they carry this tag and a collider the ray can hit.
    if (!hit.transform || !hit.transform->gameObject()->CompareTag("cube")) return;
    if (auto* spin = hit.transform->gameObject()->GetComponent<DragAndRotate>()) spin->isActive = !spin->isActive;
}

void DragAndRotate::OnUpdate() {
    // With a second finger down the turn pauses, but isActive stays set and the turn resumes with
    // one finger.
    if (!isActive || engine::Input::touchCount() != 1) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    // The horizontal movement is used directly as the angle, so moving 12 to the right turns the
    // object by 12.
    if (touch.phase == engine::TouchPhase::Moved) transform()->Rotate(engine::Vector3::up, touch.deltaPosition.x);
    if (touch.phase == engine::TouchPhase::Ended) isActive = false;
}

// ---- the drag-camera variant ----

namespace Tovrin {

// Unlike the global variant, this one has a separate drag camera and brings it up with each drag.
void OnDragCameraRotater::OnDrag(engine::Vector2 delta) {
    _rotationY += delta.x * _dragSensitivity;
    _rotationX += delta.y * _dragSensitivity;
    recentDrag = _rotationY;
    CameraRotation();
    useCameraRotation = true;
    ToggleCameras(true);
}

void OnDragCameraRotater::CameraRotation() {
    _rotationX = std::clamp(_rotationX, _rotationXMinMax.x, _rotationXMinMax.y);
    // Pitch keeps its sign here, so the same vertical drag tilts the opposite way to the global
    // variant.
    _currentRotation = engine::Vector3::SmoothDamp(_currentRotation, {_rotationX, _rotationY, 0}, _smoothVelocity,
                                                   _smoothTime, engine::Time::deltaTime());
    transform()->SetLocalEulerAngles(_currentRotation);
    if (_target) transform()->SetPosition(_target->position() - transform()->forward() * _distanceFromTarget);
}

// The two cameras are switched as a pair, so when both are assigned exactly one is on.
void OnDragCameraRotater::ToggleCameras(bool on) {
    if (dragCamera) dragCamera->SetActive(on);
    if (mainCamera) mainCamera->SetActive(!on);
}

void OnDragCameraRotater::OnUpdate() {
    if (engine::Time::frameCount() % std::max(1, interval) != 0 || !useCameraRotation) return;
    _rotationY += engine::Time::deltaTime() * rotationSpeed * (isPositive ? 1.0f : -1.0f);
    CameraRotation();
}

void UIDrag::OnStart() {
    if (cameraRotator) cameraRotator = cameraRotator->gameObject()->GetComponent<OnDragCameraRotater>();
}

void UIDrag::OnDrag(engine::ui::PointerEventData& data) {
    if (cameraRotator) cameraRotator->OnDrag(data.delta);
    isPressing = true;
}

// Releasing only clears the flag; the drag camera stays up and goes on turning until OnBackButton.
void UIDrag::OnEndDrag(engine::ui::PointerEventData&) {
    isPressing = false;
}

void UIDrag::OnBackButton() {
    if (!cameraRotator) return;
    // Stops the automatic turn but keeps the angles, so the next drag carries on from the last
    // view.
    cameraRotator->useCameraRotation = false;
    cameraRotator->ToggleCameras(false);
}

}  // namespace Tovrin

// ---- GarageScreenAudio ----

void GarageScreenAudio::OnEnable() {
    if (auto* g = engine::FindObjectOfType<GarageSoundManager>()) g->GarageAudioActive(true);
}

void GarageScreenAudio::OnDisable() {
    // Without a current engine there is no scene to search and no music to restart, so the rest is
    // skipped.
    if (engine::Engine::CurrentOrNull() == nullptr) return;
    // The garage sound goes off before the menu music is restarted, so the two don't overlap.
    if (auto* g = engine::FindObjectOfType<GarageSoundManager>()) g->GarageAudioActive(false);
    // Switching the music source back on does not restart it: the menu music starts again.
    if (SoundManager* sm = SoundManager::Instance())
        if (sm->bgAudioSource && sm->bgAudioSource->isActiveAndEnabled() && !sm->bgAudioSource->isPlaying())
            sm->PlayMenuBG();
}
