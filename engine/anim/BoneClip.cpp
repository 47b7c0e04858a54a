/*
 * Loads skeletal clips from JSON and samples their bone curves at a given time. LoadJsonFile reads
 * a file into memory and hands the text to FromJson, which builds each curve through
 * AddRotationKey and AddPositionKey. Those two keep the keys sorted by time, and SampleRotation
 * and SamplePosition depend on that order for their binary search. Faults in the clip as a whole
 * return null, while a bad event, bone or key is logged and left out.
 */
#include "engine/anim/BoneClip.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {
namespace {
using Json = nlohmann::json;

// Index of the last key at or before `time` (keys sorted, at least two, time inside the range).
template <class Key>
size_t SegmentOf(const std::vector<Key>& keys, float time) {
    // upper_bound finds the first key later than `time`, and the key before it opens the segment.
    // With keys at 0, 0.5 and 1 and time 0.5 it lands on index 2, giving 1. Among keys sharing a
    // time, the last one is chosen.
    auto it = std::upper_bound(keys.begin(), keys.end(), time, [](float t, const Key& k) { return t < k.time; });
    return static_cast<size_t>(std::max<std::ptrdiff_t>(0, (it - keys.begin()) - 1));
}

// A plain function can be passed to std::all_of by name; std::isfinite is overloaded and cannot.
bool Finite(float v) {
    return std::isfinite(v);
}

// Catmull-Rom style slope at key i from its neighbours (one-sided at the ends).
Vector3 NeighbourSlope(const std::vector<PositionKey>& keys, size_t i) {
    // At either end the missing neighbour is replaced by the key itself. For keys at 0, 1 and 3 s
    // with x = 0, 2 and 3, the middle slope is (3 - 0) / 3 = 1 and the first is (2 - 0) / 1 = 2.
    const size_t lo = i > 0 ? i - 1 : i;
    const size_t hi = i + 1 < keys.size() ? i + 1 : i;
    const float dt = keys[hi].time - keys[lo].time;
    // Keys at the same time give a flat slope instead of a division by zero.
    if (dt <= 0) return {};
    return (keys[hi].value - keys[lo].value) / dt;
}

// Throws so that the per-key handler in FromJson drops this key alone. That handler catches
// std::exception, which covers both this type and the JSON library's own errors.
float ReadFloat(const Json& j) {
    if (!j.is_number()) throw std::invalid_argument("a key value is not a number");
    return j.get<float>();
}
}  // namespace

// Normalises before storing, so sampling works on unit quaternions. A key with a time already
// present goes after the existing one, which keeps insertion order among equals.
void BoneCurve::AddRotationKey(float time, Quaternion value) {
    RotationKey k{time, Quaternion::Normalize(value)};
    auto it = std::upper_bound(rotation.begin(), rotation.end(), time,
                               [](float t, const RotationKey& r) { return t < r.time; });
    rotation.insert(it, k);
}

void BoneCurve::AddPositionKey(PositionKey key) {
    auto it = std::upper_bound(position.begin(), position.end(), key.time,
                               [](float t, const PositionKey& p) { return t < p.time; });
    position.insert(it, key);
}

Quaternion BoneCurve::SampleRotation(float time) const {
    if (rotation.empty()) return Quaternion::identity;
    // These two checks hold the end values and also protect the lookup below: past them the time
    // lies strictly between the first and last key, so key i + 1 exists.
    if (rotation.size() == 1 || time <= rotation.front().time) return rotation.front().value;
    if (time >= rotation.back().time) return rotation.back().value;
    const size_t i = SegmentOf(rotation, time);
    const RotationKey& a = rotation[i];
    const RotationKey& b = rotation[i + 1];
    const float span = b.time - a.time;
    // Fraction of the way from a to b: for keys at 0 and 0.45 s, time 0.09 gives 0.2.
    const float u = span > 0 ? (time - a.time) / span : 1.0f;
    // Slerp takes the shorter arc itself; keys authored as q and -q meet without a full turn.
    return Quaternion::Slerp(a.value, b.value, u);
}

