/*
 * Defines what a pedestrian looks and sounds like, assembles one as a template, and sets up the
 * emitters that populate a city. BuildPedestrian makes a root with collider, agent, AI and one
 * inactive slot per look; PedestrianBody fills a slot with bones and meshes when it is created.
 * The looks, animator controller, cries, primitive meshes and emoji and shadow materials are built
 * once and shared by all pedestrians, so changing one at run time affects everybody.
 * RegisterPedestrianTemplates prepares methods, sounds and the template; PlaceCityPedestrians then
 * refers to that template by name.
 */
#include "content/pedestrians/Pedestrians.h"

#include <algorithm>

#include "content/Layers.h"
#include "content/model/ModelParts.h"
#include "content/pedestrians/PedestrianBody.h"
#include "content/pedestrians/PedestrianNavigation.h"
#include "content/sounds/SoundBank.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/BoneClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Synth.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshRenderer.h"
#include "game/pedestrians/AICharacterControl.h"
#include "game/pedestrians/AIContoller.h"
#include "game/pedestrians/CreateAI.h"
#include "game/pedestrians/DestroySceneObject.h"
#include "game/pedestrians/EmojiStatus.h"
#include "game/pedestrians/LowpolyCharacterAIMeshAssigner.h"
#include "game/pedestrians/ScaredOfHorse.h"
#include "game/pedestrians/SoundOnAnimEvent.h"
#include "packages/locomotion/HumanoidLocomotion.h"

