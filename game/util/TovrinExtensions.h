#pragma once
// The shared extension library: small helpers for vectors, angles, transforms, colours, text,
// collections, stored settings, save files and random names, and the timed routines the vehicle
// choreography is written with.
//
// Timed routines come in two forms. Without a host they return an engine::Routine, to be awaited
// inside another routine or started on a host:
//
//     co_await TovrinExtensions::SimpleDelay(0.5f, [&] { door->Close(); });
//     StartRoutine(TovrinExtensions::Countdown(3.0f, onTick, onDone));
//
// With a host (the first parameter) they are started on that host at once and return its handle,
// so the host can stop them; like every routine they end when the host's object is deactivated.
//
//     exitRoutine = TovrinExtensions::While(*this, 2.0f, [&] { Steer(); }, [&] { ShowExitButton(); });
//
// Waits run on game time (they stand still at time scale 0) unless the name says real time.
// Main thread only: the stored-array codec keeps its cursor in static state.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeName.h"
#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector.h"

namespace engine {
class Animator;
class AudioSource;
class AudioClip;
class Camera;
class ParticleSystem;
class Rigidbody;
class Texture2D;
namespace ui {
class Image;
class Text;
enum class TextAnchor;
}  // namespace ui
}  // namespace engine

namespace Tovrin::Extensions {

using Action = std::function<void()>;

class TovrinExtensions {
public:
    // ---------------------------------------------------------------- companion types
    // The first byte of every stored array.
    enum class ArrayType : uint8_t {
        Float = 0,
        Int32 = 1,
        Bool = 2,
        String = 3,
        Vector2 = 4,
        Vector3 = 5,
        Quaternion = 6,
        Color = 7
    };
    static std::string_view ArrayTypeName(ArrayType type);

    // Switch(value).Case(a, fa).Case(b, fb).Default(fd).Execute(): the first matching case runs.
    template <class T>
    class SwitchCase {
    public:
        explicit SwitchCase(T v) : value(std::move(v)) {}
        SwitchCase& Case(const T& caseValue, const Action& action) {
            if (!hasMatched && caseValue == value) {
                if (action) action();
                hasMatched = true;
            }
            return *this;
        }
        SwitchCase& Default(Action action) {
            defaultAction = std::move(action);
            return *this;
        }
        void Execute() {
            if (!hasMatched && defaultAction) defaultAction();
        }

        T value;
        bool hasMatched = false;
        Action defaultAction;
    };

    // A dictionary as two parallel lists of JSON texts (keys and values converted one by one).
    struct JsonDictionary {
        std::vector<std::string> keyList;
        std::vector<std::string> valueList;
        NLOHMANN_DEFINE_TYPE_INTRUSIVE(JsonDictionary, keyList, valueList)
    };

    // Calls by name, limited to what was registered: nothing is looked up by reflection, so no
    // outside text can reach an operation that was not meant to be called this way.
    class ReflectionTools {
    public:
        static void RegisterMethod(std::string typeName, std::string methodName, Action method);
        static void RegisterField(std::string typeName, std::string fieldName, std::function<std::string()> read);
        static void RegisterNestedType(std::string typeName, std::string nestedName);
        // False (and a warning) for a name that was not registered.
        static bool CallMethod(std::string_view typeName, std::string_view methodName);
        static std::optional<std::string> GetField(std::string_view typeName, std::string_view fieldName);
        // The full name "Outer.Nested", or nothing.
        static std::optional<std::string> GetNestedType(std::string_view typeName, std::string_view nestedName);
        static void ClearForTests();
    };

    // ---------------------------------------------------------------- static state
    static int idx;  // byte cursor of the array codec; reset to 1 by every array read or write
    static uint8_t byteBlock[4];
    static int endianDiff1;
    static int endianDiff2;
    static int switchIndex;
    static int index;
    static int sequencialColorIndex;
    static const engine::Color sequencialColors[9];
    static engine::Ref<engine::Transform> cachedCanvasTransform;
    static constexpr engine::Vector3 Vector3zero{0, 0, 0};
    static constexpr engine::Vector3 Vector3one{1, 1, 1};
    static constexpr engine::Vector3 Vector3yDown{0, -1, 0};
    static constexpr int sortingOrderDefault = 5000;

