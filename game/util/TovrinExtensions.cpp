// Vectors, angles, transforms, numbers, text, names and colours.
#include "game/util/TovrinExtensions.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "engine/core/Scene.h"
#include "engine/device/Device.h"
#include "engine/physics/Rigidbody.h"

namespace Tovrin::Extensions {

using engine::Color;
using engine::Quaternion;
using engine::Transform;
using engine::Vector2;
using engine::Vector3;

int TovrinExtensions::idx = 1;
uint8_t TovrinExtensions::byteBlock[4] = {0, 0, 0, 0};
int TovrinExtensions::endianDiff1 = 0;
int TovrinExtensions::endianDiff2 = 0;
// Shared by all callers of SequenceSwitch, whatever count they pass, so two sequences running side
// by side advance each other.
int TovrinExtensions::switchIndex = 0;
int TovrinExtensions::index = 0;
// Starts at -1 because GetSequencialColor steps forward before it reads, which makes entry 0 the
// first colour handed out.
int TovrinExtensions::sequencialColorIndex = -1;

namespace {
// Turns 0xRRGGBB into an opaque colour with channels from 0 to 1. For 0x26a6d5 the red byte is
// 0x26, or 38, which gives 38 / 255, about 0.149.
constexpr Color Hex(uint32_t rgb) {
    return Color(static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
                 static_cast<float>(rgb & 0xff) / 255.0f, 1.0f);
}
}  // namespace

// The size 9 is repeated as the modulus in GetSequencialColor, so the two must change together.
const Color TovrinExtensions::sequencialColors[9] = {Hex(0x26a6d5), Hex(0x41d344), Hex(0xe6e843),
                                                     Hex(0xe89543), Hex(0x0f6ad0), Hex(0xb35db6),
                                                     Hex(0xc45947), Hex(0x9447c4), Hex(0x4756c4)};

// The switch has no default, so a compiler can warn when a new enumerator lacks a name here. A
// value outside the listed ones falls through to "Unknown".
std::string_view TovrinExtensions::ArrayTypeName(ArrayType type) {
    switch (type) {
        case ArrayType::Float:
            return "Float";
        case ArrayType::Int32:
            return "Int32";
        case ArrayType::Bool:
            return "Bool";
        case ArrayType::String:
            return "String";
        case ArrayType::Vector2:
            return "Vector2";
        case ArrayType::Vector3:
            return "Vector3";
        case ArrayType::Quaternion:
            return "Quaternion";
        case ArrayType::Color:
            return "Color";
    }
    return "Unknown";
}

// ---------------------------------------------------------------- reflection (registry only)
namespace {
// Holds what code has registered by hand, keyed by "Type.member". For nested types the presence of
// the key is what counts, not the bool stored with it.
struct ReflectionRegistry {
    std::map<std::string, Action, std::less<>> methods;
    std::map<std::string, std::function<std::string()>, std::less<>> fields;
    std::map<std::string, bool, std::less<>> nested;
};
ReflectionRegistry& Reflection() {
    // A function-local static is built on first use, so static initialisers in other source files
    // can register before main without depending on initialisation order.
    static ReflectionRegistry r;
    return r;
}
std::string Join(std::string_view a, std::string_view b) {
    return std::string(a) + "." + std::string(b);
}
}  // namespace

// Registering the same type and method name again replaces the earlier action.
void TovrinExtensions::ReflectionTools::RegisterMethod(std::string typeName, std::string methodName, Action method) {
    Reflection().methods[Join(typeName, methodName)] = std::move(method);
}
void TovrinExtensions::ReflectionTools::RegisterField(std::string typeName, std::string fieldName,
                                                      std::function<std::string()> read) {
    Reflection().fields[Join(typeName, fieldName)] = std::move(read);
}
void TovrinExtensions::ReflectionTools::RegisterNestedType(std::string typeName, std::string nestedName) {
    Reflection().nested[Join(typeName, nestedName)] = true;
}
// Looks the method up by its joined name and runs it on the spot. The result tells whether
// something ran, not whether it succeeded.
bool TovrinExtensions::ReflectionTools::CallMethod(std::string_view typeName, std::string_view methodName) {
    auto it = Reflection().methods.find(Join(typeName, methodName));
    if (it == Reflection().methods.end() || !it->second) {
        engine::Log::Warning("CallMethod: " + Join(typeName, methodName) + " is not a registered method");
        return false;
    }
    it->second();
    return true;
}
std::optional<std::string> TovrinExtensions::ReflectionTools::GetField(std::string_view typeName,
                                                                       std::string_view fieldName) {
    auto it = Reflection().fields.find(Join(typeName, fieldName));
    // An empty function counts as not registered, because calling an empty std::function would
    // throw std::bad_function_call.
    if (it == Reflection().fields.end() || !it->second) {
        engine::Log::Warning("GetField: " + Join(typeName, fieldName) + " is not a registered field");
        return std::nullopt;
    }
    // The reader runs on every call, so the text reflects the field now and not at registration.
    return it->second();
}
// Returns the joined name, such as "Outer.Inner", when that pair was registered. Unlike CallMethod
// and GetField it logs nothing on a miss, so it can serve as a plain existence test.
std::optional<std::string> TovrinExtensions::ReflectionTools::GetNestedType(std::string_view typeName,
                                                                            std::string_view nestedName) {
    std::string full = Join(typeName, nestedName);
    if (Reflection().nested.count(full) == 0) return std::nullopt;
    return full;
}
void TovrinExtensions::ReflectionTools::ClearForTests() {
    // Assigning a fresh registry empties all three maps at once, so a map added to the struct
    // later is cleared here as well.
    Reflection() = ReflectionRegistry{};
}

// ---------------------------------------------------------------- directions and angles
Vector3 TovrinExtensions::GetRandomDir() {
    return GetVectorFromAngle(engine::Random::Range(0.0f, 360.0f));
}

// Moves the y part of a direction in the XY plane over to z, which gives a horizontal unit vector
// with y at 0.
Vector3 TovrinExtensions::GetRandomDirXZ() {
    Vector3 v = GetRandomDir();
    return {v.x, 0, v.y};
}

// Gives the unit vector in the XY plane, measured from +x towards +y: 0 gives (1, 0, 0) and 90
// gives (0, 1, 0) apart from rounding. GetAngleFromVectorFloat goes the other way.
Vector3 TovrinExtensions::GetVectorFromAngle(float angleDegrees) {
    float rad = angleDegrees * engine::Mathf::Deg2Rad;
    return {std::cos(rad), std::sin(rad), 0};
}

Vector3 TovrinExtensions::GetVectorFromAngleInt(int angleDegrees) {
    return GetVectorFromAngle(static_cast<float>(angleDegrees));
}

// Gives the angle of dir in the XY plane from 0 up to but not including 360. For (0, -1, 0) atan2
// yields -90, and adding 360 makes it 270.
float TovrinExtensions::GetAngleFromVectorFloat(Vector3 dir) {
    dir = dir.Normalized();
    float n = std::atan2(dir.y, dir.x) * engine::Mathf::Rad2Deg;
    if (n < 0) n += 360;
    // A tiny negative angle such as -0.000001 plus 360 rounds to exactly 360 in a float, so it is
    // folded back to 0 to keep the range half open.
    return n >= 360.0f ? 0.0f : n;
}

// Same as GetAngleFromVectorFloat but in the XZ plane, with z in the place of y.
float TovrinExtensions::GetAngleFromVectorFloatXZ(Vector3 dir) {
    dir = dir.Normalized();
    float n = std::atan2(dir.z, dir.x) * engine::Mathf::Rad2Deg;
    if (n < 0) n += 360;
    return n >= 360.0f ? 0.0f : n;
}

int TovrinExtensions::GetAngleFromVector(Vector3 dir) {
    int angle = engine::Mathf::RoundToInt(GetAngleFromVectorFloat(dir));
    // Rounding can reach 360 even though the float angle stays below it: 359.7 becomes 360 and
    // then 0.
    return angle >= 360 ? angle - 360 : angle;
}

// Maps the whole-degree angle to the range -179 to 180. 270 becomes -90, while exactly 180 stays
// positive.
int TovrinExtensions::GetAngleFromVector180(Vector3 dir) {
    int angle = GetAngleFromVector(dir);
    return angle > 180 ? angle - 360 : angle;
}

// Only the XY direction of vecRotation matters, not its length: (0, 5, 0) turns vec by 90 degrees,
// the same as (0, 1, 0).
Vector3 TovrinExtensions::ApplyRotationToVector(Vector3 vec, Vector3 vecRotation) {
    return ApplyRotationToVector(vec, GetAngleFromVectorFloat(vecRotation));
}

Vector3 TovrinExtensions::ApplyRotationToVector(Vector3 vec, float angleDegrees) {
    return Quaternion::Euler(0, 0, angleDegrees) * vec;
}

// Turns about the y axis, so the height of vec is kept.
Vector3 TovrinExtensions::ApplyRotationToVectorXZ(Vector3 vec, float angleDegrees) {
    return Quaternion::Euler(0, angleDegrees, 0) * vec;
}

// ---------------------------------------------------------------- random placement
Vector3 TovrinExtensions::GetRandomPositionWithinRectangle(float xMin, float xMax, float yMin, float yMax) {
    return {engine::Random::Range(xMin, xMax), engine::Random::Range(yMin, yMax), 0};
}

// Draws z between the corners as well, so corners at different depths span a box and not a flat
// rectangle.
Vector3 TovrinExtensions::GetRandomPositionWithinRectangle(Vector3 lowerLeft, Vector3 upperRight) {
    return {engine::Random::Range(lowerLeft.x, upperRight.x), engine::Random::Range(lowerLeft.y, upperRight.y),
            engine::Random::Range(lowerLeft.z, upperRight.z)};
}

// ---------------------------------------------------------------- scene objects
engine::SceneObject* TovrinExtensions::FindObjectByName(std::string_view name) {
    // Only root objects of the active scene are looked at, not their children. Objects already
    // marked for destruction are passed over, and the first match wins when names repeat.
    for (engine::SceneObject* root : engine::SceneManager::GetActiveScene().GetRootGameObjects())
        if (root && !root->destroyPending() && root->name() == name) return root;
    return nullptr;
}

void TovrinExtensions::SetLayerRecursively(engine::SceneObject* obj, int layer) {
    if (obj) obj->SetLayerRecursively(layer);
}

// Changes each child and what lies below it, while the parent keeps its own layer.
void TovrinExtensions::SetChildLayers(Transform* parent, int layer) {
    if (!parent) return;
    for (Transform* child : parent->children()) child->gameObject()->SetLayerRecursively(layer);
}

// Sets one bit per layer and returns the new mask: mask 1 with layer 3 gives 1 | 8 = 9. Numbers
// outside 0 to 31 are skipped, since shifting a 32-bit value that far is undefined. The shift uses
// 1u so that layer 31 does not overflow a signed int.
int TovrinExtensions::WithLayers(int mask, std::initializer_list<int> layers) {
    for (int l : layers)
        if (l >= 0 && l < 32) mask |= static_cast<int>(1u << l);
    return mask;
}

// Clears the bits that WithLayers would set, with the same range check: 9 without layer 0 gives 8.
// A layer that is not in the mask changes nothing.
int TovrinExtensions::WithoutLayers(int mask, std::initializer_list<int> layers) {
    for (int l : layers)
        if (l >= 0 && l < 32) mask &= ~static_cast<int>(1u << l);
    return mask;
}

// ---------------------------------------------------------------- transforms
void TovrinExtensions::DestroyChildren(Transform* parent) {
    if (!parent) return;
    // The loop walks a local list, so changes to the parent's own child list while objects are
    // destroyed cannot upset the iteration.
    auto children = parent->children();
    for (Transform* c : children) engine::Destroy(c->gameObject());
}

// Spares children whose name is in namesToKeep. The match is exact and covers direct children
// only, so a listed name deeper down does not save the child above it.
void TovrinExtensions::DestroyChildren(Transform* parent, const std::vector<std::string>& namesToKeep) {
    if (!parent) return;
    auto children = parent->children();
    for (Transform* c : children)
        if (std::find(namesToKeep.begin(), namesToKeep.end(), c->gameObject()->name()) == namesToKeep.end())
            engine::Destroy(c->gameObject());
}

void TovrinExtensions::DestroyChildrenRandomizeNames(Transform* parent) {
    if (!parent) return;
    auto children = parent->children();
    for (Transform* c : children) {
        // The rename comes before Destroy so that an object still waiting to be destroyed no
        // longer answers to its old name, which a replacement may take at once.
        c->gameObject()->SetName(GetIdString());
        engine::Destroy(c->gameObject());
    }
}

// Resets the pose relative to the parent, so the object lands on its parent's origin. Reset does
// the same in world space.
void TovrinExtensions::ResetTransformation(Transform* t) {
    if (!t) return;
    t->SetLocalPositionAndRotation(Vector3::zero, Quaternion::identity);
    t->SetLocalScale(Vector3::one);
}

// Moves the object to the world origin with no world rotation, whatever its parent. The scale is
// still the local one, so a scaled parent keeps its effect on the size.
void TovrinExtensions::Reset(Transform* t) {
    if (!t) return;
    t->SetPositionAndRotation(Vector3::zero, Quaternion::identity);
    t->SetLocalScale(Vector3::one);
}

// Only the local position of direct children is cleared; their rotation and scale stay.
void TovrinExtensions::ResetChildPositions(Transform* parent) {
    if (!parent) return;
    for (Transform* c : parent->children()) c->SetLocalPosition(Vector3::zero);
}

int TovrinExtensions::ChildCount(const Transform* t) {
    return t ? t->childCount() : 0;
}

// Null entries are skipped, so a list with gaps can be passed as it is.
void TovrinExtensions::AddChildren(Transform* parent, const std::vector<engine::SceneObject*>& children) {
    if (!parent) return;
    for (auto* c : children)
        if (c) c->transform()->SetParent(parent);
}

// An axis passed as nullopt keeps its current value. With a local position of (1, 2, 3), passing
// only y = 5 writes (1, 5, 3).
void TovrinExtensions::SetLocalPosition(Transform* t, std::optional<float> x, std::optional<float> y,
                                        std::optional<float> z) {
    if (!t) return;
    Vector3 p = t->localPosition();
    t->SetLocalPosition({x.value_or(p.x), y.value_or(p.y), z.value_or(p.z)});
}

void TovrinExtensions::SetPosition(Transform* t, std::optional<float> x, std::optional<float> y,
                                   std::optional<float> z) {
    if (!t) return;
    // Works like SetLocalPosition but reads and writes world coordinates. Reading one space and
    // writing the other would shift the kept axes under a moved parent.
    Vector3 p = t->position();
    t->SetPosition({x.value_or(p.x), y.value_or(p.y), z.value_or(p.z)});
}

void TovrinExtensions::SetX(Transform* t, float x) {
    // SetX, SetY and SetZ all go through SetPosition, so they change the world position and not
    // the local one.
    SetPosition(t, x);
}
void TovrinExtensions::SetY(Transform* t, float y) {
    SetPosition(t, std::nullopt, y);
}
void TovrinExtensions::SetZ(Transform* t, float z) {
    SetPosition(t, std::nullopt, std::nullopt, z);
}

void TovrinExtensions::RotateTowardsUp(Transform* t, Vector3 up) {
    if (!t) return;
    // FromToRotation gives the shortest turn from the current up to the wanted one. Multiplying it
    // on the left applies it in world space on top of the present rotation, so the heading changes
    // no more than that turn requires.
    t->SetRotation(Quaternion::FromToRotation(t->up(), up) * t->rotation());
}

// The pivot is the object's own position, so it turns in place.
void TovrinExtensions::RotateAroundAxis(Transform* t, Vector3 axis, float degrees) {
    if (!t) return;
    t->RotateAround(t->position(), axis, degrees);
}

void TovrinExtensions::CloneTransform(Transform* target, const Transform* source) {
    CloneTransform(target, source, true);
}

// Copies local values, so target matches source in the world only when their parents have the same
// pose. The third argument here means copyScale, while in the overload with two flags it means
// copyParent.
void TovrinExtensions::CloneTransform(Transform* target, const Transform* source, bool copyScale) {
    if (!target || !source) return;
    target->SetLocalPositionAndRotation(source->localPosition(), source->localRotation());
    if (copyScale) target->SetLocalScale(source->localScale());
}

void TovrinExtensions::CloneTransform(Transform* target, const Transform* source, bool copyParent,
                                      bool worldPositionStays) {
    if (!target || !source) return;
    // The parent must change before the pose is copied. Local values are relative to the parent,
    // and a later SetParent that keeps the world position would rewrite them.
    if (copyParent) target->SetParent(source->parent(), worldPositionStays);
    CloneTransform(target, source, true);
}

void TovrinExtensions::CloneTransform(Transform* target, Vector3 localPosition, Quaternion localRotation,
                                      Vector3 localScale) {
    if (!target) return;
    target->SetLocalPositionAndRotation(localPosition, localRotation);
    target->SetLocalScale(localScale);
}

// Matches position and rotation in world space, even under different parents. Scale is left alone.
void TovrinExtensions::CloneTransformWorld(Transform* target, const Transform* source) {
    if (!target || !source) return;
    target->SetPositionAndRotation(source->position(), source->rotation());
}

// ---------------------------------------------------------------- facing
bool TovrinExtensions::GetDirectionWithRespectTo(Vector3 forwardA, Vector3 forwardB) {
    float dot = Vector3::Dot(forwardA.Normalized(), forwardB.Normalized());
    // The small allowance above 1 is needed because the dot product of two normalised, parallel
    // vectors can round to slightly more than 1.
    return dot >= 0.5f && dot <= 1.0f + 1e-5f;
}

bool TovrinExtensions::GetDirectionWithRespectTo(const Transform* a, const Transform* b) {
    if (!a || !b) return false;
    return GetDirectionWithRespectTo(a->forward(), b->forward());
}

// The caller sets the limit as a cosine: 0 accepts up to 90 degrees, and 0.5 up to 60. A larger
// minDot is stricter.
bool TovrinExtensions::GetDirectionWithRespectTo(const Transform* a, const Transform* b, float minDot) {
    if (!a || !b) return false;
    return Vector3::Dot(a->forward(), b->forward()) >= minDot;
}

// ---------------------------------------------------------------- rigid bodies
void TovrinExtensions::ChangeDirection(engine::Rigidbody* body, Vector3 direction) {
    if (!body) return;
    body->SetVelocity(direction.Normalized() * body->velocity().Magnitude());
}

// Keeps the heading and replaces the speed, the counterpart of ChangeDirection. A velocity of (3,
// 4, 0) with magnitude 10 becomes (6, 8, 0).
void TovrinExtensions::NormalizeVelocity(engine::Rigidbody* body, float magnitude) {
    if (!body) return;
    body->SetVelocity(body->velocity().Normalized() * magnitude);
}

// ---------------------------------------------------------------- connectivity
namespace {
// Every state other than NotReachable counts as online. It reflects what the device reports and
// does not prove that a given server answers.
bool Online() {
    return engine::Device::internetReachability() != engine::NetworkReachability::NotReachable;
}
}  // namespace

bool TovrinExtensions::MethodWithInternetReachability(const Action& action) {
    return MethodWithInternetReachability(action, Action{});
}

// Runs one of the two actions at once and returns whether the device was online. An empty action
// is skipped without changing the result, so true does not prove that something ran.
bool TovrinExtensions::MethodWithInternetReachability(const Action& action, const Action& noInternet) {
    if (Online()) {
        if (action) action();
        return true;
    }
    if (noInternet) noInternet();
    return false;
}

// Hands both callbacks over to adCall when online. True means only that the device was online;
// whether there is a reward is told later through the callbacks, if at all.
bool TovrinExtensions::MethodWithInternetReachability(const AdvertisementCall& adCall, Action onReward,
                                                      Action onNotAvailable, const Action& onNoInternet) {
    if (!Online()) {
        if (onNoInternet) onNoInternet();
        return false;
    }
    if (adCall) adCall(std::move(onReward), std::move(onNotAvailable));
    return true;
}

// ---------------------------------------------------------------- numbers
bool TovrinExtensions::TestChance(int chance, int chanceMax) {
    // Relies on the integer Range leaving out its upper bound: for 25 in 100 it draws 0 to 99, and
    // the 25 values 0 to 24 succeed. A chance of 0 then never succeeds, and one equal to chanceMax
    // always does.
    return engine::Random::Range(0, chanceMax) < chance;
}

// Divides without clamping, so the result leaves 0 to 1 when value does: 150 with a maximum of 100
// gives 1.5.
float TovrinExtensions::Normalize01(float value, float max) {
    if (max == 0.0f) {
        engine::Log::Error("Normalize01: the maximum is 0");
        return 0.0f;
    }
    return value / max;
}

// Unreadable text gives the fallback and a warning, so a bad setting does not stop the caller.
float TovrinExtensions::Parse_Float(std::string_view text, float fallback) {
    float v = 0;
    if (engine::TryParseFloat(text, v)) return v;
    engine::Log::Warning("Parse_Float: \"" + std::string(text) + "\" is not a number");
    return fallback;
}

int TovrinExtensions::Parse_Int(std::string_view text, int fallback) {
    int v = 0;
    if (engine::TryParseInt(text, v)) return v;
    engine::Log::Warning("Parse_Int: \"" + std::string(text) + "\" is not a whole number");
    return fallback;
}

// Returns 0, 1, up to count - 1 in turn and then starts over, one step per call.
int TovrinExtensions::SequenceSwitch(int count) {
    if (count <= 0) {
        engine::Log::Error("SequenceSwitch: count must be at least 1");
        return 0;
    }
    // The stored index may come from a call with a larger count, or be negative, so it is first
    // brought into range. With 4 stored and a count of 3 it becomes 1, which is returned, and 2 is
    // stored for the next call.
    switchIndex = ((switchIndex % count) + count) % count;
    int current = switchIndex;
    switchIndex = (switchIndex + 1) % count;
    return current;
}

// ---------------------------------------------------------------- text
std::string TovrinExtensions::GetMilliDots(int64_t n) {
    const bool negative = n < 0;
    // Through unsigned so that the smallest int64 keeps its digits.
    uint64_t u = negative ? (~static_cast<uint64_t>(n) + 1) : static_cast<uint64_t>(n);
    std::string digits = std::to_string(u);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A dot goes in wherever the number of digits still to come is a multiple of three. For
        // 1234567 that happens with 6 and with 3 left, giving 1.234.567; the test on i prevents a
        // leading dot.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back('.');
        out.push_back(digits[i]);
    }
    return negative ? "-" + out : out;
}

