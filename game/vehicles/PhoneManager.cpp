/*
 * Runs the phone panel, its app screens and the cheat buttons that spawn things. OnCreate records
 * the panel's rest position, from which both slides are measured, and OnStart wires the buttons. A
 * cheat tap goes through ActivateCheatCode to a rewarded advertisement, whose reward calls Spawn
 * and then SpawnCharacter or SpawnVehicle. Both place their object by the player transform, which
 * OnActivePlayer events keep current while the phone is enabled. The result is announced on the
 * event bus, and a vehicle is also registered with the coordinator.
 */
#include "game/vehicles/PhoneManager.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/tween/Tween.h"
#include "engine/tween/UiTweens.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/flow/SoundManager.h"
#include "game/services/AdsWrapper.h"
#include "game/vehicles/DriveableEnterExit.h"
#include "game/vehicles/IDriveable.h"

using Driveable::Core::OnActivePlayer;
using Driveable::Core::OnDriverSORemove;
using Driveable::Core::OnTPSSelected;
using engine::Vector2;
using engine::Vector3;
using Tovrin::Advertisement::AdAction;
using Tovrin::Advertisement::AdsWrapper;
using Tovrin::Events::EventBus;
namespace tw = engine::tween;

namespace {
void TapSound() {
    if (auto* s = SoundManager::Instance()) s->PlayOnTapSound();
}
void ButtonSound() {
    if (auto* s = SoundManager::Instance()) s->PlayOnButtonSound();
}
void SetActive(const engine::Ref<engine::SceneObject>& o, bool on) {
    if (o) o->SetActive(on);
}
engine::SceneObject* ParentObjectOf(engine::ui::Button* b) {
    engine::Transform* parent = b ? b->transform()->parent() : nullptr;
    return parent ? parent->gameObject() : nullptr;
}
}  // namespace

void PhoneManager::OnCreate() {
    // The first child of the phone is the part that slides. Without it the phone still opens and
    // closes, but with no animation.
    if (phone && phone->transform()->childCount() > 0) {
        engine::Transform* first = phone->transform()->GetChild(0);
        phoneScreen = first->gameObject()->GetComponent<engine::ui::RectTransform>();
    }
    // Must be read before any slide moves the panel, or the phone would come to rest in the wrong
    // place.
    if (phoneScreen) initialPosition = phoneScreen->anchoredPosition();
}

void PhoneManager::OnStart() {
    engine::Ref<PhoneManager> self(this);
    for (size_t i = 0; i < apps.size(); ++i) {
        engine::ui::Button* b = apps[i].button.get();
        if (!b) continue;
        // The listener keeps its own copy of the name, so it does not depend on the apps list
        // staying as it is now.
        const std::string id = apps[i].name;
        const bool first = i == 0;
        b->onClick.AddListener([self, id, first] {
            if (!self) return;
            TapSound();
            self->OpenApp(id);
            // The parent of the first app's button is treated as the icon grid. OpenApp has just
            // switched every container on, so hiding the grid has to come after it.
            if (first && !self->apps.empty())
                if (engine::SceneObject* grid = ParentObjectOf(self->apps.front().button.get())) grid->SetActive(false);
        });
    }
    if (auto* open = phoneOpenButton.get())
        open->onClick.AddListener([self] {
            if (!self) return;
            ButtonSound();
            self->OpenPhone();
        });
    if (auto* close = phoneCloseButton.get())
        close->onClick.AddListener([self] {
            if (!self) return;
            ButtonSound();
            self->ClosePhone();
        });
    SetupCheatCodeButtons();
    if (phoneScreen) phoneScreen->gameObject()->SetActive(true);
    OnStartEvent.Invoke();
}

void PhoneManager::OnEnable() {
    activePlayerEventBinding =
        std::make_unique<Tovrin::Events::EventBinding<OnActivePlayer>>(this, &PhoneManager::OnActivePlayerEvent);
    EventBus<OnActivePlayer>::Register(activePlayerEventBinding.get());
    // The coordinator announced the player before this phone listened (a phone made mid-level).
    if (!player)
        if (auto* coordinator = DriveableEnterExit::ExistingInstance())
            if (engine::SceneObject* p = coordinator->GetActivePlayer()) player = p->transform();
}