Vector3 BoneCurve::SamplePosition(float time) const {
    if (position.empty()) return {};
    if (position.size() == 1 || time <= position.front().time) return position.front().value;
    if (time >= position.back().time) return position.back().value;
    const size_t i = SegmentOf(position, time);
    const PositionKey& a = position[i];
    const PositionKey& b = position[i + 1];
    const float span = b.time - a.time;
    if (span <= 0) return b.value;
    const float u = (time - a.time) / span;
    if (interpolation == PositionInterpolation::Linear) return Vector3::LerpUnclamped(a.value, b.value, u);
    // Tangents are in units per second but the basis below runs over u from 0 to 1, so they are
    // scaled by the segment's length: 2 units/s over 0.5 s becomes 1. Each key decides for itself,
    // so an authored tangent can meet a derived one in the same segment.
    const Vector3 m0 = (a.hasTangents ? a.outTangent : NeighbourSlope(position, i)) * span;
    const Vector3 m1 = (b.hasTangents ? b.inTangent : NeighbourSlope(position, i + 1)) * span;
    const float u2 = u * u, u3 = u2 * u;
    // Cubic Hermite weights. At u = 0 only h00 is 1 and at u = 1 only h01 is, so the curve passes
    // through both keys. At u = 0.5 they are 0.5, 0.125, 0.5 and -0.125.
    const float h00 = 2 * u3 - 3 * u2 + 1, h10 = u3 - 2 * u2 + u, h01 = -2 * u3 + 3 * u2, h11 = u3 - u2;
    return a.value * h00 + m0 * h10 + b.value * h01 + m1 * h11;
}

// Exact, case-sensitive match; the first curve wins if a bone appears twice. The pointer refers
// into `bones`, so adding a curve can invalidate it.
const BoneCurve* BoneClip::Find(std::string_view bone) const {
    for (const auto& b : bones)
        if (b.bone == bone) return &b;
    return nullptr;
}

// The returned reference lasts only until `bones` grows again; finish filling one curve before
// adding the next.
BoneCurve& BoneClip::Add(std::string bone) {
    bones.emplace_back();
    bones.back().bone = std::move(bone);
    return bones.back();
}