    // ---------------------------------------------------------------- vector components
    static engine::Vector2 SetX(engine::Vector2 v, float x) { return {x, v.y}; }
    static engine::Vector2 SetY(engine::Vector2 v, float y) { return {v.x, y}; }
    static engine::Vector2 AddX(engine::Vector2 v, float x) { return {v.x + x, v.y}; }
    static engine::Vector2 AddY(engine::Vector2 v, float y) { return {v.x, v.y + y}; }
    static engine::Vector2 WithX(engine::Vector2 v, float x) { return {x, v.y}; }
    static engine::Vector2 WithY(engine::Vector2 v, float y) { return {v.x, y}; }
    static engine::Vector3 WithX(engine::Vector3 v, float x) { return {x, v.y, v.z}; }
    static engine::Vector3 WithY(engine::Vector3 v, float y) { return {v.x, y, v.z}; }
    static engine::Vector3 WithZ(engine::Vector3 v, float z) { return {v.x, v.y, z}; }
    static engine::Vector4 WithX(engine::Vector4 v, float x) { return {x, v.y, v.z, v.w}; }
    static engine::Vector4 WithY(engine::Vector4 v, float y) { return {v.x, y, v.z, v.w}; }
    static engine::Vector4 WithZ(engine::Vector4 v, float z) { return {v.x, v.y, z, v.w}; }
    static engine::Vector4 WithW(engine::Vector4 v, float w) { return {v.x, v.y, v.z, w}; }
    static engine::Vector2Int WithX(engine::Vector2Int v, int x) { return {x, v.y}; }
    static engine::Vector2Int WithY(engine::Vector2Int v, int y) { return {v.x, y}; }
    static engine::Vector3Int WithX(engine::Vector3Int v, int x) { return {x, v.y, v.z}; }
    static engine::Vector3Int WithY(engine::Vector3Int v, int y) { return {v.x, y, v.z}; }
    static engine::Vector3Int WithZ(engine::Vector3Int v, int z) { return {v.x, v.y, z}; }

    // ---------------------------------------------------------------- nearest point
    // The candidate closest to `from` (the first of equals). An empty list logs
    // "The list of other vectors is empty" and gives nothing.
    template <class Range>
    static std::optional<engine::Vector2> GetClosestVector2From(engine::Vector2 from, const Range& others) {
        return Closest<engine::Vector2>(from, others);
    }
    template <class Range>
    static std::optional<engine::Vector3> GetClosestVector3From(engine::Vector3 from, const Range& others) {
        return Closest<engine::Vector3>(from, others);
    }

    // ---------------------------------------------------------------- directions and angles
    static engine::Vector3 GetRandomDir();    // unit vector in the XY plane
    static engine::Vector3 GetRandomDirXZ();  // unit vector in the XZ plane
    static engine::Vector3 GetVectorFromAngle(float angleDegrees);
    static engine::Vector3 GetVectorFromAngleInt(int angleDegrees);
    static float GetAngleFromVectorFloat(engine::Vector3 dir);    // [0, 360), from +x towards +y
    static float GetAngleFromVectorFloatXZ(engine::Vector3 dir);  // [0, 360), from +x towards +z
    static int GetAngleFromVector(engine::Vector3 dir);           // whole degrees, [0, 360)
    static int GetAngleFromVector180(engine::Vector3 dir);        // whole degrees, (-180, 180]
    static engine::Vector3 ApplyRotationToVector(engine::Vector3 vec, engine::Vector3 vecRotation);
    static engine::Vector3 ApplyRotationToVector(engine::Vector3 vec, float angleDegrees);    // about z
    static engine::Vector3 ApplyRotationToVectorXZ(engine::Vector3 vec, float angleDegrees);  // about y

    // ---------------------------------------------------------------- random placement
    static engine::Vector3 GetRandomPositionWithinRectangle(float xMin, float xMax, float yMin, float yMax);
    static engine::Vector3 GetRandomPositionWithinRectangle(engine::Vector3 lowerLeft, engine::Vector3 upperRight);

    // ---------------------------------------------------------------- scene objects
    // First root object of the active scene with that name (inactive ones included).
    static engine::SceneObject* FindObjectByName(std::string_view name);
    static void SetLayerRecursively(engine::SceneObject* obj, int layer);
    static void SetChildLayers(engine::Transform* parent, int layer);  // every descendant, not the parent
    template <class T>
    static T* AddComponent(engine::SceneObject* obj) {
        return obj ? obj->AddComponent<T>() : nullptr;
    }
    template <class T>
    static T* GetOrAddComponent(engine::SceneObject* obj) {
        return obj ? obj->GetOrAddComponent<T>() : nullptr;
    }
    template <class T>
    static T* GetOrAddComponent(engine::Component* c) {
        return c ? GetOrAddComponent<T>(c->gameObject()) : nullptr;
    }
    template <class T>
    static bool HasComponent(const engine::SceneObject* obj) {
        return obj && obj->GetComponent<T>() != nullptr;
    }
    static int WithLayers(int mask, std::initializer_list<int> layers);
    static int WithoutLayers(int mask, std::initializer_list<int> layers);

    // ---------------------------------------------------------------- transforms
    static void DestroyChildren(engine::Transform* parent);
    static void DestroyChildren(engine::Transform* parent, const std::vector<std::string>& namesToKeep);
    // Renames every child to a random id before the (end-of-frame) destroy, so lookups by name
    // made later in this frame no longer find them.
    static void DestroyChildrenRandomizeNames(engine::Transform* parent);
    static void ResetTransformation(engine::Transform* t);  // local position 0, rotation identity, scale 1
    static void Reset(engine::Transform* t);                // world position 0, rotation identity, scale 1
    static void ResetChildPositions(engine::Transform* parent);
    static int ChildCount(const engine::Transform* t);
    static void AddChildren(engine::Transform* parent, const std::vector<engine::SceneObject*>& children);
    static void SetLocalPosition(engine::Transform* t, std::optional<float> x, std::optional<float> y = {},
                                 std::optional<float> z = {});
    static void SetPosition(engine::Transform* t, std::optional<float> x, std::optional<float> y = {},
                            std::optional<float> z = {});
    static void SetX(engine::Transform* t, float x);
    static void SetY(engine::Transform* t, float y);
    static void SetZ(engine::Transform* t, float z);
    // Turns t so that its up axis points along `up`, keeping the rest of its facing.
    static void RotateTowardsUp(engine::Transform* t, engine::Vector3 up);
    static void RotateAroundAxis(engine::Transform* t, engine::Vector3 axis, float degrees);
    static void CloneTransform(engine::Transform* target, const engine::Transform* source);  // local pose
    static void CloneTransform(engine::Transform* target, const engine::Transform* source, bool copyScale);
    static void CloneTransform(engine::Transform* target, const engine::Transform* source, bool copyParent,
                               bool worldPositionStays);
    static void CloneTransform(engine::Transform* target, engine::Vector3 localPosition,
                               engine::Quaternion localRotation, engine::Vector3 localScale);
    static void CloneTransformWorld(engine::Transform* target, const engine::Transform* source);

