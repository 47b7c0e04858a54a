/*
 * Pins down how typed values are kept in a preference store: the exact text each array form is
 * written as, what reads back, and what missing keys, wrong types and damaged text give. Array
 * data becomes one string per key, while longs, bools and ID-keyed numbers sit in plain int or
 * float entries. Tests either write through TovrinExtensions and inspect the raw entry through
 * Prefs, or plant a raw entry and read it through TovrinExtensions. Both sides meet in the store
 * the fixture installs, so their calls belong between SetUp and TearDown. Reported problems are
 * checked through a captured log.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/persist/PreferenceStore.h"
#include "game/util/TovrinExtensions.h"

using engine::Color;
using Tovrin::Extensions::TovrinExtensions;
namespace Prefs = engine::Prefs;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;

namespace {

// A fresh in-memory store per test, so nothing leaks between cases or onto the disk.
class StoredSettingsTest : public ::testing::Test {
protected:
    // Prefs::Use gets a raw pointer while the unique_ptr keeps ownership, so the store must stay
    // alive for as long as it is installed.
    void SetUp() override {
        store = engine::PreferenceStore::OpenInMemory();
        Prefs::Use(store.get());
    }
    // GoogleTest runs this before the fixture's members are destroyed, so Prefs lets go of the
    // store while it still exists.
    void TearDown() override { Prefs::Use(nullptr); }
    // Bypasses the array decoders, which lets a test compare the stored form itself.
    std::string Stored(const std::string& key) { return Prefs::GetString(key); }
    std::unique_ptr<engine::PreferenceStore> store;
    // As a member it exists before SetUp runs and starts anew for each test, so a check for an
    // empty log covers the whole test body unless Clear was called.
    engine::LogCapture log;
};

// Arguments go in the order x, y, z, w, so Q(0, 0, 0, 1) puts the 1 in w, the value the fallback
// test expects as identity.
Quaternion Q(float x, float y, float z, float w) {
    Quaternion q;
    q.x = x;
    q.y = y;
    q.z = z;
    q.w = w;
    return q;
}

// ---------------------------------------------------------------- exact stored texts
TEST_F(StoredSettingsTest, EveryArrayTypeStoresItsKnownEncoding) {
    // One row per stored form: set writes a fixed value under the key it is handed and returns the
    // setter's result, and text must then match the entry character for character. Changing an
    // expected text means changing the saved format, so entries written in the earlier form may
    // stop reading.
    struct Case {
        const char* what;
        std::function<bool(const std::string&)> set;
        const char* text;
    };
    // An empty array has a text of its own, which keeps it distinct from a missing key. The
    // nine-bool row crosses a byte boundary: at eight flags per byte, nine need (9 + 7) / 8 = 2
    // data bytes.
    const Case cases[] = {
        {"float empty", [](auto& k) { return TovrinExtensions::SetFloatArray(k, {}); }, "AA=="},
        {"float",
         [](auto& k) {
             // A type byte and four bytes per float make 1 + 3 * 4 = 13 bytes, which Base64 writes
             // as 20 characters including padding.
             return TovrinExtensions::SetFloatArray(k, {1.0f, -2.5f, 0.1f});
         },
         "AAAAgD8AACDAzczMPQ=="},
        {"int empty", [](auto& k) { return TovrinExtensions::SetIntArray(k, {}); }, "AQ=="},
        {"int",
         [](auto& k) {
             return TovrinExtensions::SetIntArray(k, {1, -1, INT32_MAX, INT32_MIN});
         },
         "AQEAAAD/////////fwAAAIA="},
        {"bool empty", [](auto& k) { return TovrinExtensions::SetBoolArray(k, {}); }, "AgAAAAA="},
        {"bool",
         [](auto& k) {
             return TovrinExtensions::SetBoolArray(k, {true, false, true});
         },
         "AgMAAAAF"},
        {"bool nine", [](auto& k) { return TovrinExtensions::SetBoolArray(k, std::vector<bool>(9, true)); },
         "AgkAAAD/AQ=="},
        {"string empty", [](auto& k) { return TovrinExtensions::SetStringArray(k, std::vector<std::string>{}); },
         "Aw==|"},
        {"string",
         [](auto& k) {
             // The characters follow the bar joined together with no gaps, so the lengths 2, 1 and
             // 0 must come from the header before it; the empty last string leaves no trace in the
             // tail. The element type is spelled out because SetStringArray also takes const char*
             // elements.
             return TovrinExtensions::SetStringArray(k, std::vector<std::string>{"ab", "c", ""});
         },
         "AwIBAA==|abc"},
        {"string with bar",
         [](auto& k) {
             // A bar inside a string needs no escaping. The Base64 alphabet has no bar, so the
             // first one ends the header, and the lengths 8 and 1 then split the tail into
             // "Garage|A" and "x".
             return TovrinExtensions::SetStringArray(k, std::vector<std::string>{"Garage|A", "x"});
         },
         "AwgB|Garage|Ax"},
        {"vector2",
         [](auto& k) {
             return TovrinExtensions::SetVector2Array(k, {{1, 2}, {-0.5f, 3}});
         },
         "BAAAgD8AAABAAAAAvwAAQEA="},
        {"vector3",
         [](auto& k) {
             return TovrinExtensions::SetVector3Array(k, {{1, 2, 3}});
         },
         "BQAAgD8AAABAAABAQA=="},
        {"quaternion", [](auto& k) { return TovrinExtensions::SetQuaternionArray(k, {Q(0, 0, 0, 1)}); },
         "BgAAAAAAAAAAAAAAAAAAgD8="},
        {"color", [](auto& k) { return TovrinExtensions::SetColorArray(k, {Color(1, 0.5f, 0, 1)}); },
         "BwAAgD8AAAA/AAAAAAAAgD8="},
        // Single values are float arrays of their components.
        {"single vector3",
         [](auto& k) {
             // The type is that of a float array, not of a Vector3 array. The same text appears
             // among the damage cases below, where GetVector3Array refuses it, so single values
             // and arrays can't be read through each other's getters.
             return TovrinExtensions::SetVector3(k, {1, 2, 3});
         },
         "AAAAgD8AAABAAABAQA=="},
    };
    for (const auto& c : cases) {
        // Each row has its own key, so none can pass on text left behind by another.
        const std::string key = std::string("k_") + c.what;
        EXPECT_TRUE(c.set(key)) << c.what;
        EXPECT_EQ(Stored(key), c.text) << c.what;
    }
    EXPECT_TRUE(log.Entries().empty());
}

// ---------------------------------------------------------------- round trips
TEST_F(StoredSettingsTest, EveryArrayTypeReadsBackWhatWasStored) {
    // Chosen for the edges: negative zero, a value below the smallest normal float (about
    // 1.18e-38), and the largest finite one.
    const std::vector<float> floats = {0.0f, -0.0f, 1e-38f, std::numeric_limits<float>::max(), 3.25f};
    ASSERT_TRUE(TovrinExtensions::SetFloatArray("f", floats));
    auto f = TovrinExtensions::GetFloatArray("f");
    ASSERT_EQ(f.size(), floats.size());
    // The vector comparison below can't see a lost sign, because -0.0f == 0.0f holds; signbit
    // tells them apart.
    for (size_t i = 0; i < f.size(); ++i) EXPECT_EQ(std::signbit(f[i]), std::signbit(floats[i]));
    EXPECT_EQ(f, floats);

    const std::vector<int32_t> ints = {0, 7, -7, INT32_MIN, INT32_MAX};
    ASSERT_TRUE(TovrinExtensions::SetIntArray("i", ints));
    EXPECT_EQ(TovrinExtensions::GetIntArray("i"), ints);

    // Sizes on both sides of the byte boundary at 8, plus the empty array and sizes that fill
    // their last byte exactly, such as 64.
    for (int n : {0, 1, 7, 8, 9, 64, 1000}) {
        std::vector<bool> bits(n);
        // Sets indexes 1 and 4 of every five. A period of five doesn't line up with bytes, so a
        // reversed bit order or a byte mix-up would show, as it would not with all flags equal.
        for (int i = 0; i < n; ++i) bits[i] = (i * 7 + 3) % 5 < 2;
        ASSERT_TRUE(TovrinExtensions::SetBoolArray("b", bits));
        std::vector<uint8_t> raw;
        ASSERT_TRUE(TovrinExtensions::DecodeBase64(Stored("b"), raw));
        // Five header bytes, then the flags packed eight to a byte: 0 flags give 5 bytes, 8 give
        // 6, 9 give 7 and 1000 give 130. As 1 and 7 flags both give 6 bytes, the length alone
        // can't tell how many there were, so the count has to be stored.
        EXPECT_EQ(raw.size(), 5u + (n + 7) / 8) << n;
        EXPECT_EQ(TovrinExtensions::GetBoolArray("b"), bits) << n;
    }

    // Covers an empty first entry, the longest length allowed, the separator as content, and UTF-8
    // text whose 3 characters take 5 bytes, so lengths must be counted in bytes. In that literal
    // the hex escapes stop at t only because t is no hex digit; a letter from a to f there would
    // be swallowed.
    const std::vector<std::string> strings = {"", "Alex", std::string(255, 'x'), "pipe|inside", "\xc3\xa9t\xc3\xa9"};
    ASSERT_TRUE(TovrinExtensions::SetStringArray("s", strings));
    EXPECT_EQ(TovrinExtensions::GetStringArray("s"), strings);

    const std::vector<Vector2> v2 = {{1, 2}, {-3, 4.5f}};
    ASSERT_TRUE(TovrinExtensions::SetVector2Array("v2", v2));
    auto v2b = TovrinExtensions::GetVector2Array("v2");
    ASSERT_EQ(v2b.size(), 2u);
    EXPECT_EQ(v2b[1].x, -3);
    EXPECT_EQ(v2b[1].y, 4.5f);
    const std::vector<Vector3> v3 = {{1, 2, 3}, {4, 5, 6}, {-7, 8, 9}};
    ASSERT_TRUE(TovrinExtensions::SetVector3Array("v3", v3));
    auto v3b = TovrinExtensions::GetVector3Array("v3");
    ASSERT_EQ(v3b.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(v3b[i].ExactlyEquals(v3[i]));
    ASSERT_TRUE(TovrinExtensions::SetQuaternionArray("q", {Q(0.1f, 0.2f, 0.3f, 0.9f)}));
    auto q = TovrinExtensions::GetQuaternionArray("q");
    ASSERT_EQ(q.size(), 1u);
    // Exact comparison is meant here: a stored float must come back with the same value, even one
    // like 0.1f that binary can't hold exactly.
    EXPECT_EQ(q[0].x, 0.1f);
    EXPECT_EQ(q[0].w, 0.9f);
    ASSERT_TRUE(TovrinExtensions::SetColorArray("c", {Color(0.1f, 0.2f, 0.3f, 0.4f)}));
    EXPECT_EQ(TovrinExtensions::GetColorArray("c"), std::vector<Color>{Color(0.1f, 0.2f, 0.3f, 0.4f)});

    EXPECT_TRUE(log.Entries().empty());
}

TEST_F(StoredSettingsTest, SingleValuesAndTheirFallbacks) {
    EXPECT_TRUE(TovrinExtensions::SetVector2("v2", {1, 2}));
    EXPECT_TRUE(TovrinExtensions::GetVector2("v2") == Vector2(1, 2));
    EXPECT_TRUE(TovrinExtensions::SetQuaternion("q", Q(0, 1, 0, 0)));
    EXPECT_EQ(TovrinExtensions::GetQuaternion("q").y, 1);
    EXPECT_TRUE(TovrinExtensions::SetColor("c", Color(0.25f, 0.5f, 0.75f, 1)));
    EXPECT_EQ(TovrinExtensions::GetColor("c"), Color(0.25f, 0.5f, 0.75f, 1));

    // Fewer floats than a value needs: zero, identity, transparent black.
    ASSERT_TRUE(TovrinExtensions::SetFloatArray("short", {5}));
    // The one stored float isn't used as x. A value with too few components is dropped as a whole,
    // so x is 0 and not 5.
    EXPECT_TRUE(TovrinExtensions::GetVector2("short").x == 0);
    EXPECT_TRUE(TovrinExtensions::GetVector3("short").ExactlyEquals(Vector3::zero));
    Quaternion id = TovrinExtensions::GetQuaternion("short");
    EXPECT_EQ(id.w, 1);
    EXPECT_EQ(id.x, 0);
    EXPECT_EQ(TovrinExtensions::GetColor("short"), Color(0, 0, 0, 0));
    // Missing keys: zero values, or the default given.
    EXPECT_TRUE(TovrinExtensions::GetVector3("none").ExactlyEquals(Vector3::zero));
    EXPECT_TRUE(TovrinExtensions::GetVector3("none", {1, 1, 1}).ExactlyEquals(Vector3::one));
    EXPECT_EQ(TovrinExtensions::GetColor("none", Color::red), Color::red);
    EXPECT_TRUE(log.Entries().empty());
}

// ---------------------------------------------------------------- missing, defaults, damage
TEST_F(StoredSettingsTest, MissingKeysGiveEmptyArraysOrDefaultCopies) {
    EXPECT_TRUE(TovrinExtensions::GetFloatArray("none").empty());
    EXPECT_TRUE(TovrinExtensions::GetBoolArray("none").empty());
    EXPECT_TRUE(TovrinExtensions::GetStringArray("none").empty());
    EXPECT_TRUE(TovrinExtensions::GetColorArray("none").empty());
    EXPECT_TRUE(log.Entries().empty()) << "a missing key is no error";

    // The last two arguments are the fill value and the count, used only when the key is absent.
    EXPECT_EQ(TovrinExtensions::GetIntArray("none", 4, 3), (std::vector<int32_t>{4, 4, 4}));
    EXPECT_EQ(TovrinExtensions::GetBoolArray("none", true, 2), (std::vector<bool>{true, true}));
    EXPECT_EQ(TovrinExtensions::GetStringArray("none", "car", 2), (std::vector<std::string>{"car", "car"}));
    EXPECT_EQ(TovrinExtensions::GetFloatArray("none", 1.5f, 0), std::vector<float>{});
    EXPECT_EQ(TovrinExtensions::GetVector2Array("none", {1, 1}, 1).size(), 1u);
    EXPECT_EQ(TovrinExtensions::GetQuaternionArray("none", Q(0, 0, 0, 1), 2).size(), 2u);
    EXPECT_EQ(TovrinExtensions::GetColorArray("none", Color::blue, 1), std::vector<Color>{Color::blue});
    EXPECT_EQ(TovrinExtensions::GetVector3Array("none", Vector3::one, 4).size(), 4u);

    // A negative count gives an empty array and an error, while the count of 0 above is a valid
    // request for an empty one.
    EXPECT_TRUE(TovrinExtensions::GetIntArray("none", 4, -1).empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "defaultSize cannot be negative"));

    // A stored key wins over the default, even when it holds an empty array.
    ASSERT_TRUE(TovrinExtensions::SetIntArray("present", {}));
    EXPECT_TRUE(TovrinExtensions::GetIntArray("present", 4, 3).empty());
}

// One damaged entry: the raw text to plant, the getter to read it with, and the one message that
// must follow.
struct DamageCase {
    const char* what;
    const char* stored;
    std::function<size_t(const char* key)> read;  // returns how many elements came back
    const char* log;                              // "{key}" stands for the key
};

TEST_F(StoredSettingsTest, DamagedTextsLogAndGiveEmptyArrays) {
    auto floats = [](const char* k) { return TovrinExtensions::GetFloatArray(k).size(); };
    auto ints = [](const char* k) { return TovrinExtensions::GetIntArray(k).size(); };
    auto bools = [](const char* k) { return TovrinExtensions::GetBoolArray(k).size(); };
    auto strings = [](const char* k) { return TovrinExtensions::GetStringArray(k).size(); };
    auto v3s = [](const char* k) { return TovrinExtensions::GetVector3Array(k).size(); };
    // Asks for three red defaults, yet the case below expects 0 elements. Defaults answer a
    // missing key, never this damaged one, so a fallback here would show up as 3.
    auto colors = [](const char* k) { return TovrinExtensions::GetColorArray(k, Color::red, 3).size(); };
    // Two outcomes are told apart: a sound header of another type names the type wanted, anything
    // else is corrupt. The "bool count past data" text is the nine-bool text cut to 8 characters,
    // so 6 bytes remain where nine flags need 7. The "vector3 stride" text holds 9 bytes, a type
    // byte and 8 more, which is no multiple of the 12 a Vector3 takes.
    const DamageCase cases[] = {
        {"empty text", "", floats, "Corrupt preference file for {key}"},
        {"not base64", "@@@@", floats, "Corrupt preference file for {key}"},
        {"bad length", "AAAAgA==", floats, "Corrupt preference file for {key}"},  // 1 + 3 bytes
        {"padding inside", "AA==AAAA", floats, "Corrupt preference file for {key}"},
        {"int read as float", "AQEAAAA=", floats, "{key} is not a Float array"},
        {"float read as int", "AAAAgD8=", ints, "{key} is not a Int32 array"},
        {"float read as vector3", "AAAAgD8AAABAAABAQA==", v3s, "{key} is not a Vector3 array"},
        {"vector3 stride", "BQAAgD8AAABA", v3s, "Corrupt preference file for {key}"},
        {"colour of wrong type", "BQAAgD8AAABAAABAQAAAAAA=", colors, "{key} is not a Color array"},
        {"bool too short", "AgAA", bools, "Corrupt preference file for {key}"},
        {"bool of wrong type", "AQAAAAA=", bools, "{key} is not a boolean array"},
        {"bool count past data", "AgkAAAD/", bools, "Corrupt preference file for {key}"},
        {"bool huge count", "Av///38=", bools, "Corrupt preference file for {key}"},
        {"string without bar", "AwIB", strings, "Corrupt preference file for {key}"},
        {"string bar too early", "Aw|abc", strings, "Corrupt preference file for {key}"},
        {"string shorter than told", "AwU=|ab", strings, "Corrupt preference file for {key}"},
        {"string of wrong type", "AQ==|", strings, "{key} is not a string array"},
        {"string header not base64", "A*==|", strings, "Corrupt preference file for {key}"},
    };
    for (const auto& c : cases) {
        const std::string key = std::string("bad ") + c.what;
        ASSERT_TRUE(Prefs::SetString(key, c.stored));
        // Needed for the full comparison below, which would otherwise also see the messages of
        // earlier rows.
        log.Clear();
        EXPECT_EQ(c.read(key.c_str()), 0u) << c.what;
        std::string expected = c.log;
        // The 5 is the length of "{key}". Every row's message must contain that marker, since
        // replace throws std::out_of_range when find returns npos.
        expected.replace(expected.find("{key}"), 5, key);
        // Comparing the whole list also proves that the error is logged once and nothing else with
        // it.
        EXPECT_EQ(log.Entries(), (std::vector<engine::LogEntry>{{engine::LogLevel::Error, expected}})) << c.what;
    }
    // A key written with another value type reads as damaged text too.
    ASSERT_TRUE(Prefs::SetInt("number", 3));
    log.Clear();
    EXPECT_TRUE(TovrinExtensions::GetIntArray("number").empty());
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "Corrupt preference file for number"));
}

TEST_F(StoredSettingsTest, StringArraysRefuseLongOrMissingEntriesAndStoreNothing) {
    EXPECT_TRUE(TovrinExtensions::SetStringArray("names", std::vector<std::string>{std::string(255, 'a')}));
    EXPECT_EQ(TovrinExtensions::GetStringArray("names").at(0).size(), 255u);

    // The limit is inclusive: 255 passes and 256 fails. The valid "ok" before the long string must
    // not be stored either, so a refused call leaves the key as it was.
    EXPECT_FALSE(TovrinExtensions::SetStringArray("names", std::vector<std::string>{"ok", std::string(256, 'b')}));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "Strings cannot be longer than 255 characters when setting names"));
    EXPECT_EQ(TovrinExtensions::GetStringArray("names").at(0).size(), 255u) << "the earlier value stays";

    // Only the const char* form can carry a null entry, as a std::string can't be null.
    EXPECT_FALSE(TovrinExtensions::SetStringArray("fresh", std::vector<const char*>{"a", nullptr}));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "Can't save null entries in the string array when setting fresh"));
    EXPECT_FALSE(Prefs::HasKey("fresh"));
    EXPECT_TRUE(TovrinExtensions::SetStringArray("fresh", std::vector<const char*>{"a", "b"}));
    EXPECT_EQ(TovrinExtensions::GetStringArray("fresh"), (std::vector<std::string>{"a", "b"}));
}

TEST_F(StoredSettingsTest, ShowArrayTypeNamesTheStoredType) {
    TovrinExtensions::SetColorArray("tint", {Color::red});
    TovrinExtensions::SetStringArray("names", std::vector<std::string>{"x"});
    TovrinExtensions::SetBoolArray("flags", {true});
    TovrinExtensions::ShowArrayType("tint");
    TovrinExtensions::ShowArrayType("names");
    TovrinExtensions::ShowArrayType("flags");
    // The text is well-formed Base64 but names no known type, so it counts as corrupt rather than
    // as some unnamed array.
    Prefs::SetString("junk", "CQ==");  // type code 9
    TovrinExtensions::ShowArrayType("junk");
    // The list is compared in order and in full, so the three setters above must log nothing.
    EXPECT_EQ(log.Entries(), (std::vector<engine::LogEntry>{
                                 {engine::LogLevel::Info, "tint is a Color array"},
                                 {engine::LogLevel::Info, "names is a String array"},
                                 {engine::LogLevel::Info, "flags is a Bool array"},
                                 {engine::LogLevel::Error, "Corrupt preference file for junk"},
                             }));
}

// ---------------------------------------------------------------- typed keys
TEST_F(StoredSettingsTest, LongsUseTwoIntKeysJoinedWithoutSignSmear) {
    // The values aim at the seam between the halves. For 0x80000000 the low half is INT32_MIN;
    // widened with its sign and joined by OR, it would fill the high half with ones and give
    // -2147483648 instead of 2147483648. For -(1 << 40) + 5 the halves are 5 and -256.
    const int64_t cases[] = {0,
                             1,
                             -1,
                             0x7fffffff,
                             0x80000000LL,  // low half negative as an int
                             0x1234567880000000LL,
                             -(int64_t{1} << 40) + 5,
                             std::numeric_limits<int64_t>::min(),
                             std::numeric_limits<int64_t>::max()};
    for (int64_t v : cases) {
        ASSERT_TRUE(TovrinExtensions::SetLong("ticks", v));
        int low = 0, high = 0;
        TovrinExtensions::SplitLong(v, low, high);
        // The default 12345 matches neither half of any value above, so a key that was not written
        // can't pass unnoticed.
        EXPECT_EQ(Prefs::GetInt("ticks_lowBits", 12345), low);
        EXPECT_EQ(Prefs::GetInt("ticks_highBits", 12345), high);
        EXPECT_EQ(TovrinExtensions::GetLong("ticks"), v) << v;
    }
    // The default also has the top bit of its low half set, so it must come through without sign
    // smear too.
    EXPECT_EQ(TovrinExtensions::GetLong("missing", 0x1234567880000001LL), 0x1234567880000001LL);
    // Only one half stored: the other comes from the default's matching half.
    Prefs::SetInt("half_lowBits", 7);
    // The default splits into low 0 and high 3; the stored 7 replaces the low half, giving 3 *
    // 4294967296 + 7 = 12884901895.
    EXPECT_EQ(TovrinExtensions::GetLong("half", int64_t{3} << 32), (int64_t{3} << 32) | 7);
}

TEST_F(StoredSettingsTest, BoolsAndIdKeys) {
    EXPECT_TRUE(TovrinExtensions::SetBool("TipShown", true));
    EXPECT_EQ(Prefs::GetInt("TipShown"), 1);
    EXPECT_TRUE(TovrinExtensions::GetBool("TipShown"));
    Prefs::SetInt("odd", 2);
    EXPECT_FALSE(TovrinExtensions::GetBool("odd")) << "only 1 is true";
    EXPECT_FALSE(TovrinExtensions::GetBool("none"));
    EXPECT_TRUE(TovrinExtensions::GetBool("none", true));
    // The key exists, so the default is not consulted, even though its value is neither 0 nor 1.
    EXPECT_FALSE(TovrinExtensions::GetBool("odd", true));

    // The setter takes the value before the ID, the getter the ID before the default. Here 3 is
    // the value and 12 the ID, which is appended to the prefix to make "Level_12".
    EXPECT_TRUE(TovrinExtensions::SetIntByID("Level_", 3, 12));
    EXPECT_EQ(Prefs::GetInt("Level_12"), 3);
    EXPECT_EQ(TovrinExtensions::GetIntByID("Level_", 12), 3);
    EXPECT_EQ(TovrinExtensions::GetIntByID("Level_", 13, -1), -1);
    EXPECT_TRUE(TovrinExtensions::SetFloatByID("Best", 1.5f, 0));
    EXPECT_EQ(Prefs::GetFloat("Best0"), 1.5f);
    EXPECT_EQ(TovrinExtensions::GetFloatByID("Best", 0), 1.5f);
}

// The macro generates the JSON conversions from the member names, so renaming a member changes the
// stored field name. Its plain form requires each listed field to be present.
struct Loadout {
    std::string car;
    int paint = 0;
    NLOHMANN_DEFINE_TYPE_INTRUSIVE(Loadout, car, paint)
};

TEST_F(StoredSettingsTest, JsonFromPrefs) {
    Prefs::SetString("loadout", R"({"car": "Taxi", "paint": 4})");
    Loadout l = TovrinExtensions::GetJsonFromPrefs<Loadout>("loadout");
    EXPECT_EQ(l.car, "Taxi");
    EXPECT_EQ(l.paint, 4);
    Prefs::SetString("broken", R"({"car": 5})");
    Loadout b = TovrinExtensions::GetJsonFromPrefs<Loadout>("broken");
    EXPECT_EQ(b.car, "");
    EXPECT_EQ(TovrinExtensions::GetJsonFromPrefs<std::vector<int>>("none"), std::vector<int>{});
    // Three reads, one of them good, leave two entries: a missing key is reported here, whereas
    // the array getters pass over it in silence.
    EXPECT_EQ(log.Entries().size(), 2u);
}

// Stored text is outside bytes too: a number that does not fit its field is refused, not converted.
TEST_F(StoredSettingsTest, JsonFromPrefsRefusesNumbersThatDoNotFitTheirField) {
    // A plain numeric cast would let some of these through: 4294967296 is 2^32 and would wrap to 0
    // in a 32-bit int, and 2.5 would become 2.
    for (const char* text : {R"({"car": "Taxi", "paint": 1e300})", R"({"car": "Taxi", "paint": 4294967296})",
                             R"({"car": "Taxi", "paint": 2.5})"}) {
        SCOPED_TRACE(text);
        Prefs::SetString("loadout", text);
        log.Clear();
        Loadout l = TovrinExtensions::GetJsonFromPrefs<Loadout>("loadout");
        // The car in the text is valid, so an empty name shows that the whole object is dropped
        // rather than half filled. It also exposes a wrapped 2^32, whose paint of 0 would look
        // just like the default.
        EXPECT_EQ(l.car, "");
        EXPECT_EQ(l.paint, 0);
        ASSERT_EQ(log.Entries().size(), 1u);
        // The trailing space makes the match end at the full field name, so the message must name
        // the very field that failed.
        EXPECT_NE(log.Entries()[0].text.find("field paint "), std::string::npos) << log.Entries()[0].text;
    }
}

}  // namespace