void PhoneManager::OnDisable() {
    OnDisableEvent.Invoke();
    // The bus was given a raw pointer to the binding, so it is deregistered before reset destroys
    // it.
    EventBus<OnActivePlayer>::Deregister(activePlayerEventBinding.get());
    activePlayerEventBinding.reset();
}

void PhoneManager::OnActivePlayerEvent(OnActivePlayer e) {
    player = e.player;
}

void PhoneManager::SetupCheatCodeButtons() {
    engine::Ref<PhoneManager> self(this);
    for (size_t c = 0; c < cheats.size(); ++c) {
        for (size_t j = 0; j < cheats[c].buttons.size(); ++j) {
            engine::ui::Button* b = cheats[c].buttons[j].get();
            // Buttons and templates pair up by index, so with three buttons and two templates the
            // third button gets no listener.
            if (!b || j >= cheats[c].objects.size()) continue;
            // Indexes are captured rather than references, since a reference into cheats would
            // dangle if the vector were reallocated.
            b->onClick.AddListener([self, c, j] {
                if (!self || c >= self->cheats.size()) return;
                TapSound();
                self->ActivateCheatCode(self->cheats[c], static_cast<int>(j));
            });
        }
    }
}

void PhoneManager::OpenApp(const std::string& id) {
    for (App& app : apps) {
        SetActive(app.screen, false);
        SetActive(app.container, true);
        // Every screen is hidden in turn and only the match is shown again, so an unknown id
        // leaves them all hidden.
        if (app.name == id) SetActive(app.screen, true);
    }
}

bool PhoneManager::IsOpen() const {
    return phone && phone->activeSelf();
}

void PhoneManager::OpenPhone() {
    if (!apps.empty()) {
        OpenApp(apps.front().name);
        if (engine::SceneObject* grid = ParentObjectOf(apps.front().button.get())) grid->SetActive(false);
    }
    if (auto* open = phoneOpenButton.get()) open->gameObject()->SetActive(false);
    SetActive(phone, true);
    engine::Log::Info("Phone opened");
    engine::ui::RectTransform* screen = phoneScreen.get();
    if (!screen) return;
    // A slide still under way is stopped first, otherwise two tweens would pull the panel to
    // different positions.
    tw::KillTweensOf(screen);
    // The panel jumps to its hidden position before rising: with a rest position of y = 40 it
    // starts at -960 and returns to 40 in half a second.
    screen->SetAnchoredPosition(initialPosition - Vector2(0, kSlideDrop));
    tw::DoAnchorPos(screen, initialPosition, kSlideSeconds).SetEase(tw::Ease::OutBack).SetUpdate(true);
}

void PhoneManager::ClosePhone() {
    engine::ui::RectTransform* screen = phoneScreen.get();
    engine::Ref<PhoneManager> self(this);
    // Used by both paths below: at once when there is no panel to slide, otherwise after the
    // slide, so the phone stays visible on its way down.
    auto closed = [self] {
        if (!self) return;
        engine::Log::Info("Phone closed");
        if (auto* open = self->phoneOpenButton.get()) open->gameObject()->SetActive(true);
        SetActive(self->phone, false);
    };
    if (!screen) {
        closed();
        return;
    }
    tw::KillTweensOf(screen);
    tw::DoAnchorPos(screen, initialPosition - Vector2(0, kSlideDrop), kSlideSeconds)
        .SetEase(tw::Ease::InBack)
        .SetUpdate(true)
        .OnComplete(closed);
}

bool PhoneManager::OnFoot() const {
    auto* coordinator = DriveableEnterExit::ExistingInstance();
    // With no coordinator there is nothing to drive through, so the player counts as on foot.
    if (!coordinator) return true;
    engine::Transform* walker = coordinator->tpsCharacter.tpsCharacterController.get();
    // On foot means that the active player is the walker's own object. A coordinator without a
    // walker gives false.
    return walker && coordinator->GetActivePlayer() == walker->gameObject();
}