std::string TovrinExtensions::GetDollars(int64_t n) {
    std::string grouped = GetMilliDots(n);
    // GetMilliDots puts the minus first, so it is cut off and written again before the dollar
    // sign: -1234 goes from -1.234 to -$1.234.
    if (n < 0) return "-$" + grouped.substr(1);
    return "$" + grouped;
}

// Takes a fraction, not a percentage: 0.125 is scaled to 12.5 before rounding.
std::string TovrinExtensions::GetPercentString(float f) {
    return std::to_string(engine::RoundHalfEven(static_cast<double>(f * 100.0f))) + "%";
}

std::vector<std::string> TovrinExtensions::SplitString(std::string_view text, char separator) {
    // The view points at the parameter, which lives until the call returns, and the pieces are
    // copied into strings, so nothing refers to it afterwards.
    return SplitString(text, std::string_view(&separator, 1));
}

// Keeps empty pieces: "a,,b" split at "," gives "a", "" and "b", and a separator at the end adds a
// last empty piece. The result has at least one entry, even for empty text.
std::vector<std::string> TovrinExtensions::SplitString(std::string_view text, std::string_view separator) {
    std::vector<std::string> out;
    // An empty separator would match at every position without moving start forward, and the loop
    // would not end, so the text is returned whole.
    if (separator.empty()) {
        out.emplace_back(text);
        return out;
    }
    size_t start = 0;
    for (;;) {
        size_t p = text.find(separator, start);
        if (p == std::string_view::npos) {
            out.emplace_back(text.substr(start));
            return out;
        }
        out.emplace_back(text.substr(start, p - start));
        start = p + separator.size();
    }
}

