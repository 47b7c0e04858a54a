/*
 * Keeps one process-wide list of enabled managers: enabling appends, disabling removes, and
 * Instance() returns the front entry, so the next in line takes over when the first one goes.
 */
#include "packages/car/CarSceneManager.h"

#include <algorithm>
#include <vector>

#include "engine/core/Engine.h"
#include "packages/car/CarCamera.h"
#include "packages/car/CarController.h"

namespace car {
namespace {
// Enabled managers in the order they were enabled; the first is the scene's.
std::vector<engine::Ref<CarSceneManager>>& Managers() {
    static std::vector<engine::Ref<CarSceneManager>> managers;
    return managers;
}
}  // namespace

CarSceneManager* CarSceneManager::Instance() {
    auto& all = Managers();
    // Empty refs go first, so a null entry at the front can't hide a live manager behind it.
    std::erase_if(all, [](const engine::Ref<CarSceneManager>& m) { return !m; });
    return all.empty() ? nullptr : all.front().get();
}

void CarSceneManager::SetActivePlayerVehicle(CarController* car) {
    activePlayerVehicle = car;
    // The camera is optional; a null car is passed on to it as well.
    if (carCamera) carCamera->SetTarget(car);
}

void CarSceneManager::OnEnable() {
    auto& all = Managers();
    // Enabling a manager already listed keeps its place.
    if (std::find(all.begin(), all.end(), engine::Ref<CarSceneManager>(this)) == all.end()) all.emplace_back(this);
}

void CarSceneManager::OnDisable() {
    auto& all = Managers();
    std::erase_if(all, [this](const engine::Ref<CarSceneManager>& m) { return !m || m.get() == this; });
}

}  // namespace car