    // ---------------------------------------------------------------- facing
    // True when the two forward directions agree: their dot product lies in [0.5, 1].
    static bool GetDirectionWithRespectTo(engine::Vector3 forwardA, engine::Vector3 forwardB);
    static bool GetDirectionWithRespectTo(const engine::Transform* a, const engine::Transform* b);
    static bool GetDirectionWithRespectTo(const engine::Transform* a, const engine::Transform* b, float minDot);

    // ---------------------------------------------------------------- rigid bodies
    // Keeps the speed, takes the new direction (a zero direction stops the body).
    static void ChangeDirection(engine::Rigidbody* body, engine::Vector3 direction);
    // The same direction at the given speed.
    static void NormalizeVelocity(engine::Rigidbody* body, float magnitude = 1.0f);

    // ---------------------------------------------------------------- connectivity
    // Runs action only while the device reports a network; otherwise noInternet (when given).
    static bool MethodWithInternetReachability(const Action& action);
    static bool MethodWithInternetReachability(const Action& action, const Action& noInternet);
    // With a network, asks adCall to show an advertisement that calls onReward or onNotAvailable;
    // without one, runs onNoInternet. The advertisement facade is passed in, so this library stays
    // below the services that own it.
    using AdvertisementCall = std::function<void(Action onReward, Action onNotAvailable)>;
    static bool MethodWithInternetReachability(const AdvertisementCall& adCall, Action onReward, Action onNotAvailable,
                                               const Action& onNoInternet);

    // ---------------------------------------------------------------- numbers
    static float ConvertToPositiveFloat(float v) { return v < 0 ? -v : v; }
    static float ConvertToNegativeFloat(float v) { return v > 0 ? -v : v; }
    static int boolToInt(bool b) { return b ? 1 : 0; }
    static bool intToBool(int i) { return i == 1; }  // the stored-bool convention: 1 is true
    static bool Toggle(bool& b) { return b = !b; }
    // A random integer in [0, chanceMax) below chance.
    static bool TestChance(int chance, int chanceMax = 100);
    static float Normalize01(float value) { return value / 100.0f; }
    static float Normalize01(float value, float max);
    static float UnNormalize01(float value) { return value * 100.0f; }
    static float UnNormalize01(float value, float max) { return value * max; }
    // Tolerant parses: text that is no number gives 0 (or the given fallback) and a warning.
    static float Parse_Float(std::string_view text, float fallback = 0.0f);
    static int Parse_Int(std::string_view text, int fallback = 0);

    // ---------------------------------------------------------------- text
    static std::string GetMilliDots(int64_t n);    // 1234567 -> "1.234.567"
    static std::string GetDollars(int64_t n);      // -1500 -> "-$1.500"
    static std::string GetPercentString(float f);  // 0.125 -> "12%" (halves to even)
    static std::vector<std::string> SplitString(std::string_view text, char separator);
    static std::vector<std::string> SplitString(std::string_view text, std::string_view separator);
    static std::string GetIdString();
    static std::string GetIdStringLong(int count = 10);

    // ---------------------------------------------------------------- random names
    static std::string GetRandomName(bool withSurname = false);
    static std::string GetRandomCityName();
    static const std::vector<std::string>& FirstNames();  // the 77 entries, in order
    static const std::vector<std::string>& CityNames();   // the 126 entries, in order