namespace {
// Both alphabets keep their "...uvxywz" order: ids made by older builds used them.
constexpr std::string_view kIdAlphabet = "0123456789abcdefghijklmnopqrstuvxywz";
constexpr std::string_view kIdAlphabetLong = "0123456789abcdefghijklmnopqrstuvxywzABCDEFGHIJKLMNOPQRSTUVXYWZ";
constexpr std::string_view kSurnameLetters = "ABCDEFGHIJKLMNOPQRSTUVXYWZ";

// Draws each character independently, so repeats are possible. The index is valid because the
// integer Range leaves out its upper bound, here the size of the alphabet. A count of 0 or less
// gives an empty string.
std::string RandomText(std::string_view alphabet, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out.push_back(alphabet[engine::Random::Range(0, static_cast<int>(alphabet.size()))]);
    return out;
}
}  // namespace

// Eight characters from 36 give about 2.8 trillion combinations. Nothing checks for a repeat, so
// uniqueness is likely but not guaranteed.
std::string TovrinExtensions::GetIdString() {
    return RandomText(kIdAlphabet, 8);
}

std::string TovrinExtensions::GetIdStringLong(int count) {
    return RandomText(kIdAlphabetLong, std::max(count, 0));
}

// ---------------------------------------------------------------- random names
const std::vector<std::string>& TovrinExtensions::FirstNames() {
    // "Alex" and "Chris" appear twice on purpose: they come up twice as often.
    static const std::vector<std::string> names = {
        "Gabe",   "Cliff",  "Tim",   "Ron",     "Jon",     "John",        "Mike",   "Seth",   "Alex",     "Steve",
        "Chris",  "Will",   "Bill",  "James",   "Jim",     "Ahmed",       "Omar",   "Peter",  "Pierre",   "George",
        "Lewis",  "Lewie",  "Adam",  "William", "Ali",     "Eddie",       "Ed",     "Dick",   "Robert",   "Bob",
        "Rob",    "Neil",   "Tyson", "Carl",    "Chris",   "Christopher", "Jensen", "Gordon", "Morgan",   "Richard",
        "Wen",    "Wei",    "Luke",  "Lucas",   "Noah",    "Ivan",        "Yusuf",  "Ezio",   "Connor",   "Milan",
        "Nathan", "Victor", "Harry", "Ben",     "Charles", "Charlie",     "Jack",   "Leo",    "Leonardo", "Dylan",
        "Steven", "Jeff",   "Alex",  "Mark",    "Leon",    "Oliver",      "Danny",  "Liam",   "Joe",      "Tom",
        "Thomas", "Bruce",  "Clark", "Tyler",   "Jared",   "Brad",        "Jason"};
    return names;
}

