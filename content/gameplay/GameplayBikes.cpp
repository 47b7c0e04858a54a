// Riding in the gameplay scene: the two bike models made rideable ("Driveable_Bike_<i>") with the
// walk-around, seat, hand and foot points, the rider rig (one rider model per character look,
// posed by the biker controller through rigging constraints), the bike's camera rig and the crash
// ragdoll; the rider's ragdoll template; the bike HUD with its hold buttons and exit; the bikes
// parked near the plaza.
#include <algorithm>
#include <memory>
#include <string>

#include "content/Layers.h"
#include "content/characters/Humanoid.h"
#include "content/gameplay/GameplayParts.h"
#include "content/lights/NightLights.h"
#include "content/ui/UiBuilder.h"
#include "content/vehicles/Bikes.h"
#include "content/vehicles/CarHud.h"
#include "content/world/CityEnvironment.h"
#include "engine/anim/Animator.h"
#include "engine/anim/RigConstraints.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Template.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Ragdoll.h"
#include "engine/ui/KeyShortcut.h"
#include "game/bike/BikerAnimationController.h"
#include "game/bike/CameraController.h"
#include "game/bike/KestroBikeController.h"
#include "game/bike/RagdollActivator.h"
#include "game/bike/UiButton_Kestro.h"
#include "game/gameplay/Collector.h"
#include "game/gameplay/NavigateToTarget.h"
#include "game/vehicles/ActiveDriveableBiker.h"
#include "game/vehicles/DriveableBike.h"
#include "game/vehicles/DriveableExitButton.h"
#include "packages/car/CarDashboard.h"
#include "packages/vcam/PerlinNoise.h"
#include "packages/vcam/VirtualCamera.h"