    // ---------------------------------------------------------------- collections
    template <class T>
    static void ArrayAdd(std::vector<T>& array, T item) {
        array.push_back(std::move(item));
    }
    template <class T>
    static void ShuffleArray(std::vector<T>& array, int iterations = 1) {
        for (int it = 0; it < iterations; ++it) Shuffle(array);
    }
    // Fisher-Yates on the engine's generator: the same seed gives the same order.
    template <class T>
    static void Shuffle(std::vector<T>& list) {
        for (int i = static_cast<int>(list.size()) - 1; i > 0; --i) {
            int j = engine::Random::Range(0, i + 1);
            std::swap(list[i], list[j]);
        }
    }
    template <class T>
    static std::vector<T> RemoveDuplicates(const std::vector<T>& list) {
        std::vector<T> out;
        for (const T& v : list)
            if (std::find(out.begin(), out.end(), v) == out.end()) out.push_back(v);
        return out;
    }
    template <class T>
    static int IndexOf(const std::vector<T>& list, const T& value) {
        auto it = std::find(list.begin(), list.end(), value);
        return it == list.end() ? -1 : static_cast<int>(it - list.begin());
    }
    // A uniformly drawn element; an empty list logs an error and gives a default value.
    template <class T>
    static T GetRandom(const std::vector<T>& list) {
        if (list.empty()) {
            engine::Log::Error("GetRandom: the list is empty");
            return T{};
        }
        return list[engine::Random::Range(0, static_cast<int>(list.size()))];
    }
    template <class T>
    static T GetRandomItem(const std::vector<T>& list) {
        return GetRandom(list);
    }
    // The element at index, then index moves on (wrapping). An empty array logs
    // "Array cannot be null or empty." and gives a default value.
    template <class T>
    static T GetNextInSequence(const std::vector<T>& array, int& index) {
        if (array.empty()) {
            engine::Log::Error("Array cannot be null or empty.");
            return T{};
        }
        const int n = static_cast<int>(array.size());
        index = ((index % n) + n) % n;
        T item = array[index];
        index = (index + 1) % n;
        return item;
    }
    // Advances the shared switchIndex through 0..count-1 and returns it.
    static int SequenceSwitch(int count);
    template <class T>
    static bool IsValidIndex(const std::vector<T>& list, int i) {
        return i >= 0 && i < static_cast<int>(list.size());
    }
    // Wraps i into the list's range; false for an empty list.
    template <class T>
    static bool IsValidIndexWithWrap(const std::vector<T>& list, int& i) {
        if (list.empty()) return false;
        const int n = static_cast<int>(list.size());
        i = ((i % n) + n) % n;
        return true;
    }
    // Copies source into destination leaving out skipIndex (destination is resized to fit).
    template <class T>
    static bool AssignWithSkip(const std::vector<T>* source, std::vector<T>* destination, int skipIndex) {
        if (!source || !destination) {
            engine::Log::Error("AssignWithSkip: One or more parameters are null.");
            return false;
        }
        std::vector<T> out;
        out.reserve(source->size());
        for (int i = 0; i < static_cast<int>(source->size()); ++i)
            if (i != skipIndex) out.push_back((*source)[i]);
        *destination = std::move(out);
        return true;
    }
    template <class T>
    static SwitchCase<T> Switch(T value) {
        return SwitchCase<T>(std::move(value));
    }

    // ---------------------------------------------------------------- colours
    static engine::Color WithR(engine::Color c, float r) { return {r, c.g, c.b, c.a}; }
    static engine::Color WithG(engine::Color c, float g) { return {c.r, g, c.b, c.a}; }
    static engine::Color WithB(engine::Color c, float b) { return {c.r, c.g, b, c.a}; }
    static engine::Color WithA(engine::Color c, float a) { return {c.r, c.g, c.b, a}; }
    static std::string Dec_to_Hex(int value);     // at least two upper-case digits
    static int Hex_to_Dec(std::string_view hex);  // 0 for text that is no hex number
    static std::string Dec01_to_Hex(float value);
    static float Hex_to_Dec01(std::string_view hex);
    static std::string GetStringFromColor(engine::Color c);           // "RRGGBB"
    static std::string GetStringFromColorWithAlpha(engine::Color c);  // "RRGGBBAA"
    static std::string GetStringFromColor(float r, float g, float b);
    // 6 or 8 hex digits (alpha 1 when absent); other text logs an error and gives black.
    static engine::Color GetColorFromString(std::string_view color);
    static engine::Color GetRedGreenColor(float value);  // 0 red, 0.5 yellow, 1 green
    static engine::Color GetRandomColor();
    static void ResetSequencialColors();
    static engine::Color GetSequencialColor();
    static engine::Color GetColor255(float r, float g, float b, float a = 255.0f);
    static std::vector<engine::Color> MergeColorArrays(const std::vector<engine::Color>& base,
                                                       const std::vector<engine::Color>& merge);
    static std::vector<engine::Color> ReplaceColorArrays(const std::vector<engine::Color>& base,
                                                         const std::vector<engine::Color>& replace);
    static std::vector<engine::Color> MaskColorArrays(const std::vector<engine::Color>& base,
                                                      const std::vector<engine::Color>& mask);
    static std::vector<engine::Color> TintColorArray(const std::vector<engine::Color>& base, engine::Color tint);
    static std::vector<engine::Color> TintColorArrayInsideMask(const std::vector<engine::Color>& base,
                                                               engine::Color tint,
                                                               const std::vector<engine::Color>& mask);
    static engine::Color TintColor(engine::Color base, engine::Color tint);
    static bool IsColorSimilar255(engine::Color a, engine::Color b, int maxDiff);
    static bool IsColorSimilar(engine::Color a, engine::Color b, float maxDiff = 0.1f);
    static float GetColorDifference(engine::Color a, engine::Color b);