const std::vector<std::string>& TovrinExtensions::CityNames() {
    // Built once on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const std::vector<std::string> names = {"Alabama",       "New York",
                                                   "Old York",      "Bangkok",
                                                   "Lisbon",        "Vee",
                                                   "Agen",          "Agon",
                                                   "Ardok",         "Arbok",
                                                   "Kobra",         "House",
                                                   "Noun",          "Hayar",
                                                   "Salma",         "Chancellor",
                                                   "Dascomb",       "Payn",
                                                   "Inglo",         "Lorr",
                                                   "Ringu",         "Brot",
                                                   "Mount Loom",    "Kip",
                                                   "Chicago",       "Madrid",
                                                   "London",        "Gam",
                                                   "Greenvile",     "Franklin",
                                                   "Clinton",       "Springfield",
                                                   "Salem",         "Fairview",
                                                   "Fairfax",       "Washington",
                                                   "Madison",       "Georgetown",
                                                   "Arlington",     "Marion",
                                                   "Oxford",        "Harvard",
                                                   "Valley",        "Ashland",
                                                   "Burlington",    "Manchester",
                                                   "Clayton",       "Milton",
                                                   "Auburn",        "Dayton",
                                                   "Lexington",     "Milford",
                                                   "Riverside",     "Cleveland",
                                                   "Dover",         "Hudson",
                                                   "Kingston",      "Mount Vernon",
                                                   "Newport",       "Oakland",
                                                   "Centerville",   "Winchester",
                                                   "Rotary",        "Bailey",
                                                   "Saint Mary",    "Three Waters",
                                                   "Veritas",       "Chaos",
                                                   "Center",        "Millbury",
                                                   "Stockland",     "Deerstead Hills",
                                                   "Plaintown",     "Fairchester",
                                                   "Milaire View",  "Bradton",
                                                   "Glenfield",     "Kirkmore",
                                                   "Fortdell",      "Sharonford",
                                                   "Inglewood",     "Englecamp",
                                                   "Harrisvania",   "Bosstead",
                                                   "Brookopolis",   "Metropolis",
                                                   "Colewood",      "Willowbury",
                                                   "Hearthdale",    "Weelworth",
                                                   "Donnelsfield",  "Greenline",
                                                   "Greenwich",     "Clarkswich",
                                                   "Bridgeworth",   "Normont",
                                                   "Lynchbrook",    "Ashbridge",
                                                   "Garfort",       "Wolfpain",
                                                   "Waterstead",    "Glenburgh",
                                                   "Fortcroft",     "Kingsbank",
                                                   "Adamstead",     "Mistead",
                                                   "Old Crossing",  "Crossing",
                                                   "New Agon",      "New Agen",
                                                   "Old Agon",      "New Valley",
                                                   "Old Valley",    "New Kingsbank",
                                                   "Old Kingsbank", "New Dover",
                                                   "Old Dover",     "New Burlington",
                                                   "Shawshank",     "Old Shawshank",
                                                   "New Shawshank", "New Bradton",
                                                   "Old Bradton",   "New Metropolis",
                                                   "Old Clayton",   "New Clayton"};
    return names;
}

