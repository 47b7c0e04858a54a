// The level's small objective pieces: checkpoints, pick-ups and their HUD, the collector, parking
// spots and the two ways parking or a trigger turns into a win.
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/physics/Collider.h"
#include "game/gameplay/Checkpoint.h"
#include "game/gameplay/CollectibleBehaviour.h"
#include "game/gameplay/Collectibles.h"
#include "game/gameplay/Collector.h"
#include "game/gameplay/GameManager.h"
#include "game/gameplay/LevelInfo.h"
#include "game/gameplay/ParkingBehaviour.h"
#include "game/gameplay/ParkingCollectibles.h"
#include "game/gameplay/SimpleLevelWin.h"

// An enum value outside the two cases falls through to "Unknown". The result is more than log
// text: CollectiblesCollected prints it as the label in front of the amount.
std::string_view CollectibleTypeName(CollectibleType type) {
    switch (type) {
        case CollectibleType::Coin:
            return "Coin";
        case CollectibleType::Gem:
            return "Gem";
    }
    return "Unknown";
}

std::string_view ParkingTypeName(ParkingType type) {
    switch (type) {
        case ParkingType::None:
            return "None";
        case ParkingType::SimpleWin:
            return "SimpleWin";
        case ParkingType::WinAfterCutscene:
            return "WinAfterCutscene";
    }
    return "Unknown";
}

// ---------------------------------------------------------------- Checkpoint

void Checkpoint::OnTriggerEnter(engine::Collider&) {
    engine::Log::Info("Activate");
    // The callback is optional; a checkpoint with none set just writes the log line.
    if (CheckpointActivated) CheckpointActivated();
}

// ---------------------------------------------------------------- Collectibles

void Collectibles::OnCollect() {
    engine::Log::Info(engine::Format("You Have Collected {0}", CollectibleTypeName(ItemType)));
    // Listeners get the amount and type before the object is given up for destruction, so they run
    // while the item is still there.
    OnCollectiblesCollected.Invoke(IncrementValue, ItemType);
    engine::Destroy(gameObject());
}

// ---------------------------------------------------------------- CollectibleBehaviour

void CollectibleBehaviour::OnEnable() {
    // The hook is static and the lambda holds this component's address, so the subscription is
    // kept and dropped again in OnDisable. Without that, a pick-up would still call into a
    // disabled or deleted component.
    subscription_ = Collectibles::OnCollectiblesCollected.Subscribe(
        [this](int amount, CollectibleType item) { CollectiblesCollected(amount, item); });
}

void CollectibleBehaviour::OnDisable() {
    subscription_.Reset();
}

void CollectibleBehaviour::OnStart() {
    _audioSource = GetComponent<engine::AudioSource>();
    if (_audioSource) {
        _audioSource->loop = false;
        _audioSource->playOnAwake = false;
    }
    // The map is what ties an announced type to its text and clip. A new CollectibleType needs an
    // entry here as well as a name in CollectibleTypeName; without the entry its pick-ups change
    // nothing on the HUD.
    collectibleTexts[CollectibleType::Coin] = coin;
    collectibleTexts[CollectibleType::Gem] = gem;
}

// Shows the amount exactly as announced: 5 with Coin gives "Coin: 5". Text and audio source are
// each optional, and a type with no map entry returns after the log line.
void CollectibleBehaviour::CollectiblesCollected(int valueForIncrement, CollectibleType item) {
    const std::string_view typeName = CollectibleTypeName(item);
    engine::Log::Info(engine::Format("Increasing amount {0} of {1}", valueForIncrement, typeName));
    auto it = collectibleTexts.find(item);
    if (it == collectibleTexts.end()) return;
    CollectibleData& data = it->second;
    if (data.text) data.text->text = engine::Format("{0}: {1}", typeName, valueForIncrement);
    if (_audioSource) {
        _audioSource->clip = data.clip;
        _audioSource->SetPitch(_audioSource->pitch() + engine::Random::Range(-0.05f, 0.05f));
        _audioSource->Play();
    }
}

// ---------------------------------------------------------------- Collector