namespace content::gameplay {
using engine::Color;
using engine::HumanBodyBones;
using engine::Quaternion;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {

constexpr int kIgnoreRayLayer = 2;
constexpr const char* kRiderRagdoll = "BikeRider_Ragdoll";

// The HUD's hold buttons, handed to every bike made while this gameplay scene lives.
struct BikeHudButtons {
    // BuildBikeHud fills these and MakeRideable reads them. They live in one function-local
    // static, so building a new HUD overwrites the previous set.
    engine::Ref<Kestro::UiButton_Kestro> accelerate, reverse, left, right, handBrake, wheelie;
};
BikeHudButtons& HudButtons() {
    static BikeHudButtons buttons;
    return buttons;
}

// Depth-first search that tests the node itself before its children, so with duplicate names the
// first one in child order wins. A null root or a missing name gives null, which callers have to
// expect.
Transform* FindDeep(Transform* t, const std::string& name) {
    if (!t) return nullptr;
    if (t->gameObject()->name() == name) return t;
    for (Transform* c : t->children())
        if (Transform* f = FindDeep(c, name)) return f;
    return nullptr;
}

Transform* Marker(const std::string& name, Transform* parent, Vector3 local, Vector3 euler = Vector3::zero) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(local);
    o->transform()->SetLocalEulerAngles(euler);
    return o->transform();
}

// One rider model of the rig: the look astride the seat, its skeleton pulled onto the rig targets.
SceneObject* RiderModel(int look, Transform* rigRoot, Vector3 seat, const Kestro::BikerAnimationController& pose) {
    SceneObject* rider = BuildHumanoid(look);
    rider->SetName("Rider_" + std::to_string(look));
    rider->transform()->SetParent(rigRoot, false);
    rider->transform()->SetLocalPosition(seat);
    auto* anim = rider->GetComponent<engine::Animator>();
    // Without an animator there are no bones to constrain, so the rig set-up is skipped.
    if (!anim) return rider;
    // The riding clip supplies the base pose, and the constraints added below pull hips, spine,
    // limbs and head away from it onto the rig targets.
    anim->Play(humanoid_states::kRiding);
    auto bone = [anim](HumanBodyBones b) { return anim->GetBoneTransform(b); };
    auto* rig = rider->AddComponent<engine::RigBuilder>();
    rig->animator = anim;
    // The constraints are added from the hips outward. Moving the hips carries the spine and limbs
    // along, so a hand or foot placed on its target before that would be dragged off it again.
    auto* hip = rig->Add<engine::MultiParentConstraint>();
    hip->constrainedObject = bone(HumanBodyBones::Hips);
    hip->sources = {{pose.hipTarget_rig, 1}};
    hip->maintainOffset = false;  // the hip markers are where the hips go
    // Only the two ends of the spine have targets; the bones between Spine and Neck share out the
    // difference.
    auto* spine = rig->Add<engine::TwistChainConstraint>();
    spine->root = bone(HumanBodyBones::Spine);
    spine->tip = bone(HumanBodyBones::Neck);
    spine->rootTarget = pose.spineRootTarget_rig;
    spine->tipTarget = pose.spineTipTarget_rig;
    struct Limb {
        HumanBodyBones a, b, c;
        engine::Ref<Transform> target, hint;
        float rotationWeight;
    };
    // Feet take the target's rotation as well as its position (weight 1) and have a knee hint.
    // Hands take the position only (weight 0) and have no hint, so the wrist keeps the rotation it
    // has from the animation.
    const Limb limbs[] = {
        {HumanBodyBones::LeftUpperLeg, HumanBodyBones::LeftLowerLeg, HumanBodyBones::LeftFoot, pose.leftLegTarget_rig,
         pose.leftLegHint_rig, 1},
        {HumanBodyBones::RightUpperLeg, HumanBodyBones::RightLowerLeg, HumanBodyBones::RightFoot,
         pose.rightLegTarget_rig, pose.rightLegHint_rig, 1},
        {HumanBodyBones::LeftUpperArm,
         HumanBodyBones::LeftLowerArm,
         HumanBodyBones::LeftHand,
         pose.leftHandTarget_rig,
         {},
         0},
        {HumanBodyBones::RightUpperArm,
         HumanBodyBones::RightLowerArm,
         HumanBodyBones::RightHand,
         pose.rightHandTarget_rig,
         {},
         0},
    };
    for (const Limb& l : limbs) {
        auto* ik = rig->Add<engine::TwoBoneIKConstraint>();
        ik->root = bone(l.a);
        ik->mid = bone(l.b);
        ik->tip = bone(l.c);
        ik->target = l.target;
        ik->hint = l.hint;
        ik->targetRotationWeight = l.rotationWeight;
    }
    // The trailing underscore keeps this apart from the look id parameter.
    auto* look_ = rig->Add<engine::LookAtConstraint>();
    look_->constrainedObject = bone(HumanBodyBones::Head);
    look_->target = pose.headLookAtTarget_rig;
    // Below 1 on purpose of blending: the head turns only part of the way to the target and keeps
    // some of the clip's own motion.
    look_->weight = 0.6f;
    rider->SetActive(false);
    return rider;
}

// The rider rig under the lean frame: pose markers and rig targets share its frame, so the set-up
// can copy local poses between them.
SceneObject* BuildRiderRig(SceneObject* bike, Kestro::KestroBikeController* c) {
    Transform* lean = c->bikeReferences.LeanTransform.get();
    Transform* seatT = FindDeep(bike->transform(), "Seat");
    Transform* lp = FindDeep(bike->transform(), "LeftFootPeg");
    Transform* rp = FindDeep(bike->transform(), "RightFootPeg");
    // A localPosition is relative to the marker's own parent, yet these are reused below as
    // positions under LeanTransform. Seat and pegs therefore have to sit in a frame that matches
    // the lean frame. A model without one of the markers gets the fixed default instead.
    const Vector3 s = seatT ? seatT->localPosition() : Vector3{0, 0.96f, -0.28f};
    const Vector3 lpeg = lp ? lp->localPosition() : Vector3{-0.19f, 0.44f, -0.22f};
    const Vector3 rpeg = rp ? rp->localPosition() : Vector3{0.19f, 0.44f, -0.22f};
    SceneObject* rig = SceneObject::Create("RiderRig", lean);
    Transform* r = rig->transform();
    auto* pose = rig->AddComponent<Kestro::BikerAnimationController>();
    pose->bikeController = c;
    Transform* m = Marker("PoseMarkers", r, {});
    // The target drives the foot bone, which sits above the sole, so it is lifted off the peg: a
    // peg at y 0.44 gives a target at y 0.51.
    const Vector3 ankle{0, 0.07f, 0};
    // As speed rises the hips move forward and down. With the default seat (0, 0.96, -0.28), idle
    // is (0, 1.05, -0.12) and high speed is (0, 1.01, -0.05). In the air they rise to y 1.2 and
    // shift back to z -0.22.
    pose->hipIdleTarget = Marker("HipIdle", m, s + Vector3{0, 0.09f, 0.16f});
    pose->hipNormalSpeedTarget = Marker("HipNormal", m, s + Vector3{0, 0.08f, 0.19f});
    pose->hipHighSpeedTarget = Marker("HipHigh", m, s + Vector3{0, 0.05f, 0.23f});
    pose->hipInAirTarget = Marker("HipInAir", m, s + Vector3{0, 0.24f, 0.06f});
    pose->hipReverseTarget = Marker("HipReverse", m, s + Vector3{0, 0.12f, 0.1f});
    // The spine markers share one position and differ only in pitch: 24 degrees at idle, 30 at
    // normal speed, 40 at high speed and 14 in reverse.
    pose->spineIdleTarget = Marker("SpineIdle", m, s + Vector3{0, 0.3f, 0}, {24, 0, 0});
    pose->spineNormalSpeedTarget = Marker("SpineNormal", m, s + Vector3{0, 0.3f, 0}, {30, 0, 0});
    pose->spineHighSpeedTarget = Marker("SpineHigh", m, s + Vector3{0, 0.3f, 0}, {40, 0, 0});
    pose->spineReverseTarget = Marker("SpineReverse", m, s + Vector3{0, 0.3f, 0}, {14, 0, 0});
    pose->leftlegIdleTarget = Marker("LeftLegIdle", m, {-0.34f, 0.08f, s.z + 0.05f});  // foot down at a stop
    // Only the left foot goes down at a stop; the right one uses the same peg position as when
    // moving.
    pose->rightlegIdleTarget = Marker("RightLegIdle", m, rpeg + ankle);
    pose->leftlegInMotionTarget = Marker("LeftLegInMotion", m, lpeg + ankle);
    pose->rightlegInMotionTarget = Marker("RightLegInMotion", m, rpeg + ankle);
    // In reverse both feet leave the pegs and come down on either side, slightly further forward
    // than the idle left foot (seat z + 0.1 instead of + 0.05).
    pose->leftlegReverseTarget = Marker("LeftLegReverse", m, {-0.34f, 0.08f, s.z + 0.1f});
    pose->rightlegReverseTarget = Marker("RightLegReverse", m, {0.34f, 0.08f, s.z + 0.1f});
    // Driving and reversing share the same grips. These are points of the bike model itself, not
    // markers made here, so a model's grip placement decides where the hands go.
    pose->leftHandTarget = pose->leftHandReverseTarget = FindDeep(bike->transform(), "LeftGrip");
    pose->rightHandTarget = pose->rightHandReverseTarget = FindDeep(bike->transform(), "RightGrip");

    Transform* tg = Marker("RigTargets", r, {});
    // The targets start in a plausible pose, with the hips at the idle offset and both feet on the
    // pegs.
    pose->hipTarget_rig = Marker("HipTarget", tg, s + Vector3{0, 0.09f, 0.16f});
    pose->spineRootTarget_rig = Marker("SpineRootTarget", tg, s + Vector3{0, 0.3f, 0});
    pose->spineTipTarget_rig = Marker("SpineTipTarget", tg, s + Vector3{0, 0.6f, 0});
    pose->leftLegTarget_rig = Marker("LeftLegTarget", tg, lpeg + ankle);
    pose->rightLegTarget_rig = Marker("RightLegTarget", tg, rpeg + ankle);
    // The hints lie ahead of the seat and to each side, so the knees bend forward and outward.
    // With the default seat z of -0.28 they are at z 0.27.
    pose->leftLegHint_rig = Marker("LeftKneeHint", tg, {-0.3f, 0.8f, s.z + 0.55f});
    pose->rightLegHint_rig = Marker("RightKneeHint", tg, {0.3f, 0.8f, s.z + 0.55f});
    pose->leftHandTarget_rig = Marker("LeftHandTarget", tg, {});
    pose->rightHandTarget_rig = Marker("RightHandTarget", tg, {});
    // A point 12 units ahead in the rig's own frame, so it turns and leans together with the bike.
    pose->headLookAtTarget_rig = Marker("HeadLookAt", tg, {0, 1.4f, 12});

    auto* biker = rig->AddComponent<ActiveDriveableBiker>();
    // The models come last because RiderModel copies the _rig references out of pose into its
    // constraints; a target assigned after this loop would never reach them. The drivers list
    // follows roster order, and every model shares the one set of targets.
    for (const HumanoidLook& look : HumanoidRoster()) biker->drivers.push_back(RiderModel(look.id, r, s, *pose));
    rig->SetActive(false);
    return rig;
}

// Builds the two riding cameras, both following and looking at the bike's Rotator. The order of
// the camera calls fixes their index in the controller's list: chase is 0, close is 1. The cameras
// and the rig itself start switched off.
SceneObject* BuildCameraRig(SceneObject* bike, Kestro::KestroBikeController* c) {
    SceneObject* rig = SceneObject::Create("CameraController", bike->transform());
    auto* cc = rig->AddComponent<Kestro::CameraController>();
    cc->bikeController = c;
    Transform* heading = c->bikeReferences.Rotator.get();
    auto camera = [&](const char* name, Vector3 offset, Vector3 lookAt) {
        SceneObject* o = SceneObject::Create(name, rig->transform());
        auto* cam = o->AddComponent<vcam::VirtualCamera>();
        cam->followOffset = offset;
        cam->lookAtOffset = lookAt;
        cam->positionDamping = 0.25f;
        cam->blendTime = 0.5f;
        cam->SetFollow(heading);
        cam->SetLookAt(heading);
        auto* noise = o->AddComponent<vcam::PerlinNoise>();
        // The noise component is present but has no effect while both gains are zero; shake needs
        // them raised at run time.
        noise->amplitudeGain = 0;
        noise->frequencyGain = 0;
        cc->cameras.push_back(cam);
        o->SetActive(false);
    };
    // The first vector is the camera's place (5.2 behind, 2.1 up), the second the point it aims at
    // (2 ahead, 1 up), both as offsets from the heading transform.
    camera("ChaseCamera", {0, 2.1f, -5.2f}, {0, 1, 2});
    camera("CloseCamera", {0, 1.5f, -3.0f}, {0, 1.1f, 1.5f});
    rig->SetActive(false);
    return rig;
}

}  // namespace