    // ---------------------------------------------------------------- world and UI placement
    static int GetSortingOrder(engine::Vector3 position, int offset, int baseSortingOrder = sortingOrderDefault);
    static bool IsInCullingMask(const engine::Camera* camera, int layer);
    // A missing camera logs "Camera is null! Unable to change viewport." and changes nothing.
    static void ChangeViewport(engine::Camera* camera, engine::Rect rect);
    static void ChangeViewport(engine::Camera* camera, float x, float y, float width, float height);
    static void ChangeViewport(engine::Camera* camera, engine::Vector2 position, engine::Vector2 size);
    static void ChangeViewport(engine::Camera* camera, float width, float height);  // keeps the position
    // The first canvas's transform, remembered until it is destroyed; empty without a canvas.
    static engine::Transform* GetCanvasTransform();
    static std::string GetDefaultFont() { return "Arial.ttf"; }
    // The pointer on the plane z = 0 seen by the camera (the main camera when none is given).
    static engine::Vector3 GetMouseWorldPosition(engine::Camera* camera = nullptr);
    static engine::Vector3 GetMouseWorldPositionWithZ(engine::Camera* camera = nullptr);
    static engine::Vector3 GetMouseWorldPositionWithZ(engine::Vector3 screenPosition, engine::Camera* camera);
    static engine::Vector3 GetDirToMouse(engine::Vector3 fromPosition, engine::Camera* camera = nullptr);
    static bool IsPointerOverUI();
    // Screen pixel of a world point (what a canvas element placed over it uses).
    static engine::Vector2 GetWorldUIPosition(engine::Vector3 worldPosition, engine::Camera* worldCamera = nullptr);
    static engine::Vector3 GetWorldPositionFromUI(engine::Vector2 screenPosition,
                                                  engine::Camera* worldCamera = nullptr);
    static engine::Vector3 GetWorldPositionFromUIZeroZ(engine::Vector2 screenPosition,
                                                       engine::Camera* worldCamera = nullptr);
    // Through a perspective camera: where the pointer's ray meets the plane z = 0.
    static engine::Vector3 GetWorldPositionFromUI_Perspective(engine::Vector2 screenPosition,
                                                              engine::Camera* worldCamera = nullptr);
    // A textured (or plain coloured) quad in the world.
    static engine::SceneObject* CreateWorldSprite(engine::Transform* parent, std::string name,
                                                  std::shared_ptr<engine::Texture2D> sprite,
                                                  engine::Vector3 localPosition, engine::Vector3 localScale,
                                                  engine::Color color);
    // An object "World_Text" holding a text label; it is drawn when it sits under a canvas.
    static engine::ui::Text* CreateWorldText(std::string text, engine::Transform* parent = nullptr,
                                             engine::Vector3 localPosition = {}, int fontSize = 40,
                                             engine::Color color = engine::Color::white);
    // An image or a label on the first canvas at an anchored position.
    static engine::ui::Image* DrawSprite(engine::Color color, engine::Vector2 anchoredPosition, engine::Vector2 size,
                                         std::string name = "Sprite", engine::Transform* parent = nullptr);
    static engine::ui::Text* DrawTextUI(std::string text, engine::Vector2 anchoredPosition, int fontSize = 20,
                                        engine::Transform* parent = nullptr);

    // ---------------------------------------------------------------- debug
    // Lines that stay visible for `duration` seconds of game time, then go.
    static engine::SceneObject* DebugDrawRectangle(engine::Vector3 minXY, engine::Vector3 maxXY, engine::Color color,
                                                   float duration);
    static engine::SceneObject* DebugDrawLines(engine::Vector3 position, engine::Color color, float size,
                                               float duration, const std::vector<engine::Vector3>& points);
    static void ClearLogConsole() {}  // there is no editor console to clear
    // Logs "Action called from: <calling function>" and runs the action.
    static void ExecuteWithCaller(const Action& action, const char* caller = __builtin_FUNCTION());
    static bool InEditor() { return false; }

    // ---------------------------------------------------------------- timed routines
    static engine::Routine SimpleDelay(float delay, Action action);
    static engine::Routine SimpleRealtimeDelay(float delay, Action action);
    static engine::Routine While(float duration, Action whileAction, Action afterAction);
    static engine::Routine While(float duration, Action whileAction);  // runs whileAction once more at the end
    static engine::RoutineHandle While(engine::Component& host, float duration, Action whileAction, Action afterAction);
    static engine::RoutineHandle While(engine::Component& host, float duration, Action whileAction);
    static engine::Routine WaitWhile(std::function<bool()> condition, Action preAction, Action postAction);
    static engine::Routine WaitWhile(bool condition, Action preAction, Action postAction);
    static engine::RoutineHandle WaitWhile(engine::Component& host, std::function<bool()> condition, Action preAction,
                                           Action postAction);
    static engine::RoutineHandle WaitWhile(engine::Component& host, bool condition, Action preAction,
                                           Action postAction);
    static engine::Routine Countdown(float duration, Action onTick, Action onComplete);
    static engine::Routine Countdown(float duration, std::function<void(float)> onTick, Action onComplete);
    static engine::RoutineHandle Countdown(engine::Component& host, float duration, Action onTick, Action onComplete);
    static engine::RoutineHandle Countdown(engine::Component& host, float duration, std::function<void(float)> onTick,
                                           Action onComplete);
    static engine::Routine Countup(float duration, std::function<void(float)> onTick, Action onComplete);
    static engine::RoutineHandle Countup(engine::Component& host, float duration, std::function<void(float)> onTick,
                                         Action onComplete);
    // These interpolate only their own copy of the value: they just last `duration` seconds.
    static engine::Routine LerpTo(float value, float target, float duration);
    static engine::Routine LerpFrom(float value, float from, float duration);
    static engine::Routine LerpToPingPong(float value, float target, float duration);
    static engine::Routine LerpMoveTo(engine::Transform* transform, engine::Vector3 target, float duration);
    // Never snaps to the target at the end.
    static engine::Routine LerpRotateTo(engine::Transform* transform, engine::Quaternion target, float duration);
    static engine::Routine LerpRotateTo(engine::Transform* transform, engine::Vector3 targetLocalAngles,
                                        float duration);