void Collector::OnTriggerEnter(engine::Collider& other) {
    engine::SceneObject* obj = other.gameObject();
    if (!obj) return;
    // The lookup goes through the ICollectible interface, so coins, gems and parking spots all
    // arrive here and each decides in OnCollect what being collected means.
    auto* collectible = obj->GetComponent<ICollectible>();
    if (!collectible) return;
    // Only parking spots can refuse a collector. A bay with vehiclesOnly set, entered by a
    // collector whose onVehicle is false, stops here, so its delay never starts; other
    // collectibles accept either kind.
    if (auto* bay = dynamic_cast<ParkingCollectibles*>(collectible); bay && bay->vehiclesOnly && !onVehicle) return;
    collectible->OnCollect();
}

// ---------------------------------------------------------------- ParkingCollectibles

void ParkingCollectibles::OnCollect() {
    // The wait needs a routine because a trigger callback cannot suspend. Each entry starts its
    // own, so two entries lead to two announcements.
    StartRoutine(Park());
}

engine::Routine ParkingCollectibles::Park() {
    co_await delay;
    // The spot and its type are read after the wait, so a change made during the delay is what
    // listeners receive.
    OnParked.Invoke(alignTransform.get(), parkingType);
}

// ---------------------------------------------------------------- ParkingBehaviour

void ParkingBehaviour::OnEnable() {
    subscription_ = ParkingCollectibles::OnParked.Subscribe(
        [this](engine::Transform* align, ParkingType type) { Parking(align, type); });
}

void ParkingBehaviour::OnDisable() {
    subscription_.Reset();
}

void ParkingBehaviour::OnStart() {
    Manager();
}

// Looks the manager up on first need and keeps it. While none is found, each later call tries
// again, so a manager that appears after OnStart is still picked up. The result can be null and
// callers must check it.
GameManager* ParkingBehaviour::Manager() {
    if (!gameManager) gameManager = GameManager::ExistingInstance();
    return gameManager.get();
}

// The align transform is ignored here; the type alone decides. None is a valid type that parks
// without winning.
void ParkingBehaviour::Parking(engine::Transform*, ParkingType parkingType) {
    switch (parkingType) {
        case ParkingType::SimpleWin:
            LevelWin();
            break;
        case ParkingType::WinAfterCutscene:
            StartRoutine(WinAfterCutscene());
            break;
        case ParkingType::None:
            break;
    }
}

// A missing manager or level leaves an empty handle, so the routine goes on to LevelWin without
// waiting, and LevelWin reports the missing manager itself.
engine::Routine ParkingBehaviour::WinAfterCutscene() {
    GameManager* gm = Manager();
    LevelInfo* level = gm ? gm->levelInfo.get() : nullptr;
    engine::RoutineHandle cutScene = level ? level->PlayCutScene() : engine::RoutineHandle{};
    // The win comes once the cut scene this parking started is over; with none left, at once.
    if (cutScene.IsRunning()) co_await cutScene;
    LevelWin();
}

void ParkingBehaviour::LevelWin() {
    GameManager* gm = Manager();
    if (!gm) {
        engine::Log::Error("ParkingBehaviour: no GameManager in the scene; the parking wins nothing");
        return;
    }
    // The state is set before the win is reported, so LevelWin already runs under CutScene.
    // TypeWriterUI also reads this state and does not close the objective panel while it is
    // CutScene.
    gm->SetState(GameplayScreens::CutScene);
    gm->LevelWin();
}

// ---------------------------------------------------------------- SimpleLevelWin

void SimpleLevelWin::OnStart() {
    if (!gameManager) gameManager = GameManager::ExistingInstance();
}

void SimpleLevelWin::OnTriggerEnter(engine::Collider& other) {
    if (!winOnTriggerEnter) return;
    engine::SceneObject* obj = other.gameObject();
    Collector* side = obj ? obj->GetComponentInParent<Collector>() : nullptr;
    // With vehiclesOnly set, a collector on foot is turned away; without it, either kind of
    // collector wins.
    if (!side || (vehiclesOnly && !side->onVehicle)) return;
    LevelWin();
}

void SimpleLevelWin::LevelWin() {
    // A signal or hook can call this directly, so it does not rely on OnStart having found the
    // manager and looks again.
    if (!gameManager) gameManager = GameManager::ExistingInstance();
    if (!gameManager) {
        engine::Log::Error("SimpleLevelWin: no GameManager in the scene; " + name() + " wins nothing");
        return;
    }
    gameManager->SetState(GameplayScreens::CutScene);
    gameManager->LevelWin();
}