// Registration and PlaceParkedBikes both go through this function, which keeps their names in
// step: index 1 gives "Driveable_Bike_1".
std::string DriveableBikeTemplateName(int index) {
    return "Driveable_Bike_" + std::to_string(index);
}

// Adds the riding parts to an already built bike, in place. It has to run while the bike still
// bears its template name, because the wreck to use is worked out from that name further down. A
// bike without the controller is left untouched.
void MakeRideable(SceneObject* bike) {
    auto* c = bike->GetComponent<Kestro::KestroBikeController>();
    if (!c) return;
    Transform* t = bike->transform();
    lights::AddOwnHeadlights(bike, {"HeadlightLeft", "HeadlightRight", "Headlight"}, c);
    auto* drive = bike->AddComponent<DriveableBike>();
    drive->root = t;
    // These lookups return null when the model lacks the named point, and the field is then simply
    // left empty.
    drive->target = FindDeep(t, "ExitPoint");
    drive->driverSeatTransform = FindDeep(t, "Seat");
    drive->driver.driverTransform = drive->driverSeatTransform;
    drive->driver.seatedState = humanoid_states::kRiding;  // an NPC rider sits astride, not as in a car
    drive->driverIK.leftHandIK = FindDeep(t, "LeftGrip");
    drive->driverIK.rightHandIK = FindDeep(t, "RightGrip");
    drive->driverIK.leftFootIK = FindDeep(t, "LeftFootPeg");
    drive->driverIK.rightFootIK = FindDeep(t, "RightFootPeg");
    // Both NPC points are on the bike's left. The grab point is 0.75 out and turned 90 degrees, so
    // it faces the bike; the drop point is 2.2 out, clear of it.
    drive->npcDriverGrabPointTransform = Marker("NpcGrabPoint", t, {-0.75f, 0, -0.2f}, {0, 90, 0});
    drive->npcDriverDropTransform = Marker("NpcDropPoint", t, {-2.2f, 0, -0.6f}, {0, 60, 0});
    SceneObject* enterCam = SceneObject::Create("EnterExitCamera", t);
    enterCam->transform()->SetLocalPosition({-4, 2.2f, -3.5f});
    auto* ecam = enterCam->AddComponent<vcam::VirtualCamera>();
    ecam->blendTime = 0.5f;
    ecam->lookAtOffset = {0, 1, 0};
    ecam->SetLookAt(t);
    // Off until it is wanted, since an active virtual camera would compete for the picture.
    enterCam->SetActive(false);
    drive->enterExitCamera = enterCam;

    // The walk round the bike ends at its left side, where riders get on.
    const float x = 1.3f, z = 2.0f;
    // The ring is a child of the bike, so the waypoints stay right wherever the bike is parked and
    // however it is turned.
    SceneObject* ring = SceneObject::Create("Waypoints", t);
    auto* mover = ring->AddComponent<NavigateToTarget>();
    mover->moveSpeed = 4.5f;
    // With x 1.3 and z 2 the walk starts at (-1.3, 0, 0.8), rounds the front at (±0.78, 0, 2),
    // passes the right side at (1.3, 0, 0), rounds the back at z -2 and ends at (-1.3, 0, -0.8).
    // The stretch of the left side between the two ends stays open.
    const Vector3 points[] = {{-x, 0, z * 0.4f}, {-x * 0.6f, 0, z},  {x * 0.6f, 0, z},  {x, 0, 0},
                              {x * 0.6f, 0, -z}, {-x * 0.6f, 0, -z}, {-x, 0, -z * 0.4f}};
    for (size_t i = 0; i < std::size(points); ++i)
        mover->nodes.push_back(Marker("Waypoint" + std::to_string(i), ring->transform(), points[i]));
    drive->navigateToTarget = mover;

    // The rider's body: a box where torso and thighs are, part of the bike's body, so whatever the
    // rider runs into is a contact above the bike's middle.
    if (Transform* seat = drive->driverSeatTransform.get()) {
        // Hung under the lean frame, so the box tilts with the bike as the rider does.
        SceneObject* body = SceneObject::Create("RiderBody", c->bikeReferences.LeanTransform.get());
        // For a seat at (0, 0.96, -0.28) the centre is (0, 1.38, -0.16), and the 0.75 high box
        // reaches from about y 1.0 to 1.76.
        body->transform()->SetLocalPosition(seat->localPosition() + Vector3{0, 0.42f, 0.12f});
        body->AddComponent<engine::BoxCollider>()->SetSize({0.45f, 0.75f, 0.5f});
    }
    SceneObject* riderRig = BuildRiderRig(bike, c);
    SceneObject* cameraRig = BuildCameraRig(bike, c);
    // Both objects were returned switched off; DriveableBike receives them as a pair.
    drive->driverAndIK = {riderRig, cameraRig};

    auto* crash = bike->AddComponent<Kestro::RagdollActivator>();
    crash->bikeController = c;
    crash->cameraController = cameraRig->GetComponent<Kestro::CameraController>();
    // Looked up while the bike is being built, so the ragdoll and wreck templates have to be
    // registered by then.
    crash->characterRagdollPrefab = engine::FindTemplate(kRiderRagdoll);
    // What follows the prefix in the bike's name selects the matching wreck. The prefix is cut by
    // length alone, and substr throws if the name is shorter than that.
    const std::string model = bike->name().substr(std::string(kBikeTemplatePrefix).size());
    crash->dummyBikePrefab = engine::FindTemplate(kBikeWreckTemplatePrefix + model);

    bike->AddComponent<Collector>()->onVehicle = true;
    // The references are copied into this bike here, so the HUD has to exist first. Building
    // another HUD later changes the shared set but not the bikes that already hold a copy.
    const BikeHudButtons& hud = HudButtons();
    c->bikeInput.AccelerateButton = hud.accelerate;
    c->bikeInput.ReverseButton = hud.reverse;
    c->bikeInput.SteeringLeftButton = hud.left;
    c->bikeInput.SteeringRightButton = hud.right;
    c->bikeInput.HandBrakeButton = hud.handBrake;
    c->bikeInput.WheelieButton = hud.wheelie;
    // Done last so that the markers, rider models and body box added above get the layer too.
    bike->SetLayerRecursively(kIgnoreRayLayer);
}