std::string TovrinExtensions::GetRandomName(bool withSurname) {
    const auto& names = FirstNames();
    std::string name = names[engine::Random::Range(0, static_cast<int>(names.size()))];
    // The surname is a single random capital with a full stop, as in "Tim K."
    if (withSurname) name += " " + RandomText(kSurnameLetters, 1) + ".";
    return name;
}

std::string TovrinExtensions::GetRandomCityName() {
    const auto& names = CityNames();
    return names[engine::Random::Range(0, static_cast<int>(names.size()))];
}

// ---------------------------------------------------------------- colours
std::string TovrinExtensions::Dec_to_Hex(int value) {
    // Clamping comes first because the buffer holds two digits and the terminator: 300 becomes FF
    // and -5 becomes 00, and a longer number cannot be cut short.
    value = std::clamp(value, 0, 255);
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02X", value);
    return buf;
}

// Reads up to eight hex digits in either case, without a 0x prefix. The warning and the result 0
// stand for bad input, so a caller cannot tell that from a real "0" by the value alone.
int TovrinExtensions::Hex_to_Dec(std::string_view hex) {
    if (hex.empty() || hex.size() > 8) {
        engine::Log::Warning("Hex_to_Dec: \"" + std::string(hex) + "\" is not a hex number");
        return 0;
    }
    uint32_t v = 0;
    for (char ch : hex) {
        int d;
        if (ch >= '0' && ch <= '9')
            d = ch - '0';
        else if (ch >= 'a' && ch <= 'f')
            d = ch - 'a' + 10;
        else if (ch >= 'A' && ch <= 'F')
            d = ch - 'A' + 10;
        else {
            engine::Log::Warning("Hex_to_Dec: \"" + std::string(hex) + "\" is not a hex number");
            return 0;
        }
        // Each digit moves the earlier ones up by four bits: "ff" goes 15, then 15 * 16 + 15 =
        // 255. Eight digits just fill the 32 bits, which is why longer text is refused above.
        v = v * 16 + static_cast<uint32_t>(d);
    }
    // Values above 7FFFFFFF come out negative: FFFFFFFF gives -1.
    return static_cast<int>(v);
}

