/*
 * Builds low-poly people as bone hierarchies with primitive meshes hung on them, and gives each an
 * animator. A look, from the fixed roster or from the caller, goes into a RigBuilder, which
 * creates the bones from the hips outwards, hangs the mesh parts on them and puts the Animator on
 * the root last. Meshes, materials, avatars, the roster and the controller are made on first use
 * and kept in function-local statics, so later people share them. Bones and avatars take their
 * transform names from the same engine function, which is how an avatar matches the rig.
 */
#include "content/characters/Humanoid.h"

#include <map>

#include "engine/anim/BoneClip.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/persist/DataAssets.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"

namespace content {
using engine::Color;
using engine::HumanBodyBones;
using engine::PrimitiveType;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {
// The hip joints' height above the feet for a look of height 1; clips move the hips relative to it.
constexpr float kHipHeight = 0.99f;

// Takes channels as 0..255 and returns 0..1 with full alpha: Rgb(40, 96, 200) gives about (0.157,
// 0.376, 0.784, 1). The float divisor matters, since integer division would turn each channel
// below 255 into 0.
Color Rgb(int r, int g, int b) {
    return Color(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}

// Hands out one mesh per primitive type, made on the first request. Treat it as read-only: the
// parts of people already built point at the same mesh.
std::shared_ptr<engine::Mesh> Primitive(PrimitiveType type) {
    static std::map<PrimitiveType, std::shared_ptr<engine::Mesh>> cache;
    auto& m = cache[type];
    if (!m) m = engine::Mesh::CreatePrimitive(type);
    return m;
}

std::shared_ptr<engine::Material> Paint(const std::string& name, Color c) {
    // One material per colour: looks that share a colour share the material.
    static std::map<std::string, std::shared_ptr<engine::Material>> cache;
    // The part's paint name is in the key as well as the colour, so the same colour under "top"
    // and "legs" gives two materials. Rgb(40, 96, 200) as "top" gives the key
    // "top:0.156863,0.376471,0.784314".
    const std::string key = name + ":" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    // A new key inserts an empty pointer and m refers to that slot, so the assignment below is
    // what fills the cache.
    auto& m = cache[key];
    if (!m) {
        m = std::make_shared<engine::Material>("Standard", "Humanoid_" + name);
        m->SetColor(c);
        m->SetFloat("_Glossiness", 0.15f);
    }
    return m;
}

// Builds one person from one look. It keeps a reference to the look, not a copy, so the look must
// outlive the builder; BuildHumanoid uses it as a temporary within a single statement.
class RigBuilder {
public:
    RigBuilder(const HumanoidLook& look) : look_(look) {}

    SceneObject* Build() {
        const float h = look_.height;
        SceneObject* root = SceneObject::Create("Character_" + std::to_string(look_.id));
        // The clips move the hips relative to this standing hip height. The whole skeleton is built
        // for height 1 and scaled here, uniformly (so bone rotations never shear), which scales the
        // clips' hip offsets with it: one clip set fits every look.
        SceneObject* armature = SceneObject::Create("Armature", root->transform());
        // The hips bone sits at the armature's origin, so this alone sets the standing hip height.
        // For height 0.95 it is 0.99 * 0.95, about 0.94 m, and the scale below shortens the legs
        // by the same factor, which keeps the feet on the ground.
        armature->transform()->SetLocalPosition({0, kHipHeight * h, 0});
        armature->transform()->SetLocalScale({h, h, h});

        // Each offset is relative to the parent bone, so parents are created first. At height 1
        // the head joint ends up 0.08 + 0.17 + 0.27 + 0.08 = 0.60 m above the hips, or 1.59 m
        // above the root.
        Transform* hips = Bone(HumanBodyBones::Hips, armature->transform(), {0, 0, 0});
        Transform* spine = Bone(HumanBodyBones::Spine, hips, {0, 0.08f, 0});
        Transform* chest = Bone(HumanBodyBones::Chest, spine, {0, 0.17f, 0});
        Transform* neck = Bone(HumanBodyBones::Neck, chest, {0, 0.27f, 0});
        Transform* head = Bone(HumanBodyBones::Head, neck, {0, 0.08f, 0});
        BuildTorso(hips, spine, chest, neck, head);
        for (int side = 0; side < 2; ++side) BuildArm(chest, side);
        for (int side = 0; side < 2; ++side) BuildLeg(hips, side);

        auto* animator = root->AddComponent<engine::Animator>();
        animator->SetRuntimeAnimatorController(HumanoidController());
        // The controller is common to all people, while the avatar is looked up by id. An id
        // outside the roster works too, because HumanoidAvatar makes an avatar for whatever id it
        // is given.
        animator->SetAvatar(HumanoidAvatar(look_.id));
        return root;
    }

private:
    const HumanoidLook& look_;

    // Creates an empty transform named after the bone and leaves its rotation and scale alone. The
    // name must stay exactly what HumanBoneName returns, since HumanoidAvatar stores that same
    // name.
    Transform* Bone(HumanBodyBones bone, Transform* parent, Vector3 offset) {
        SceneObject* o = SceneObject::Create(engine::HumanBoneName(bone), parent);
        o->transform()->SetLocalPosition(offset);
        return o->transform();
    }

    // A mesh part under a bone: centre and size in metres for a look of height 1; girth (x and z)
    // follows the build when `girth` is set.
    void Part(Transform* bone, const std::string& name, PrimitiveType type, Vector3 centre, Vector3 size,
              const std::string& paint, Color c, bool girth = true, Quaternion tilt = Quaternion::identity) {
        // A build of 1.2 turns the 0.33 x 0.17 x 0.21 pelvis into 0.396 x 0.17 x 0.252: wider and
        // deeper, but no taller. Height comes only from the armature's scale.
        const float g = girth ? look_.build : 1.0f;
        SceneObject* o = SceneObject::Create(bone->gameObject()->name() + "_" + name, bone);
        o->transform()->SetLocalPosition({centre.x * g, centre.y, centre.z});
        o->transform()->SetLocalRotation(tilt);
        // The scale goes on the mesh's own object, never on the bone, so child bones do not
        // inherit it.
        o->transform()->SetLocalScale({size.x * g, size.y, size.z * g});
        o->AddComponent<engine::MeshFilter>()->sharedMesh = Primitive(type);
        o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(Paint(paint, c));
    }

    // Hangs the trunk, face and hair on bones that Build has already made. Parts of the head pass
    // girth = false, so a heavy build widens the body and neck but leaves the face unchanged.
    void BuildTorso(Transform* hips, Transform* spine, Transform* chest, Transform* neck, Transform* head) {
        const HumanoidLook& L = look_;
        Part(hips, "Pelvis", PrimitiveType::Cube, {0, -0.02f, 0}, {0.33f, 0.17f, 0.21f}, "legs", L.legs);
        Part(hips, "Belt", PrimitiveType::Cube, {0, 0.06f, 0}, {0.335f, 0.04f, 0.215f}, "belt", Rgb(40, 32, 28));
        Part(spine, "Belly", PrimitiveType::Cube, {0, 0.085f, 0.005f}, {0.31f, 0.19f, 0.2f}, "top", L.top);
        Part(chest, "Ribs", PrimitiveType::Cube, {0, 0.13f, 0}, {0.37f, 0.27f, 0.22f}, "top", L.top);
        // The 90 degree turn about z lays the capsule across the chest, from shoulder to shoulder.
        Part(chest, "Shoulders", PrimitiveType::Capsule, {0, 0.235f, -0.005f}, {0.14f, 0.21f, 0.14f}, "top", L.top,
             true, Quaternion::Euler(0, 0, 90));
        Part(neck, "Neck", PrimitiveType::Cylinder, {0, 0.03f, 0}, {0.085f, 0.05f, 0.085f}, "skin", L.skin);
        Part(head, "Skull", PrimitiveType::Sphere, {0, 0.11f, 0.005f}, {0.2f, 0.245f, 0.225f}, "skin", L.skin, false);
        Part(head, "Nose", PrimitiveType::Cube, {0, 0.095f, 0.115f}, {0.03f, 0.045f, 0.035f}, "skin", L.skin, false);
        const Color eye = Rgb(30, 26, 24);
        Part(head, "EyeL", PrimitiveType::Cube, {-0.042f, 0.125f, 0.105f}, {0.03f, 0.022f, 0.02f}, "eye", eye, false);
        Part(head, "EyeR", PrimitiveType::Cube, {0.042f, 0.125f, 0.105f}, {0.03f, 0.022f, 0.02f}, "eye", eye, false);
        Part(head, "Mouth", PrimitiveType::Cube, {0, 0.055f, 0.102f}, {0.06f, 0.012f, 0.02f}, "mouth", Rgb(140, 60, 60),
             false);
        Part(head, "EarL", PrimitiveType::Sphere, {-0.1f, 0.11f, 0}, {0.03f, 0.06f, 0.045f}, "skin", L.skin, false);
        Part(head, "EarR", PrimitiveType::Sphere, {0.1f, 0.11f, 0}, {0.03f, 0.06f, 0.045f}, "skin", L.skin, false);
        // Hair parts overlap the skull rather than replace it, so Bald needs no part of its own.
        switch (L.hairStyle) {
            case HairStyle::Short:
                Part(head, "Hair", PrimitiveType::Sphere, {0, 0.165f, -0.012f}, {0.215f, 0.17f, 0.235f}, "hair", L.hair,
                     false);
                break;
            case HairStyle::Long:
                Part(head, "Hair", PrimitiveType::Sphere, {0, 0.16f, -0.012f}, {0.22f, 0.18f, 0.24f}, "hair", L.hair,
                     false);
                Part(head, "HairBack", PrimitiveType::Cube, {0, 0.04f, -0.075f}, {0.2f, 0.26f, 0.08f}, "hair", L.hair,
                     false);
                Part(head, "HairSideL", PrimitiveType::Cube, {-0.095f, 0.07f, -0.03f}, {0.035f, 0.17f, 0.11f}, "hair",
                     L.hair, false);
                Part(head, "HairSideR", PrimitiveType::Cube, {0.095f, 0.07f, -0.03f}, {0.035f, 0.17f, 0.11f}, "hair",
                     L.hair, false);
                break;
            // The cap is painted with the look's hair colour, so a roster entry with a cap gives
            // the cap's colour there, as Sam's orange does.
            case HairStyle::Cap:
                Part(head, "Cap", PrimitiveType::Sphere, {0, 0.175f, -0.005f}, {0.218f, 0.16f, 0.235f}, "cap", L.hair,
                     false);
                Part(head, "CapBrim", PrimitiveType::Cube, {0, 0.19f, 0.12f}, {0.19f, 0.018f, 0.11f}, "cap", L.hair,
                     false, Quaternion::Euler(-8, 0, 0));
                break;
            case HairStyle::Bald:
                break;
        }
    }

    // Builds one arm, side 0 being the left. The sign s mirrors the sideways offsets, and the
    // bones below the upper arm hang straight down, so they need no mirroring.
    void BuildArm(Transform* chest, int side) {
        const HumanoidLook& L = look_;
        const float s = side == 0 ? -1.0f : 1.0f;  // left is -x
        using B = HumanBodyBones;
        Transform* shoulder = Bone(side == 0 ? B::LeftShoulder : B::RightShoulder, chest, {s * 0.06f, 0.225f, 0});
        // The upper arm moves outwards with the build so that it clears a wider chest: it sits
        // 0.06 + 0.14 = 0.20 m from the centre at build 1, and 0.06 + 0.168 = 0.228 m at build
        // 1.2. Arm lengths do not depend on the build.
        Transform* upper = Bone(side == 0 ? B::LeftUpperArm : B::RightUpperArm, shoulder, {s * 0.14f * L.build, 0, 0});
        Transform* lower = Bone(side == 0 ? B::LeftLowerArm : B::RightLowerArm, upper, {0, -0.29f, 0});
        Transform* hand = Bone(side == 0 ? B::LeftHand : B::RightHand, lower, {0, -0.26f, 0});
        // Sleeve length only decides the forearm; the upper arm is in the top's colour either way.
        // The paint name below switches together with the colour, so a bare forearm shares its
        // material with the hand.
        const Color sleeve = L.longSleeves ? L.top : L.skin;
        Part(upper, "Sleeve", PrimitiveType::Capsule, {0, -0.13f, 0}, {0.105f, 0.165f, 0.105f}, "top", L.top);
        Part(lower, "Forearm", PrimitiveType::Capsule, {0, -0.13f, 0}, {0.085f, 0.15f, 0.085f},
             L.longSleeves ? "top" : "skin", sleeve);
        Part(hand, "Palm", PrimitiveType::Cube, {0, -0.05f, 0.005f}, {0.045f, 0.1f, 0.085f}, "skin", L.skin, false);
        // The minus sign puts the thumb on the body's side of the palm: for the left hand s is -1,
        // so x becomes +0.012.
        Part(hand, "Thumb", PrimitiveType::Cube, {-s * 0.012f, -0.035f, 0.05f}, {0.03f, 0.06f, 0.025f}, "skin", L.skin,
             false);
    }

    // Builds one leg, mirrored by s as in BuildArm. The hip joint spreads with the build, while
    // the bone lengths stay fixed.
    void BuildLeg(Transform* hips, int side) {
        const HumanoidLook& L = look_;
        const float s = side == 0 ? -1.0f : 1.0f;
        using B = HumanBodyBones;
        Transform* upper =
            Bone(side == 0 ? B::LeftUpperLeg : B::RightUpperLeg, hips, {s * 0.095f * L.build, -0.03f, 0});
        Transform* lower = Bone(side == 0 ? B::LeftLowerLeg : B::RightLowerLeg, upper, {0, -0.45f, 0});
        // The drops add up to 0.03 + 0.45 + 0.43 = 0.91 m, which leaves the ankle 0.99 - 0.91 =
        // 0.08 m above the root, room for the shoe and sole. Changing a leg length means changing
        // kHipHeight too, or the feet leave the ground.
        Transform* foot = Bone(side == 0 ? B::LeftFoot : B::RightFoot, lower, {0, -0.43f, 0});
        Part(upper, "Thigh", PrimitiveType::Capsule, {0, -0.215f, 0}, {0.15f, 0.245f, 0.15f}, "legs", L.legs);
        Part(lower, "Shin", PrimitiveType::Capsule, {0, -0.2f, 0}, {0.115f, 0.23f, 0.115f}, "legs", L.legs);
        Part(foot, "Shoe", PrimitiveType::Cube, {0, -0.045f, 0.05f}, {0.105f, 0.075f, 0.25f}, "shoes", L.shoes, false);
        Part(foot, "Sole", PrimitiveType::Cube, {0, -0.078f, 0.05f}, {0.11f, 0.015f, 0.255f}, "sole",
             Rgb(235, 235, 230), false);
    }
};

std::vector<HumanoidLook> MakeRoster() {
    std::vector<HumanoidLook> r;
    auto add = [&](std::string name, Color skin, Color hair, HairStyle style, Color top, bool sleeves, Color legs,
                   Color shoes, float height, float build) {
        HumanoidLook l;
        // The id is the entry's position in the list, read before the push. Inserting or
        // reordering entries therefore renumbers the later looks and their "Character_<id>"
        // templates; appending leaves the existing ids alone.
        l.id = static_cast<int>(r.size());
        l.name = std::move(name);
        l.skin = skin;
        l.hair = hair;
        l.hairStyle = style;
        l.top = top;
        l.longSleeves = sleeves;
        l.legs = legs;
        l.shoes = shoes;
        l.height = height;
        l.build = build;
        r.push_back(std::move(l));
    };
    add("Alex", Rgb(236, 190, 160), Rgb(92, 58, 32), HairStyle::Short, Rgb(40, 96, 200), false, Rgb(38, 52, 86),
        Rgb(245, 245, 245), 1.0f, 1.0f);
    add("Maya", Rgb(141, 92, 64), Rgb(24, 20, 18), HairStyle::Long, Rgb(200, 44, 52), true, Rgb(30, 30, 34),
        Rgb(120, 40, 40), 0.95f, 0.9f);
    add("Sam", Rgb(198, 140, 100), Rgb(235, 120, 30), HairStyle::Cap, Rgb(56, 130, 70), true, Rgb(176, 150, 104),
        Rgb(70, 50, 36), 1.03f, 1.2f);
    add("Grace", Rgb(250, 214, 190), Rgb(230, 196, 110), HairStyle::Long, Rgb(120, 70, 170), false, Rgb(110, 112, 118),
        Rgb(30, 30, 30), 0.97f, 0.95f);
    // Bald draws no hair part, so the hair colour given here is not used.
    add("Leo", Rgb(96, 62, 44), Rgb(20, 18, 16), HairStyle::Bald, Rgb(235, 200, 60), false, Rgb(60, 70, 80),
        Rgb(220, 70, 50), 1.05f, 1.05f);
    return r;
}
}  // namespace

const std::vector<std::string>& HumanoidStateNames() {
    using namespace humanoid_states;
    // These strings serve both as controller state names and as clip file names, so renaming one
    // means renaming its JSON file as well.
    static const std::vector<std::string> names = {
        kIdle,     kWalk,           kRun,     kEnteringCar, kEnterCarSecondHalf, kExitingCar, kPullStart, kPull,
        kPullStop, kPulledFromSeat, kDriving, kGetOnBike,   kGetOffBike,         kRiding};
    return names;
}

// The roster is made on the first call and is const from then on, so references and pointers to
// its looks stay valid for the rest of the process.
const std::vector<HumanoidLook>& HumanoidRoster() {
    static const std::vector<HumanoidLook> roster = MakeRoster();
    return roster;
}

const HumanoidLook* FindHumanoidLook(int id) {
    // Iterating by reference is essential: the returned address has to be that of the roster's
    // element, not of a copy local to the loop.
    for (const HumanoidLook& l : HumanoidRoster())
        if (l.id == id) return &l;
    return nullptr;
}

// Makes the avatar for an id on first request and returns the same one afterwards. The id is not
// checked against the roster.
std::shared_ptr<const engine::Avatar> HumanoidAvatar(int lookId) {
    static std::map<int, std::shared_ptr<engine::Avatar>> avatars;
    auto& a = avatars[lookId];
    if (!a) {
        a = engine::Avatar::Humanoid("Humanoid_" + std::to_string(lookId), {});
        // The 19 bones listed in kHumanoidBones are the ones RigBuilder creates: 5 in the trunk, 4
        // in each arm and 3 in each leg. A bone added to that list also needs a Bone call in the
        // builder.
        for (HumanBodyBones b : kHumanoidBones) a->SetBone(b, engine::HumanBoneName(b));
    }
    return a;
}

std::shared_ptr<engine::AnimatorController> HumanoidController() {
    static std::shared_ptr<engine::AnimatorController> controller;
    // Later calls return here without touching the disk, so a changed clip file has no effect
    // until the process restarts.
    if (controller) return controller;
    controller = std::make_shared<engine::AnimatorController>();
    controller->name = "Humanoid";
    auto& layer = controller->AddLayer();
    layer.ikPass = true;
    layer.defaultState = humanoid_states::kIdle;
    for (const std::string& state : HumanoidStateNames()) {
        // The state name is used unchanged, spaces included: "Exiting Car" is read from
        // Animations/Exiting Car.json under the content folder.
        const std::filesystem::path file = engine::ContentDir() / "Animations" / (state + ".json");
        auto clip = engine::BoneClip::LoadJsonFile(file.string());
        // The state is added before the clip is checked, so a failed load still leaves a state of
        // that name for callers to ask for.
        engine::AnimatorState& s = layer.AddState(state, 1.0f, false);
        if (clip)
            s.SetMotion(std::move(clip));
        else
            engine::Log::Warning("Humanoid state '" + state + "' has no clip; it plays no pose");
    }
    return controller;
}

SceneObject* BuildHumanoid(int lookId) {
    const HumanoidLook* look = FindHumanoidLook(lookId);
    if (!look) {
        engine::Log::Warning("Unknown character look " + std::to_string(lookId) + "; look 0 used");
        // The fallback person carries look 0's own id, so asking for an unknown id yields an
        // object named "Character_0".
        look = &HumanoidRoster().front();
    }
    return RigBuilder(*look).Build();
}

// Does no roster lookup, so the caller answers for the id, which sets both the object's name and
// the avatar. The look is needed only until the call returns.
engine::SceneObject* BuildHumanoid(const HumanoidLook& look) {
    return RigBuilder(look).Build();
}

void RegisterHumanoidTemplates() {
    for (const HumanoidLook& l : HumanoidRoster()) {
        const int id = l.id;
        // Registers a function that builds the person, capturing the id by value so that it does
        // not depend on the loop's variables.
        engine::RegisterTemplate("Character_" + std::to_string(id), [id] { return BuildHumanoid(id); });
    }
}

}  // namespace content