void RegisterRidingTemplates() {
    // The factory captures i by value because it can run long after the loop has ended.
    for (int i = 0; i < kBikeModelCount; ++i)
        engine::RegisterTemplate(DriveableBikeTemplateName(i), [i]() -> SceneObject* {
            SceneObject* bike = BuildBike(i);
            if (bike) MakeRideable(bike);
            return bike;
        });
    // Thrown off, the rider is the look the player chose, limp.
    engine::RegisterTemplate(kRiderRagdoll, [] {
        // The index is read when the factory runs, not at registration, so a choice made in
        // between still counts.
        SceneObject* person = BuildHumanoid(ActiveDriveableBiker::index);
        person->SetName(kRiderRagdoll);
        auto* anim = person->GetComponent<engine::Animator>();
        auto* ragdoll = person->AddComponent<engine::Ragdoll>();
        ragdoll->animator = anim;
        engine::HumanSkeleton bones;
        // Bones the model lacks are left out of the map, so Build receives only valid transforms;
        // without an animator the map is empty.
        if (anim)
            for (HumanBodyBones b : kHumanoidBones)
                if (Transform* bt = anim->GetBoneTransform(b)) bones[b] = bt;
        ragdoll->Build(bones);
        // Set after Build so that any child objects it adds are covered as well.
        person->SetLayerRecursively(kIgnoreRayLayer);
        return person;
    });
}