namespace content {
using engine::Color;
using engine::Quaternion;
using engine::SceneObject;
using engine::Vector3;

namespace {
// Maps 0 to 255 onto 0 to 1 with full opacity, so 51 becomes 0.2. Nothing is clamped.
Color Rgb(int r, int g, int b) {
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}

std::vector<PedestrianLook> MakeLooks() {
    std::vector<PedestrianLook> looks;
    auto add = [&](std::string name, Color skin, Color hair, HairStyle style, Color top, bool sleeves, Color legs,
                   Color shoes, float height, float build, int weight, bool child = false) {
        PedestrianLook p;
        // Ids follow the order of the add calls, from 100 for Commuter to 106 for Kid. Inserting a
        // look in the middle renumbers those after it.
        p.look.id = 100 + static_cast<int>(looks.size());  // clear of the roster's ids
        p.look.name = std::move(name);
        p.look.skin = skin;
        p.look.hair = hair;
        p.look.hairStyle = style;
        p.look.top = top;
        p.look.longSleeves = sleeves;
        p.look.legs = legs;
        p.look.shoes = shoes;
        p.look.height = height;
        p.look.build = build;
        p.weight = weight;
        p.child = child;
        looks.push_back(std::move(p));
    };
    add("Commuter", Rgb(224, 178, 148), Rgb(60, 42, 30), HairStyle::Short, Rgb(70, 74, 86), true, Rgb(40, 40, 48),
        Rgb(30, 24, 20), 1.0f, 1.0f, 5);
    add("Jogger", Rgb(150, 100, 72), Rgb(20, 18, 16), HairStyle::Cap, Rgb(240, 120, 40), false, Rgb(30, 30, 36),
        Rgb(240, 240, 240), 0.98f, 0.92f, 3);
    add("Shopper", Rgb(246, 206, 180), Rgb(160, 60, 40), HairStyle::Long, Rgb(60, 150, 140), true, Rgb(70, 60, 110),
        Rgb(120, 60, 40), 0.94f, 0.95f, 4);
    add("Worker", Rgb(196, 142, 104), Rgb(90, 70, 50), HairStyle::Cap, Rgb(250, 200, 40), true, Rgb(50, 70, 110),
        Rgb(80, 56, 30), 1.04f, 1.2f, 3);
    add("Elder", Rgb(232, 196, 170), Rgb(210, 210, 210), HairStyle::Bald, Rgb(120, 90, 70), true, Rgb(90, 90, 92),
        Rgb(50, 40, 34), 0.93f, 1.05f, 2);
    add("Student", Rgb(110, 74, 52), Rgb(30, 24, 20), HairStyle::Short, Rgb(180, 40, 60), false, Rgb(60, 90, 140),
        Rgb(230, 230, 230), 0.99f, 0.9f, 4);
    add("Kid", Rgb(240, 200, 170), Rgb(200, 150, 60), HairStyle::Short, Rgb(90, 180, 70), false, Rgb(60, 60, 140),
        Rgb(220, 40, 40), 1.0f, 0.9f, 1, true);
    return looks;
}

// Hands up in front of the face, knees a little bent: the frozen stare of someone about to be hit.
std::shared_ptr<engine::BoneClip> ScaredPose() {
    auto clip = std::make_shared<engine::BoneClip>();
    clip->name = "Scared";
    clip->length = 1.2f;
    clip->loop = true;
    using B = engine::HumanBodyBones;
    // Every bone goes from a to b and back to a, at 0, 0.6 and 1.2 seconds. Equal first and last
    // keys let the loop restart without a jump: the left upper arm turns -105, -110, -105 degrees
    // about x. Bones given the same pose twice, such as the legs, hold still.
    auto key = [&](B bone, Vector3 a, Vector3 b) {
        engine::BoneCurve& c = clip->Add(engine::HumanBoneName(bone));
        c.AddRotationKey(0, Quaternion::Euler(a.x, a.y, a.z));
        c.AddRotationKey(0.6f, Quaternion::Euler(b.x, b.y, b.z));
        c.AddRotationKey(1.2f, Quaternion::Euler(a.x, a.y, a.z));
    };
    key(B::LeftUpperArm, {-105, 0, 25}, {-110, 0, 28});
    key(B::RightUpperArm, {-105, 0, -25}, {-110, 0, -28});
    key(B::LeftLowerArm, {-70, 0, 0}, {-75, 0, 0});
    key(B::RightLowerArm, {-70, 0, 0}, {-75, 0, 0});
    key(B::Spine, {8, 0, 0}, {10, 0, 0});
    key(B::Head, {-6, 0, 0}, {-4, 3, 0});
    key(B::LeftUpperLeg, {-12, 0, 0}, {-12, 0, 0});
    key(B::RightUpperLeg, {-12, 0, 0}, {-12, 0, 0});
    key(B::LeftLowerLeg, {20, 0, 0}, {20, 0, 0});
    key(B::RightLowerLeg, {20, 0, 0}, {20, 0, 0});
    return clip;
}

std::shared_ptr<engine::Mesh> Primitive(engine::PrimitiveType type) {
    // One mesh per primitive type, made on first use. The remainder keeps the index inside the
    // array, but two types whose values differ by 8 would share a slot, so the types used here
    // must stay distinct modulo 8.
    static std::shared_ptr<engine::Mesh> meshes[8];
    auto& m = meshes[static_cast<int>(type) % 8];
    if (!m) m = engine::Mesh::CreatePrimitive(type);
    return m;
}

// A round yellow face with crossed-out eyes, floating over the head.
SceneObject* BuildEmoji(engine::Transform* parent) {
    static const auto face = model::Paint("EmojiFace", Rgb(255, 210, 40), "Unlit/Color");
    static const auto ink = model::Paint("EmojiInk", Rgb(40, 24, 10), "Unlit/Color");
    // With the root at the feet and a capsule 1.75 tall, this height puts the face centre 0.5
    // above the collider.
    SceneObject* emoji = model::Marker("Emoji", parent, {0, 2.25f, 0});
    model::MeshPart("Face", emoji->transform(), Primitive(engine::PrimitiveType::Sphere), face, {0, 0, 0},
                    {0.34f, 0.34f, 0.12f});
    for (float side : {-1.0f, 1.0f}) {
        // Two thin bars at 45 and -45 degrees cross to form one eye. The negative z puts them on
        // the front of the flattened face, which therefore looks along -z.
        for (float tilt : {45.0f, -45.0f})
            model::MeshPart("Eye", emoji->transform(), Primitive(engine::PrimitiveType::Cube), ink,
                            {side * 0.07f, 0.05f, -0.065f}, {0.08f, 0.02f, 0.01f}, {0, 0, tilt});
    }
    model::MeshPart("Mouth", emoji->transform(), Primitive(engine::PrimitiveType::Sphere), ink, {0, -0.07f, -0.065f},
                    {0.09f, 0.06f, 0.01f});
    // Starts hidden; the same object is handed to both AICharacterControl and EmojiStatus in
    // BuildPedestrian.
    emoji->SetActive(false);
    return emoji;
}

SceneObject* BuildShadow(engine::Transform* parent) {
    static const auto dark = [] {
        auto m = model::Paint("BlobShadow", Color(0, 0, 0, 0.45f), "Unlit/Color");
        return m;
    }();
    // The disc is raised slightly so that it does not lie in the same plane as the ground at the
    // root's height, where the two surfaces would flicker.
    return model::MeshPart("Shadow", parent, Primitive(engine::PrimitiveType::Cylinder), dark, {0, 0.015f, 0},
                           {0.75f, 0.004f, 0.75f});
}
}  // namespace

const std::vector<PedestrianLook>& PedestrianLooks() {
    static const std::vector<PedestrianLook> looks = MakeLooks();
    return looks;
}

// Borrows the gait clips of the humanoid controller but builds its own states around NearToPlayer:
// 1 leads from a gait to Scared, 0 leads from either scared state back to idle. Another value
// triggers neither.
std::shared_ptr<engine::AnimatorController> PedestrianController() {
    static std::shared_ptr<engine::AnimatorController> controller;
    if (controller) return controller;
    const auto humanoid = HumanoidController();
    controller = std::make_shared<engine::AnimatorController>();
    controller->name = "Pedestrian";
    controller->AddParameter("NearToPlayer", engine::AnimatorControllerParameterType::Int);
    auto& layer = controller->AddLayer();
    layer.defaultState = humanoid_states::kIdle;
    // Searches the first layer only, so the humanoid controller must have one. An unknown state
    // name gives null, and the new state is then left without a clip.
    auto clipOf = [&](const char* state) -> std::shared_ptr<const engine::BoneClip> {
        for (const auto& s : humanoid->layers.front().states)
            if (s.name == state) return s.motion;
        return nullptr;
    };
    auto frightened = [](engine::AnimatorState& s) {
        auto& t = s.AddTransition("Scared", 0.15f);
        t.conditions.push_back({engine::AnimatorConditionMode::Equals, "NearToPlayer", 1});
    };
    auto calm = [](engine::AnimatorState& s) {
        auto& t = s.AddTransition(humanoid_states::kIdle, 0.3f);
        t.conditions.push_back({engine::AnimatorConditionMode::Equals, "NearToPlayer", 0});
    };
    // The gaits get no transitions among themselves, only the way into Scared; changing from idle
    // to walk or run has to be driven from outside this controller.
    for (const char* gait : {humanoid_states::kIdle, humanoid_states::kWalk, humanoid_states::kRun}) {
        engine::AnimatorState& s = layer.AddState(gait, 1.0f, true);
        s.SetMotion(clipOf(gait));
        frightened(s);
    }
    engine::AnimatorState& scared = layer.AddState("Scared", 1.2f, true);
    scared.SetMotion(ScaredPose());
    calm(scared);
    // No transition added here leads into this state, so it has to be played directly. Once in it,
    // NearToPlayer at 0 ends it like Scared. It reuses the run clip at 1.2 times its speed.
    engine::AnimatorState& running = layer.AddState("ScaredRunning", 1.0f, true);
    running.SetMotion(clipOf(humanoid_states::kRun));
    running.speed = 1.2f;
    calm(running);
    return controller;
}

const std::vector<std::shared_ptr<engine::AudioClip>>& PedestrianDeathCries() {
    static const std::vector<std::shared_ptr<engine::AudioClip>> cries = [] {
        using namespace engine::synth;
        std::vector<std::shared_ptr<engine::AudioClip>> made;
        // A voice: a falling saw wail with a breathy noise layer; each cry its own pitch and length.
        struct Cry {
            const char* name;
            float from, to, seconds;
            uint64_t seed;
        };
        // The first three recipes fall in pitch, while the scream rises from 900 to 1250. Fixed
        // seeds give the same breath noise on each build.
        const Cry recipe[] = {{"pedestrian_cry_0", 620, 330, 0.7f, 11},
                              {"pedestrian_cry_1", 480, 260, 0.8f, 12},
                              {"pedestrian_cry_2", 760, 420, 0.55f, 13},
                              {"pedestrian_scream", 900, 1250, 0.9f, 14}};
        for (const Cry& c : recipe) {
            // A clip already registered under this name is reused, which skips the synthesis and
            // avoids registering it twice.
            if (auto known = engine::AudioClips::Find(c.name)) {
                made.push_back(known);
                continue;
            }
            Tone voice;
            voice.wave = Wave::Saw;
            voice.frequency = c.from;
            voice.endFrequency = c.to;
            voice.duration = c.seconds;
            voice.volume = 0.5f;
            voice.envelope = {0.02f, 0.08f, 0.8f, c.seconds * 0.35f};
            // Copied after the voice is complete, so it inherits duration and envelope and ends
            // together with it. At 1.5 times the pitch, the first cry's 620 to 330 becomes 930 to
            // 495.
            Tone overtone = voice;
            overtone.wave = Wave::Square;
            overtone.frequency = c.from * 1.5f;
            overtone.endFrequency = c.to * 1.5f;
            overtone.volume = 0.15f;
            overtone.duty = 0.3f;
            Tone breath;
            breath.wave = Wave::Noise;
            breath.duration = c.seconds;
            breath.volume = 0.12f;
            breath.seed = c.seed;
            breath.brightness = 0.4f;
            breath.envelope = voice.envelope;
            // Normalising comes after mixing, so the layer volumes 0.5, 0.15 and 0.12 set only the
            // balance between layers, not the final loudness.
            auto clip = Synth().Add(voice).Add(overtone).Add(breath).Normalize(0.8f).Build(c.name);
            // Registration must come before the move, which leaves clip empty.
            engine::AudioClips::Register(clip);
            made.push_back(std::move(clip));
        }
        return made;
    }();
    return cries;
}

// Reads look, so that field must be set before this runs. The check on body_ keeps a repeated call
// from building a second body.
void PedestrianBody::OnCreate() {
    if (body_) return;
    body_ = BuildHumanoid(look);
    body_->transform()->SetParent(transform(), false);
    if (auto* animator = body_->GetComponent<engine::Animator>())
        animator->SetRuntimeAnimatorController(PedestrianController());
    // The new parts take the slot's layer, which BuildPedestrian sets to the human one. This has
    // to follow BuildHumanoid, since it reaches only children that exist by now.
    body_->SetLayerRecursively(gameObject()->layer());
    // The walk clips' footstep events land on the body: a soft step, heard only close by.
    auto* steps = body_->AddComponent<engine::AudioSource>();
    steps->playOnAwake = false;
    steps->clip = Sound("footstep");
    steps->volume = 0.35f;
    steps->spatialBlend = 1.0f;
    steps->minDistance = 2.0f;
    steps->maxDistance = 20.0f;
    body_->AddComponent<SoundOnAnimEvent>();
}

void PedestrianNavigation::OnStart() {
    if (engine::NavMesh::HasMesh()) return;
    engine::Log::Info("Pedestrians: the city has no navigation mesh yet; baking one");
    engine::NavMeshBuildSettings settings;
    settings.workerThreads = 1;  // the same mesh everywhere; one core is what a phone gives us
    engine::NavMesh::Build(settings);
}

SceneObject* BuildPedestrian() {
    SceneObject* root = SceneObject::Create("Pedestrian");
    root->SetTag(tags::kHuman);
    root->SetLayer(layers::kHuman);
    // The centre is half the height, so the capsule stands on the root's origin. The agent below
    // is 0.05 larger in both radius and height, which keeps its path slightly clear of the
    // collider.
    auto* capsule = root->AddComponent<engine::CapsuleCollider>();
    capsule->SetHeight(1.75f);
    capsule->SetRadius(0.3f);
    capsule->SetCenter({0, 0.875f, 0});
    auto* body = root->AddComponent<engine::Rigidbody>();
    body->SetIsKinematic(true);  // the agent walks it; vehicles meet it as a solid
    body->SetMass(70);
    auto* agent = root->AddComponent<engine::NavMeshAgent>();
    agent->speed = 1.0f;
    agent->radius = 0.35f;
    agent->height = 1.8f;
    agent->acceleration = 4.0f;
    agent->stoppingDistance = 0.3f;
    // The agent moves the root but does not turn it; facing is left to the other components.
    agent->updateRotation = false;
    auto* walk = root->AddComponent<locomotion::HumanoidLocomotion>();
    // The AI hands the locomotion half the agent's velocity: a calm walk asks for 0.5 m/s and a
    // frightened run for 1.75 m/s.
    walk->walkSpeed = 0.5f;
    walk->runSpeed = 1.75f;
    // This source belongs to the root and is separate from the footstep source on the body; it
    // carries to 60 units, against 20 for the steps.
    auto* voice = root->AddComponent<engine::AudioSource>();
    voice->playOnAwake = false;
    voice->spatialBlend = 1.0f;
    voice->minDistance = 3.0f;
    voice->maxDistance = 60.0f;

    auto* culling = root->AddComponent<DestroySceneObject>();
    culling->clearDistance = kPedestrianClearDistance;
    culling->human = true;
    auto* looks = root->AddComponent<LowpolyCharacterAIMeshAssigner>();
    looks->dGO = culling;
    for (const PedestrianLook& l : PedestrianLooks()) {
        SceneObject* slot = SceneObject::Create("Body_" + l.look.name, root->transform());
        slot->SetLayer(layers::kHuman);
        // The slot must be inactive before PedestrianBody is added. On an active one, OnCreate
        // could run before look is assigned on the next line, and all seven bodies would be built
        // for each pedestrian.
        slot->SetActive(false);
        slot->AddComponent<PedestrianBody>()->look = l.look;
        looks->spawns.push_back({slot, {}, l.weight, l.child});
    }

    auto* ai = root->AddComponent<AICharacterControl>();
    // This is a bit mask, unlike the plain index given to SetLayer: layer 3, for instance, would
    // become 8.
    ai->agentLayer = 1 << layers::kHuman;
    ai->deathSoundClips = PedestrianDeathCries();
    ai->Emoji = BuildEmoji(root->transform());
    ai->Shadow = BuildShadow(root->transform());
    root->AddComponent<EmojiStatus>()->Emoji = ai->Emoji;
    return root;
}

void RegisterPedestrianTemplates() {
    EmojiStatus::RegisterMethods();
    ScaredOfHorse::RegisterMethods();
    SoundOnAnimEvent::RegisterMethods();
    engine::RegisterAnimationEvent<SoundOnAnimEvent>("OnFootStepSound", &SoundOnAnimEvent::OnAnimatonEvent);
    // Called for its side effect: the cries are synthesised and registered now, so the first
    // pedestrian built does not have to wait for them.
    PedestrianDeathCries();
    engine::RegisterTemplate("Pedestrian", [] { return BuildPedestrian(); });
}

// Returns the holder object in either case. Without a Footpath area it carries the navigation
// component and the spawner, but no prefabs and no emitters.
SceneObject* PlaceCityPedestrians(engine::Transform* city) {
    SceneObject* people = SceneObject::Create("Pedestrians", city);
    people->AddComponent<PedestrianNavigation>();
    auto* spawner = people->AddComponent<AIContoller>();
    const int footpath = engine::NavMesh::GetAreaFromName("Footpath");
    if (footpath < 0) {
        engine::Log::Warning("Pedestrians: the city has no \"Footpath\" area; nobody walks");
        return people;
    }
    engine::Template person = engine::FindTemplate("Pedestrian");
    if (!person) person = engine::RegisterTemplate("Pedestrian", [] { return BuildPedestrian(); });
    // The area index here and each emitter's targetAreaIndex are the same number, which ties the
    // emitters to this entry.
    spawner->areaPrefabs.push_back({"Footpath", footpath, {person}});
    // Timers start at i / count of the interval: with four emitters they would begin at 0, 0.25,
    // 0.5 and 0.75 of it.
    for (int i = 0; i < kCityPedestrianEmitters; ++i) {
        auto* emitter = people->AddComponent<CreateAI>();
        emitter->targetAreaIndex = footpath;
        emitter->InstantiateTime = kCityEmitterInterval;
        // Out of step, so attempts spread over the interval instead of coming in bursts.
        emitter->humanTimer = kCityEmitterInterval * static_cast<float>(i) / kCityPedestrianEmitters;
    }
    return people;
}

}  // namespace content