void PhoneManager::ActivateCheatCode(const CheatCode& cheat, int index) {
    // A new walker can only take over on foot; nobody pays an advertisement for a swap that the
    // coordinator would refuse.
    if (cheat.code == CheatCode::kCharacterCode && !OnFoot()) {
        engine::Log::Warning("PhoneManager: a character can only be changed on foot");
        return;
    }
    AdsWrapper* ads = AdsWrapper::GetInstance();
    // Without the advertisement service the tap ends here and nothing is spawned.
    if (!ads) return;
    engine::Ref<AdsWrapper> adsRef(ads);
    // The entry is copied: the reward may come after the cheat list has changed.
    CheatCode entry = cheat;
    ads->ShowRewardedAds(AdAction(this, [this, entry, index] { Spawn(entry, index); }), nullptr,
                         AdAction(ads, [adsRef] { adsRef->ShowAdNotAvailable(); }));
}

void PhoneManager::Spawn(const CheatCode& cheat, int index) {
    if (cheat.code == CheatCode::kCharacterCode)
        SpawnCharacter(cheat, index);
    else
        SpawnVehicle(cheat, index);
}

void PhoneManager::SpawnCharacter(const CheatCode& cheat, int index) {
    if (index < 0 || index >= static_cast<int>(cheat.objects.size()) || !cheat.objects[index]) return;
    // Asked a second time because the reward arrives later, and the player may have got into a
    // vehicle since the tap.
    if (!OnFoot()) {
        engine::Log::Warning("PhoneManager: a character can only be changed on foot");
        return;
    }
    engine::Transform* p = player.get();
    // With no known player the character appears at the world origin, unrotated. SpawnVehicle
    // gives up in the same case.
    const Vector3 at = p ? p->position() : Vector3::zero;
    const engine::Quaternion rotation = p ? p->rotation() : engine::Quaternion::identity;
    engine::SceneObject* character = engine::Instantiate(cheat.objects[index], at, rotation);
    lastSpawned_ = character;
    engine::Log::Info("Phone: character " + character->name() + " spawned");
    // Only the new character is created here. Listeners to this event carry out the swap itself.
    EventBus<OnTPSSelected>::Raise(OnTPSSelected(character));
}

void PhoneManager::SpawnVehicle(const CheatCode& cheat, int index) {
    engine::Transform* p = player.get();
    if (!p || index < 0 || index >= static_cast<int>(cheat.objects.size()) || !cheat.objects[index]) return;
    // With the default distance 2 and height 3, a player at (10, 0, 5) whose forward is (0, 0, 1)
    // gets the vehicle at (10, 3, 7).
    const Vector3 at = p->position() + p->forward() * spawnDistance + Vector3::up * spawnYOffset;
    engine::SceneObject* vehicle = engine::Instantiate(cheat.objects[index], at, p->rotation());
    // Stored before the search for something to drive, so an object that fails it stays in the
    // scene and is still reported by lastSpawned.
    lastSpawned_ = vehicle;
    Driveable::IDriveable* driveable = vehicle->GetComponent<Driveable::IDriveable>();
    // The drivable component may sit on a child rather than on the template's top object.
    if (!driveable) driveable = vehicle->GetComponentInChildren<Driveable::IDriveable>(true);
    if (!driveable) {
        engine::Log::Warning("PhoneManager: " + vehicle->name() + " has nothing to drive");
        return;
    }
    const int id = driveable->DriveableInstanceID();
    engine::Log::Info("Phone: " + cheat.code + " " + vehicle->name() + " spawned");
    // A DriveableWithNpcSeat whose root has this id drops its driver data, so the vehicle has no
    // NPC to seat by the time the coordinator lists it as free.
    EventBus<OnDriverSORemove>::Raise(OnDriverSORemove(id));
    if (auto* coordinator = DriveableEnterExit::ExistingInstance()) coordinator->AddFreeDriveable(id);
}