void PlaceParkedBikes() {
    // One on the plaza beside the parked cars, and each model at the kerb spots nearest to it.
    auto place = [](int model, Vector3 at, float yaw, const std::string& name) {
        engine::Template t = engine::FindTemplate(DriveableBikeTemplateName(model));
        // A model whose template is not registered is skipped without an error.
        if (!t) return;
        SceneObject* bike = engine::Instantiate(t, at, Quaternion::Euler({0, yaw, 0}));
        // Renaming is fine at this point, as MakeRideable has already read the template name.
        bike->SetName(name);
    };
    place(0, {6, 0, -6}, 0, "ParkedBike_0");
    std::vector<ParkingSpot> spots = CityParkingSpots(40, 1401);
    // Distance is taken from the world origin, and left squared since only the order matters: (3,
    // 0, 4) counts as 25.
    std::sort(spots.begin(), spots.end(), [](const ParkingSpot& a, const ParkingSpot& b) {
        return a.position.SqrMagnitude() < b.position.SqrMagnitude();
    });
    // The second bound covers a short or empty list: with one spot, only model 0 gets a kerb bike.
    for (int i = 0; i < kBikeModelCount && i < static_cast<int>(spots.size()); ++i)
        place(i, spots[static_cast<size_t>(i)].position, spots[static_cast<size_t>(i)].yaw,
              "KerbBike_" + std::to_string(i));
}