// Scales 0 to 1 up to a byte: 0.2 gives 51, written as 33. Values outside that range are clamped
// in Dec_to_Hex.
std::string TovrinExtensions::Dec01_to_Hex(float value) {
    return Dec_to_Hex(engine::Mathf::RoundToInt(value * 255.0f));
}

// Meant for two digits, where the result lies between 0 and 1; longer text can give more than 1.
float TovrinExtensions::Hex_to_Dec01(std::string_view hex) {
    return static_cast<float>(Hex_to_Dec(hex)) / 255.0f;
}

// Writes RRGGBB without a leading # and drops the alpha.
std::string TovrinExtensions::GetStringFromColor(Color c) {
    return Dec01_to_Hex(c.r) + Dec01_to_Hex(c.g) + Dec01_to_Hex(c.b);
}

// Puts alpha last, as RRGGBBAA, which is the order GetColorFromString reads back.
std::string TovrinExtensions::GetStringFromColorWithAlpha(Color c) {
    return GetStringFromColor(c) + Dec01_to_Hex(c.a);
}

std::string TovrinExtensions::GetStringFromColor(float r, float g, float b) {
    return GetStringFromColor(Color(r, g, b));
}

Color TovrinExtensions::GetColorFromString(std::string_view color) {
    auto isHex = [](char ch) { return std::isxdigit(static_cast<unsigned char>(ch)) != 0; };
    // The whole text is checked first, so Hex_to_Dec cannot fail on a pair below and one bad digit
    // does not give a half-read colour. A leading # is refused too.
    if ((color.size() != 6 && color.size() != 8) || !std::all_of(color.begin(), color.end(), isHex)) {
        engine::Log::Error("GetColorFromString: \"" + std::string(color) + "\" is not 6 or 8 hex digits");
        return Color(0, 0, 0, 1);
    }
    // Six digits mean fully opaque. "26A6D5" reads as the bytes 38, 166 and 213 with alpha 1.
    float a = color.size() == 8 ? Hex_to_Dec01(color.substr(6, 2)) : 1.0f;
    return {Hex_to_Dec01(color.substr(0, 2)), Hex_to_Dec01(color.substr(2, 2)), Hex_to_Dec01(color.substr(4, 2)), a};
}

