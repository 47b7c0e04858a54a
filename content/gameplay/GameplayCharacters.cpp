// The walking characters the player can take: one template per roster look
// ("PlayerCharacter_<id>", a full walker with its finder, camera and footsteps), and the character
// selection of the helicopter level, whose display models stand on a lit turntable spot in front
// of their own camera.
#include <string>

#include "content/characters/Humanoid.h"
#include "content/gameplay/GameplayParts.h"
#include "content/sounds/SoundBank.h"
#include "content/ui/UiBuilder.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/ui/KeyShortcut.h"
#include "game/gameplay/LevelInfo.h"
#include "game/vehicles/AnimationEvents.h"
#include "game/vehicles/CharacterSelection.h"
#include "game/vehicles/DriveableFinder.h"
#include "game/vehicles/PlayerInfo.h"
#include "packages/character/CharacterParts.h"
#include "packages/character/ThirdPersonCamera.h"
#include "packages/character/ThirdPersonCharacter.h"
#include "packages/vcam/VirtualCamera.h"

namespace content::gameplay {
using engine::Color;
using engine::SceneObject;
using engine::Vector3;

namespace {

// The walker takes the scene's third-person rig as its camera, as the first walker does.
void JoinCamera(SceneObject* walker) {
    auto* rig = engine::FindObjectOfType<character::ThirdPersonCamera>(true);
    if (!rig) return;
    if (auto* w = walker->GetComponent<character::ThirdPersonCharacter>()) w->cameraTransform = rig->transform();
    if (auto* input = walker->GetComponent<character::ThirdPersonInput>()) input->cameraController = rig;
}

// The humanoid's states plus a random pose to strike: a trigger with a number picks one of the
// looping clips, and the model goes back to standing once it is done showing off.
std::shared_ptr<engine::AnimatorController> DisplayController() {
    static std::shared_ptr<engine::AnimatorController> controller;
    if (controller) return controller;
    const auto& source = HumanoidController()->layers.front();
    controller = std::make_shared<engine::AnimatorController>();
    controller->name = "HumanoidDisplay";
    controller->AddParameter("AnimID", engine::AnimatorControllerParameterType::Int);
    controller->AddParameter("PlayRandomAnim", engine::AnimatorControllerParameterType::Trigger);
    auto& layer = controller->AddLayer();
    layer.ikPass = false;
    layer.defaultState = humanoid_states::kIdle;
    for (const engine::AnimatorState& from : source.states) {
        engine::AnimatorState& s = layer.AddState(from.name, from.length, from.loop);
        s.motion = from.motion;
    }
    const char* poses[] = {humanoid_states::kIdle, humanoid_states::kWalk, humanoid_states::kRun,
                           humanoid_states::kPull};
    for (engine::AnimatorState& s : layer.states) {
        if (s.name != humanoid_states::kIdle) continue;
        for (int id = 0; id <= 13; ++id) {
            const char* pose = poses[id % std::size(poses)];
            if (std::string(pose) == humanoid_states::kIdle) continue;
            auto& t = s.AddTransition(pose, 0.4f);
            t.conditions.push_back({engine::AnimatorConditionMode::If, "PlayRandomAnim", 0});
            t.conditions.push_back({engine::AnimatorConditionMode::Equals, "AnimID", static_cast<float>(id)});
        }
    }
    return controller;
}

}  // namespace

std::string WalkerTemplateName(int look) {
    return "PlayerCharacter_" + std::to_string(look);
}

void EquipWalker(SceneObject* walker, int look) {
    walker->AddComponent<PlayerInfo>()->id = look;
    // The walker's body hears its own footfalls, as the clone's does.
    if (auto* body = walker->GetComponentInChildren<engine::Animator>()) {
        auto* steps = body->gameObject()->AddComponent<engine::AudioSource>();
        steps->playOnAwake = false;
        auto* events = body->gameObject()->AddComponent<AnimationEvents>();
        events->m_AudioSource = steps;
        events->footStepSound.audioClips = {Sound("footstep")};
        events->footStepSound.audioSource = steps;
    }
    walker->AddComponent<DriveableFinder>();
}

void RegisterWalkerTemplates() {
    for (const HumanoidLook& look : HumanoidRoster())
        engine::RegisterTemplate(WalkerTemplateName(look.id), [id = look.id] {
            SceneObject* walker = BuildWalker("Player_" + std::to_string(id), id);
            EquipWalker(walker, id);
            JoinCamera(walker);
            return walker;
        });
}

void BuildCharacterSelection(SceneObject* level, const Screens& screens) {
    engine::Transform* screen = screens.characterSelection->transform();
    // The display spot: a corner of the plaza the levels leave free, the city behind it.
    const Vector3 spot{-14, 0, -24};
    SceneObject* root = SceneObject::Create("CharacterSelection", level->transform());
    root->transform()->SetPosition(spot);
    SceneObject* camObj = SceneObject::Create("SelectionCamera", root->transform());
    camObj->transform()->SetLocalPosition({0, 1.45f, 3.6f});
    camObj->transform()->LookAt(spot + Vector3{0, 1.0f, 0});
    camObj->AddComponent<vcam::VirtualCamera>();

    auto* selection = root->AddComponent<CharacterSelection>();
    selection->hasRandomAnimations = true;
    for (const HumanoidLook& look : HumanoidRoster()) {
        SceneObject* model = BuildHumanoid(look.id);
        model->SetName("Display_" + look.name);
        model->transform()->SetParent(root->transform(), false);
        auto* anim = model->GetComponent<engine::Animator>();
        if (anim) anim->SetRuntimeAnimatorController(DisplayController());
        // The walker to play with waits, switched off, outside any level (a level change must not
        // switch off the character being played).
        SceneObject* walker = engine::Instantiate(engine::FindTemplate(WalkerTemplateName(look.id)));
        walker->SetActive(false);
        selection->characters.push_back({model, anim, walker});
    }

    auto button = [&](const std::string& name, Vector3 at, const std::string& label, engine::KeyCode key) {
        engine::ui::Button* b = ui::Button(name, screen, ui::Place::At({0.5f, 0.16f}, {at.x, at.y}, {220, 80}), label);
        b->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {key};
        return b;
    };
    selection->decrementButton = button("PreviousButton", {-300, 0, 0}, "< [Left]", engine::KeyCode::LeftArrow);
    selection->selectButton = button("SelectButton", {0, 0, 0}, "Play [Enter]", engine::KeyCode::Return);
    selection->incrementButton = button("NextButton", {300, 0, 0}, "[Right] >", engine::KeyCode::RightArrow);
    engine::ui::Text* nameText =
        ui::Label("CharacterName", screen, ui::Place::At({0.5f, 0.28f}, {0, 0}, {600, 60}), "", 40);
    engine::Ref<engine::ui::Text> nameRef(nameText);
    engine::Ref<CharacterSelection> selRef(selection);
    auto showName = [nameRef, selRef] {
        if (!nameRef || !selRef || selRef->characters.empty()) return;
        const auto& roster = HumanoidRoster();
        const int i = selRef->selectionIndex;
        if (i >= 0 && i < static_cast<int>(roster.size())) nameRef->text = roster[i].name;
    };
    selection->OnStartEvent.AddListener(showName);
    for (engine::ui::Button* b : {selection->incrementButton.get(), selection->decrementButton.get()})
        b->onClick.AddListener(showName);
    // The level puts the chosen character on its spawn.
    engine::Ref<LevelInfo> info(level->GetComponent<LevelInfo>());
    // One scene's subscription at a time: building the next gameplay scene replaces it.
    static engine::Hook<SceneObject*>::Subscription placed;
    placed = CharacterSelection::OnCharacterSelected.Subscribe([info](SceneObject* chosen) {
        if (info) info->SetupControllerCharacter(chosen);
    });
}

}  // namespace content::gameplay
