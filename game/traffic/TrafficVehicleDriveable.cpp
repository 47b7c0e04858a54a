#include "game/traffic/TrafficVehicleDriveable.h"

#include <map>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "game/core/EventBus.h"
#include "game/core/Events.h"
#include "game/traffic/TrafficDriver.h"
#include "game/vehicles/DriveableWithNpcSeat.h"
#include "game/vehicles/IDriveable.h"
#include "packages/traffic/TrafficSystem.h"
#include "packages/traffic/TrafficVehicle.h"

using Driveable::IDriveable;

namespace {
// Whether a template yields a drivable vehicle. Asked once per template and process: the check
// builds the template under an inactive holder, so none of its components comes alive.
bool TemplateIsDriveable(const engine::Template& t) {
    static std::map<std::string, bool> known;
    auto it = known.find(t.name());
    if (it != known.end()) return it->second;
    engine::SceneObject* holder = engine::SceneObject::Create("DriveableTemplateCheck");
    holder->SetActive(false);
    engine::SceneObject* probe = engine::Instantiate(t, holder->transform());
    const bool driveable = probe && probe->GetComponentInChildren<IDriveable>(true) != nullptr;
    engine::DestroyImmediate(holder);
    known[t.name()] = driveable;
    return driveable;
}
}  // namespace

void TrafficVehicleDriveable::OnCreate() {
    if (!root) root = transform();
    if (!driveableTemplate) {
        engine::Log::Error(name() + ": TrafficVehicleDriveable has no drivable template");
        return;
    }
    if (!TemplateIsDriveable(driveableTemplate))
        engine::Log::Error("Drivable template " + driveableTemplate.name() + " has no IDriveable");
}

IDriveable* TrafficVehicleDriveable::SpawnDriveableAndRespawnAI(engine::Vector3 spawnPosition,
                                                                engine::Quaternion spawnRotation) {
    if (!driveableTemplate) {
        engine::Log::Error(name() + ": no drivable template to replace the traffic vehicle with");
        return nullptr;
    }
    engine::SceneObject* copy = engine::Instantiate(driveableTemplate, spawnPosition, spawnRotation);
    IDriveable* driveable = copy ? copy->GetComponentInChildren<IDriveable>(true) : nullptr;
    if (!driveable) {
        engine::Log::Error((copy ? copy->name() : driveableTemplate.name()) +
                           " has no IDriveable; the entry is cancelled");
        if (copy) engine::Destroy(copy);
        return nullptr;
    }
    // The copy seats the man the traffic vehicle showed, from the traffic vehicle's own driver data
    // (the announced index belongs to it), or nobody: an empty vehicle is ridden off at once rather
    // than having an empty seat pulled at. Only this copy answers the announcement below.
    const bool occupied = trafficDriver && trafficDriver->driverClone;
    if (auto* seat = dynamic_cast<DriveableWithNpcSeat*>(driveable)) {
        seat->driver.driverSO = occupied ? trafficDriver->driverSO : nullptr;
        if (!seat->driver.driverTransform) seat->driver.driverTransform = seat->driverSeatTransform;
        if (occupied) seat->AwaitTrafficDriver();
    }

    std::string type;
    if (engine::SceneObject* vehicleObject = root ? root->gameObject() : nullptr) {
        if (auto* vehicle = vehicleObject->GetComponent<traffic::TrafficVehicle>())
            type = traffic::VehicleTypeOf(*vehicle);
        if (traffic::TrafficSystem* system = traffic::TrafficSystem::Instance()) system->RemoveVehicle(vehicleObject);
        // The taken vehicle never drives again: it goes, rather than piling up switched off.
        vehicleObject->SetActive(false);
        engine::Destroy(vehicleObject);
    }
    if (!type.empty())
        if (traffic::TrafficSystem* system = traffic::TrafficSystem::Instance()) {
            const engine::Vector3 v = engine::Random::onUnitSphere();
            system->AddVehicle(type, {spawnPosition.x + 100 * v.x, spawnPosition.y, spawnPosition.z + 100 * v.z},
                               [](traffic::TrafficVehicle*, int) {});
        }
    if (occupied)
        Tovrin::Events::EventBus<Driveable::Core::OnTrafficToDriveable>::Raise(
            Driveable::Core::OnTrafficToDriveable(trafficDriver->driverIndex));
    return driveable;
}