    // ---------------------------------------------------------------- waits on animation controllers
    // A state is matched by name (short name or "Layer.State" path) or by hash (short-name or
    // full-path hash). Play requests act at the animator's next update, so waiting right after one
    // first sees the state that was playing. These end quietly if the animator is destroyed.
    //
    // Until the state is current on `layer`, then until its normalised time reaches 1; no time limit.
    static engine::Routine WaitForAnimation(engine::Animator* animator, std::string animationName, int layer,
                                            Action onComplete);
    static engine::Routine WaitForAnimation(engine::Animator* animator, std::string animationName, Action onFinish);
    static engine::Routine WaitForAnimation(engine::Animator* animator, int stateHash, int layer, Action onComplete);
    static engine::Routine WaitForAnimation(engine::Animator* animator, int stateHash, Action onComplete);
    // Runs onStart, waits the current state's length (seconds, layer) and runs onFinish.
    static engine::Routine WaitForAnimation(engine::Animator* animator, Action onStart, Action onFinish, int layer = 0);
    // With a time limit: gives up with an error if the state does not start within `timeout`, and
    // quietly if it has not finished when the (shared) time runs out.
    static engine::Routine WaitForAnimation(engine::Animator* animator, int stateHash, Action onComplete, int layer,
                                            float timeout);
    static engine::Routine WaitForAnimationWithDebug(engine::Animator* animator, int stateHash, Action onComplete,
                                                     int layer, float timeout);
    static engine::Routine WaitForAnimationWithDebug(engine::Animator* animator, int stateHash, Action onComplete,
                                                     int layer, float timeout, float clipLength);
    // Host forms: started on `host` at once.
    template <class... A>
    static engine::RoutineHandle WaitForAnimation(engine::Component& host, engine::Animator* animator, A&&... rest) {
        return host.StartRoutine(WaitForAnimation(animator, std::forward<A>(rest)...));
    }
    template <class... A>
    static engine::RoutineHandle WaitForAnimationWithDebug(engine::Component& host, engine::Animator* animator,
                                                           A&&... rest) {
        return host.StartRoutine(WaitForAnimationWithDebug(animator, std::forward<A>(rest)...));
    }

    // ---------------------------------------------------------------- audio
    static void PlayAudioClip(engine::AudioSource* source, std::shared_ptr<engine::AudioClip> clip);
    static void StopAudioClip(engine::AudioSource* source, const std::shared_ptr<engine::AudioClip>& clip);
    static void StopAudioClip(engine::AudioSource* source);
    static engine::Routine WaitForAudioToFinish(engine::AudioSource* source, Action func);
    static engine::RoutineHandle WaitForAudioToFinish(engine::Component& host, engine::AudioSource* source,
                                                      Action func);
    static engine::Routine WaitForAudio(engine::AudioSource* source, Action onComplete, float timeout);
    static engine::RoutineHandle WaitForAudio(engine::Component& host, engine::AudioSource* source, Action onComplete,
                                              float timeout);
    // Plays, waits the system's main duration, stops, waits loopDelay, for ever, on the host.
    static engine::RoutineHandle PlayParticleWithLoopDelay(engine::ParticleSystem* particleSystem,
                                                           engine::Component* host, float loopDelay);
    static engine::RoutineHandle PlayClipAndWait(engine::AudioSource* source, std::shared_ptr<engine::AudioClip> clip,
                                                 engine::Component* host, Action onFinish);

    // ---------------------------------------------------------------- stored settings
    static bool SetIntByID(std::string_view key, int value, int id);
    static int GetIntByID(std::string_view key, int id, int defaultValue = 0);
    static bool SetFloatByID(std::string_view key, float value, int id);
    static float GetFloatByID(std::string_view key, int id, float defaultValue = 0.0f);
    static bool SetBool(std::string_view name, bool value);
    static bool GetBool(std::string_view name);
    static bool GetBool(std::string_view name, bool defaultValue);
    // Two int keys, key + "_lowBits" and key + "_highBits", written in one store transaction.
    static bool SetLong(std::string_view key, int64_t value);
    static int64_t GetLong(std::string_view key, int64_t defaultValue = 0);
    static void SplitLong(int64_t value, int& lowBits, int& highBits);
    static bool SetVector2(std::string_view key, engine::Vector2 v);
    static engine::Vector2 GetVector2(std::string_view key);
    static engine::Vector2 GetVector2(std::string_view key, engine::Vector2 defaultValue);
    static bool SetVector3(std::string_view key, engine::Vector3 v);
    static engine::Vector3 GetVector3(std::string_view key);
    static engine::Vector3 GetVector3(std::string_view key, engine::Vector3 defaultValue);
    static bool SetQuaternion(std::string_view key, engine::Quaternion q);
    static engine::Quaternion GetQuaternion(std::string_view key);
    static engine::Quaternion GetQuaternion(std::string_view key, engine::Quaternion defaultValue);
    static bool SetColor(std::string_view key, engine::Color c);
    static engine::Color GetColor(std::string_view key);
    static engine::Color GetColor(std::string_view key, engine::Color defaultValue);