std::shared_ptr<BoneClip> BoneClip::FromJson(std::string_view text, std::string_view source) {
    const std::string src(source);
    // Exceptions are turned off for parsing, so malformed text comes back as a discarded value,
    // tested below.
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        Log::Error(src + ": not a valid bone clip (malformed JSON)");
        return nullptr;
    }
    auto clip = std::make_shared<BoneClip>();
    try {
        // value() falls back to the default only when a key is absent; a key of the wrong type
        // throws, and the whole clip is refused. A clip without a name takes its source's.
        clip->name = j.value("name", src);
        clip->length = j.value("length", 1.0f);
        clip->loop = j.value("loop", false);
    } catch (const Json::exception& e) {
        Log::Error(src + ": not a valid bone clip (" + e.what() + ")");
        return nullptr;
    }
    if (!Finite(clip->length) || clip->length <= 0) {
        Log::Error(src + ": bone clip '" + clip->name + "' needs a positive length");
        return nullptr;
    }
    if (j.contains("events") && j.at("events").is_array())
        for (const Json& e : j.at("events")) {
            // The try sits inside the loop so an unreadable event costs only itself.
            try {
                MethodArg arg;
                // The first key present wins, in the order int, float, string, bool. With none of
                // them the argument stays default-constructed.
                if (e.contains("int"))
                    arg = e.at("int").get<int>();
                else if (e.contains("float"))
                    arg = e.at("float").get<float>();
                else if (e.contains("string"))
                    arg = e.at("string").get<std::string>();
                else if (e.contains("bool"))
                    arg = e.at("bool").get<bool>();
                // A missing time means 0, but a missing function name throws and skips the event.
                clip->events.push_back({e.value("time", 0.0f), e.at("function").get<std::string>(), std::move(arg)});
            } catch (const Json::exception& ex) {
                Log::Warning(src + ": an event of clip '" + clip->name + "' cannot be read (" + ex.what() +
                             "); skipped");
            }
        }
    // Unlike events, this list is required. An empty list passes and yields a clip with no curves.
    if (!j.contains("bones") || !j.at("bones").is_array()) {
        Log::Error(src + ": bone clip '" + clip->name + "' has no \"bones\" list");
        return nullptr;
    }
    for (const Json& b : j.at("bones")) {
        BoneCurve curve;
        try {
            curve.bone = b.at("bone").get<std::string>();
            const std::string mode = b.value("positionInterpolation", std::string("linear"));
            if (mode == "hermite")
                curve.interpolation = PositionInterpolation::Hermite;
            else if (mode != "linear")
                Log::Warning(src + ": bone '" + curve.bone + "' names unknown interpolation '" + mode +
                             "'; linear used");
        } catch (const Json::exception& e) {
            Log::Warning(src + ": a bone entry of clip '" + clip->name + "' cannot be read (" + e.what() +
                         "); skipped");
            continue;
        }
        // One bad key costs that key only: the rest of the bone's motion still plays.
        auto eachKey = [&](const char* field, size_t minSize, auto&& add) {
            if (!b.contains(field)) return;
            if (!b.at(field).is_array()) {
                Log::Warning(src + ": \"" + field + "\" of bone '" + curve.bone + "' is not a list; skipped");
                return;
            }
            for (const Json& k : b.at(field)) {
                try {
                    // minSize counts the time as well: 4 is a time plus three components, 5 a time
                    // plus a quaternion. Longer keys are accepted.
                    if (!k.is_array() || k.size() < minSize)
                        throw std::invalid_argument("expected at least " + std::to_string(minSize) + " numbers");
                    std::vector<float> v;
                    for (const Json& n : k) v.push_back(ReadFloat(n));
                    // The whole key is converted and checked before `add` runs, so a bad number
                    // never leaves a half-read key in the curve.
                    if (!std::all_of(v.begin(), v.end(), Finite)) throw std::invalid_argument("a value is not finite");
                    add(v);
                } catch (const std::exception& e) {
                    Log::Warning(src + ": a \"" + field + "\" key of bone '" + curve.bone + "' is bad (" + e.what() +
                                 "); skipped");
                }
            }
        };
        // Euler and quaternion keys go into the same rotation list, so a bone may use both; they
        // interleave by time.
        eachKey("euler", 4,
                [&](const std::vector<float>& v) { curve.AddRotationKey(v[0], Quaternion::Euler(v[1], v[2], v[3])); });
        eachKey("rotation", 5, [&](const std::vector<float>& v) {
            const Quaternion q(v[1], v[2], v[3], v[4]);
            // Must be tested before AddRotationKey normalises, since a zero quaternion has no
            // direction to keep. `add` runs inside eachKey's try, so this throw drops just the one
            // key.
            if (Quaternion::Dot(q, q) < 1e-12f) throw std::invalid_argument("a zero quaternion");
            curve.AddRotationKey(v[0], q);
        });
        eachKey("position", 4, [&](const std::vector<float>& v) {
            PositionKey key;
            key.time = v[0];
            key.value = {v[1], v[2], v[3]};
            // Ten numbers are the time, the value and both tangents (1 + 3 + 3 + 3). With 4 to 9
            // only time and value are used, and Hermite derives the slopes from the neighbours.
            if (v.size() >= 10) {
                key.inTangent = {v[4], v[5], v[6]};
                key.outTangent = {v[7], v[8], v[9]};
                key.hasTangents = true;
            }
            curve.AddPositionKey(key);
        });
        if (!curve.hasRotation() && !curve.hasPosition()) {
            Log::Warning(src + ": bone '" + curve.bone + "' of clip '" + clip->name + "' has no usable keys; skipped");
            continue;
        }
        clip->bones.push_back(std::move(curve));
    }
    return clip;
}

std::shared_ptr<BoneClip> BoneClip::LoadJsonFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Log::Error("Bone clip file not found: " + path);
        return nullptr;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    // The path serves as the source, so it appears in the log lines and becomes the clip's name if
    // the JSON gives none.
    return FromJson(ss.str(), path);
}

}  // namespace engine