// Runs from red at 0 through yellow at 0.5 to green at 1, with one channel held full in each half.
// 0.25 gives red 1 and green 0.5; 0.75 gives red 0.5 and green 1.
Color TovrinExtensions::GetRedGreenColor(float value) {
    value = engine::Mathf::Clamp01(value);
    float r, g;
    if (value <= 0.5f) {
        r = 1.0f;
        g = value * 2.0f;
    } else {
        g = 1.0f;
        r = 1.0f - (value - 0.5f) * 2.0f;
    }
    return {r, g, 0.0f, 1.0f};
}

Color TovrinExtensions::GetRandomColor() {
    float r = engine::Random::value();
    float g = engine::Random::value();
    float b = engine::Random::value();
    return {r, g, b, 1.0f};
}

void TovrinExtensions::ResetSequencialColors() {
    sequencialColorIndex = -1;
}

Color TovrinExtensions::GetSequencialColor() {
    // Steps first and then wraps: -1 becomes 0, and 8 becomes 9 % 9 = 0.
    sequencialColorIndex = (sequencialColorIndex + 1) % 9;
    // In C++ the remainder of a negative number is negative or zero, so an index set below -1
    // would otherwise read before the array.
    if (sequencialColorIndex < 0) sequencialColorIndex = 0;
    return sequencialColors[sequencialColorIndex];
}