    static bool SetBoolArray(std::string_view key, const std::vector<bool>& values);
    static std::vector<bool> GetBoolArray(std::string_view key);
    static std::vector<bool> GetBoolArray(std::string_view key, bool defaultValue, int defaultSize);
    static bool SetStringArray(std::string_view key, const std::vector<std::string>& values);
    // Entries may be missing here; a missing entry refuses the whole array.
    static bool SetStringArray(std::string_view key, const std::vector<const char*>& values);
    static std::vector<std::string> GetStringArray(std::string_view key);
    static std::vector<std::string> GetStringArray(std::string_view key, std::string_view defaultValue,
                                                   int defaultSize);
    static bool SetIntArray(std::string_view key, const std::vector<int32_t>& values);
    static std::vector<int32_t> GetIntArray(std::string_view key);
    static std::vector<int32_t> GetIntArray(std::string_view key, int32_t defaultValue, int defaultSize);
    static bool SetFloatArray(std::string_view key, const std::vector<float>& values);
    static std::vector<float> GetFloatArray(std::string_view key);
    static std::vector<float> GetFloatArray(std::string_view key, float defaultValue, int defaultSize);
    static bool SetVector2Array(std::string_view key, const std::vector<engine::Vector2>& values);
    static std::vector<engine::Vector2> GetVector2Array(std::string_view key);
    static std::vector<engine::Vector2> GetVector2Array(std::string_view key, engine::Vector2 defaultValue,
                                                        int defaultSize);
    static bool SetVector3Array(std::string_view key, const std::vector<engine::Vector3>& values);
    static std::vector<engine::Vector3> GetVector3Array(std::string_view key);
    static std::vector<engine::Vector3> GetVector3Array(std::string_view key, engine::Vector3 defaultValue,
                                                        int defaultSize);
    static bool SetQuaternionArray(std::string_view key, const std::vector<engine::Quaternion>& values);
    static std::vector<engine::Quaternion> GetQuaternionArray(std::string_view key);
    static std::vector<engine::Quaternion> GetQuaternionArray(std::string_view key, engine::Quaternion defaultValue,
                                                              int defaultSize);
    static bool SetColorArray(std::string_view key, const std::vector<engine::Color>& values);
    static std::vector<engine::Color> GetColorArray(std::string_view key);
    static std::vector<engine::Color> GetColorArray(std::string_view key, engine::Color defaultValue, int defaultSize);
    static void ShowArrayType(std::string_view key);
    // The stored text parsed as JSON into T; a missing key or text T cannot be read from logs an
    // error and gives T{}.
    template <class T>
    static T GetJsonFromPrefs(std::string_view key) {
        try {
            T value{};
            std::string misfit;
            if (!FromJsonChecked(nlohmann::json::parse(GetStoredText(key)), value, misfit)) {
                engine::Log::Error("GetJsonFromPrefs: " + std::string(key) + " holds no readable " +
                                   engine::ShortTypeName<T>() + ": " + misfit);
                return T{};
            }
            return value;
        } catch (const std::exception& e) {
            engine::Log::Error("GetJsonFromPrefs: " + std::string(key) + " holds no readable " +
                               engine::ShortTypeName<T>() + ": " + e.what());
            return T{};
        }
    }

    // The stored-array codec on its own (what the setters store and the getters read), for tools
    // and tests. Decoding a text logs under `key` exactly as the getters do.
    static std::string EncodeBase64(const std::vector<uint8_t>& bytes);
    static bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out);
    static std::string EncodeFloatArray(ArrayType type, const float* components, size_t count);
    static std::string EncodeIntArray(const std::vector<int32_t>& values);
    static std::string EncodeBoolArray(const std::vector<bool>& values);
    // Empty when an entry is too long (logged under key).
    static std::optional<std::string> EncodeStringArray(std::string_view key, const std::vector<std::string>& values);
    static std::optional<std::vector<float>> DecodeFloatArray(std::string_view key, std::string_view text,
                                                              ArrayType type, int componentsPerElement);
    static std::optional<std::vector<int32_t>> DecodeIntArray(std::string_view key, std::string_view text);
    static std::optional<std::vector<bool>> DecodeBoolArray(std::string_view key, std::string_view text);
    static std::optional<std::vector<std::string>> DecodeStringArray(std::string_view key, std::string_view text);