SceneObject* BuildBikeHud(Transform* parent) {
    // A bare full-screen rect (no image), so the screen behind it stays clickable.
    SceneObject* root = SceneObject::Create("BikeHud", parent);
    root->SetLayer(layers::kUI);
    ui::Rect(root, ui::Place::Fill());
    BikeHudButtons& hud = HudButtons();
    // Returns the hold component rather than the Button, because that is the type the bike's input
    // fields take.
    auto hold = [root](const char* name, engine::Vector2 anchor, engine::Vector2 pos, const char* label) {
        engine::ui::Button* b = ui::Button(name, root->transform(), ui::Place::At(anchor, pos, {150, 90}), label,
                                           Color(0.2f, 0.25f, 0.35f, 0.8f));
        return b->gameObject()->AddComponent<Kestro::UiButton_Kestro>();
    };
    // Steering hangs from the bottom left corner, the rest from the bottom right. Columns are 165
    // apart for buttons 150 wide and rows 110 apart for a height of 90, which leaves gaps of 15
    // and 20.
    hud.left = hold("SteerLeftButton", {0, 0}, {95, 80}, "Left [A]");
    hud.right = hold("SteerRightButton", {0, 0}, {260, 80}, "Right [D]");
    hud.accelerate = hold("ThrottleButton", {1, 0}, {-95, 80}, "Throttle [W]");
    hud.reverse = hold("ReverseButton", {1, 0}, {-260, 80}, "Reverse [S]");
    hud.handBrake = hold("HandBrakeButton", {1, 0}, {-95, 190}, "Brake [Space]");
    hud.wheelie = hold("WheelieButton", {1, 0}, {-260, 190}, "Wheelie [Shift]");
    // The car's speedometer, in the same stored unit, reading whichever bike is ridden.
    const Speedometer meter = BuildSpeedometer(root->transform());
    // The ridden bike is asked for on each reading instead of being captured, so changing bikes
    // needs no rewiring. Returning false with nobody riding leaves r as it was.
    meter.dashboard->reading = [](car::DashboardReading& r) {
        const DriveableBike* bike = DriveableBike::Ridden();
        if (!bike) return false;
        r = bike->Dashboard();
        return true;
    };
    engine::ui::Button* exit =
        ui::Button("ExitButton", root->transform(), ui::Place::At({1, 0}, {-110, 470}, {190, 90}), "Exit [F]",
                   Color(0.75f, 0.25f, 0.2f, 1));
    exit->gameObject()->AddComponent<engine::ui::KeyShortcut>()->keys = {engine::KeyCode::F, engine::KeyCode::Return};
    exit->gameObject()->SetActive(false);
    // This component sits on the HUD root and not on the button, which itself starts hidden.
    root->AddComponent<DriveableExitButton>()->button = exit;
    root->SetActive(false);
    return root;
}

}  // namespace content::gameplay