// Divides all four channels by 255, so alpha is also given on the 0 to 255 scale. Nothing is
// clamped.
Color TovrinExtensions::GetColor255(float r, float g, float b, float a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// Lays merge over base, using the alpha of merge as the blend weight: 0 keeps the base pixel and 1
// takes the merge pixel. The result has the size of base, and pixels beyond the end of merge stay
// as they are.
std::vector<Color> TovrinExtensions::MergeColorArrays(const std::vector<Color>& base, const std::vector<Color>& merge) {
    std::vector<Color> out = base;
    // Alpha is blended along with the rest: base alpha 1 under merge alpha 0.5 gives 0.75.
    for (size_t i = 0; i < out.size() && i < merge.size(); ++i) out[i] = Color::Lerp(base[i], merge[i], merge[i].a);
    return out;
}

// Unlike MergeColorArrays it does not blend: even a faint replacement pixel, with alpha 0.01,
// takes over whole, alpha included.
std::vector<Color> TovrinExtensions::ReplaceColorArrays(const std::vector<Color>& base,
                                                        const std::vector<Color>& replace) {
    std::vector<Color> out = base;
    for (size_t i = 0; i < out.size() && i < replace.size(); ++i)
        if (replace[i].a > 0) out[i] = replace[i];
    return out;
}

std::vector<Color> TovrinExtensions::MaskColorArrays(const std::vector<Color>& base, const std::vector<Color>& mask) {
    std::vector<Color> out = base;
    // A mask pixel only switches the base pixel on or off; its alpha does not scale the result.
    // Pixels beyond the end of a short mask are cleared, whereas the merge and replace functions
    // keep them.
    for (size_t i = 0; i < out.size(); ++i)
        if (i >= mask.size() || mask[i].a <= 0) out[i] = Color::clear;
    return out;
}

std::vector<Color> TovrinExtensions::TintColorArray(const std::vector<Color>& base, Color tint) {
    std::vector<Color> out;
    out.reserve(base.size());
    for (const Color& c : base) out.push_back(TintColor(c, tint));
    return out;
}

// Tints where the mask has some alpha. Pixels outside the mask, or beyond its end, keep their base
// colour and are not cleared as in MaskColorArrays.
std::vector<Color> TovrinExtensions::TintColorArrayInsideMask(const std::vector<Color>& base, Color tint,
                                                              const std::vector<Color>& mask) {
    std::vector<Color> out = base;
    for (size_t i = 0; i < out.size() && i < mask.size(); ++i)
        if (mask[i].a > 0) out[i] = TintColor(base[i], tint);
    return out;
}

// Multiplies channel by channel, so a white tint changes nothing and a black one leaves black.
// Alpha comes from base, and the alpha of the tint is ignored.
Color TovrinExtensions::TintColor(Color base, Color tint) {
    return {base.r * tint.r, base.g * tint.g, base.b * tint.b, base.a};
}

// Adds up the differences of the four channels in byte steps, so the sum runs from 0 to 1020. The
// comparison is strict: with maxDiff 0 even equal colours do not count as similar.
bool TovrinExtensions::IsColorSimilar255(Color a, Color b, int maxDiff) {
    engine::Color32 x = a.ToColor32(), y = b.ToColor32();
    int diff = std::abs(x.r - y.r) + std::abs(x.g - y.g) + std::abs(x.b - y.b) + std::abs(x.a - y.a);
    return diff < maxDiff;
}

// Works on the float scale, where the sum runs from 0 to 4 for channels between 0 and 1, so limits
// for IsColorSimilar255 do not fit here. This comparison is strict as well.
bool TovrinExtensions::IsColorSimilar(Color a, Color b, float maxDiff) {
    return GetColorDifference(a, b) < maxDiff;
}

float TovrinExtensions::GetColorDifference(Color a, Color b) {
    return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) + std::fabs(a.a - b.a);
}

// ---------------------------------------------------------------- placement and debug
int TovrinExtensions::GetSortingOrder(Vector3 position, int offset, int baseSortingOrder) {
    // A higher y gives a lower order, so things further up are drawn behind those below. With base
    // 5000, y 12.7 and offset 2, 4987.3 is cut to 4987 and the result is 4989. The offset is added
    // after the cut, so it shifts the order by exact steps.
    return static_cast<int>(static_cast<float>(baseSortingOrder) - position.y) + offset;
}

void TovrinExtensions::ExecuteWithCaller(const Action& action, const char* caller) {
    // Logged before the action runs, so the caller is on record even if the action throws. A null
    // caller becomes empty text, since appending a null pointer to a std::string is undefined.
    engine::Log::Info(std::string("Action called from: ") + (caller ? caller : ""));
    if (action) action();
}

}  // namespace Tovrin::Extensions