    // ---------------------------------------------------------------- save files
    // Save files live in the game's data folder; paths are relative to it, without "..".
    static void SetSaveFolder(std::filesystem::path folder);  // empty: the default data folder
    static std::filesystem::path SaveFolder();
    // Resolves a save path inside the save folder; nothing (and the reason) when it would leave it.
    static std::optional<std::filesystem::path> ResolveSavePath(std::string_view filePath, std::string& whyNot);

    // Writes `data` to a temporary file, flushes it to disk and renames it over the old one, so a
    // crash leaves either the old file or the new one. T needs to_json/from_json (plain fields).
    template <class T>
    static bool SaveAsBinary(const T& data, std::string_view filePath) {
        nlohmann::json payload;
        try {
            payload = data;
        } catch (const std::exception& e) {
            engine::Log::Error("Error saving data to " + std::string(filePath) + ": " + e.what());
            return false;
        }
        return WriteSaveFile(filePath, SaveTypeName<T>(), payload);
    }
    // The saved value, or T{} when the file is missing, damaged, of another type or version.
    template <class T>
    static T LoadFromBinary(std::string_view filePath) {
        nlohmann::json payload;
        if (!ReadSaveFile(filePath, SaveTypeName<T>(), payload)) return T{};
        try {
            T value{};
            std::string misfit;
            if (!FromJsonChecked(payload, value, misfit)) {
                engine::Log::Error("Error loading data from " + std::string(filePath) + ": " + misfit);
                return T{};
            }
            return value;
        } catch (const std::exception& e) {
            engine::Log::Error("Error loading data from " + std::string(filePath) + ": " + e.what());
            return T{};
        }
    }
    // json.get<T>() for stored bytes: false (with `misfit` naming the field) when a stored number
    // does not fit the field it lands in. The record read from a copy whose floats are all a
    // harmless probe shows which fields are whole numbers or floats before any stored float is
    // converted (a float too large for its field is undefined); whole numbers must read back the same.
    template <class T>
    static bool FromJsonChecked(const nlohmann::json& stored, T& out, std::string& misfit) {
        const nlohmann::json shape = nlohmann::json(WithProbeFloats(stored).template get<T>());
        if (!FloatsFitFields(stored, shape, misfit)) return false;
        T value = stored.get<T>();
        if (!WholeNumbersKept(stored, nlohmann::json(value), misfit)) return false;
        out = std::move(value);
        return true;
    }
    // The name a save file records for T: T::SaveTypeName when it has one, else its class name.
    template <class T>
    static std::string SaveTypeName() {
        if constexpr (requires { T::SaveTypeName; })
            return std::string(T::SaveTypeName);
        else
            return engine::ShortTypeName<T>();
    }
    // The checks LoadFromBinary makes, on bytes in memory (the fuzz target's entry).
    static bool ParseSaveBytes(std::string_view bytes, std::string_view expectedType, nlohmann::json& payload,
                               std::string& error);
    static std::string MakeSaveBytes(std::string_view typeName, const nlohmann::json& payload);

    template <class Dictionary>
    static std::string SaveDictionaryJson(const Dictionary& dictionary) {
        JsonDictionary jd;
        for (const auto& [key, value] : dictionary) {
            jd.keyList.push_back(nlohmann::json(key).dump());
            jd.valueList.push_back(nlohmann::json(value).dump());
        }
        return nlohmann::json(jd).dump();
    }
    // Malformed text logs an error and gives an empty dictionary; a later duplicate key wins.
    template <class K, class V, class Dictionary = std::map<K, V>>
    static Dictionary LoadDictionaryJson(std::string_view saveJson) {
        Dictionary out;
        try {
            auto jd = nlohmann::json::parse(saveJson).get<JsonDictionary>();
            if (jd.keyList.size() != jd.valueList.size()) {
                engine::Log::Error("LoadDictionaryJson: keyList and valueList differ in length");
                return {};
            }
            for (size_t i = 0; i < jd.keyList.size(); ++i)
                out[nlohmann::json::parse(jd.keyList[i]).get<K>()] = nlohmann::json::parse(jd.valueList[i]).get<V>();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("LoadDictionaryJson: ") + e.what());
            return {};
        }
        return out;
    }

private:
    template <class V, class Range>
    static std::optional<V> Closest(V from, const Range& others) {
        std::optional<V> best;
        float bestDist = 0;
        for (const V& v : others) {
            float d = (v - from).SqrMagnitude();
            if (!best || d < bestDist) {
                best = v;
                bestDist = d;
            }
        }
        if (!best) engine::Log::Error("The list of other vectors is empty");
        return best;
    }
    static std::string GetStoredText(std::string_view key);
    static bool WriteSaveFile(std::string_view filePath, std::string_view typeName, const nlohmann::json& payload);
    static bool ReadSaveFile(std::string_view filePath, std::string_view typeName, nlohmann::json& payload);
    // The number checks of LoadFromBinary; `misfit` names the field ("vehicles[1]") that fails.
    static nlohmann::json WithProbeFloats(const nlohmann::json& payload);
    static bool FloatsFitFields(const nlohmann::json& payload, const nlohmann::json& shape, std::string& misfit);
    static bool WholeNumbersKept(const nlohmann::json& payload, const nlohmann::json& reread, std::string& misfit);
};

}  // namespace Tovrin::Extensions
