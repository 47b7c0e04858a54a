/*
 * Makes the game's clips from recipes, or loads them from a cache file, and registers them by
 * name. Sound is the way in: it has BuildSoundBank fill the registry on first use, then looks the
 * name up. With a cache folder set, a readable file replaces synthesis; otherwise SynthesiseBank
 * runs and its clips are collected for writing. The globals carry this state between the
 * functions, so the folder must be set before the first Sound call.
 */
#include "content/sounds/SoundBank.h"

#include <array>
#include <vector>

#include "content/sounds/SoundBankCache.h"
#include "engine/audio/Synth.h"
#include "game/flow/SoundManager.h"

namespace content {
using namespace engine::synth;
using engine::AudioClip;
using engine::AudioClips;

namespace {
// One tone, with `endHz` given only for a sweep, as in "engine_start" from 40 to 110. The last
// envelope time grows with the length: 0.024 s for a 0.06 s blip, 0.48 s for one of 1.2 s.
std::shared_ptr<AudioClip> Blip(const std::string& name, float hz, float seconds, Wave wave = Wave::Sine,
                                float endHz = 0, float volume = 0.5f) {
    Tone t;
    t.wave = wave;
    t.frequency = hz;
    t.endFrequency = endHz;
    t.duration = seconds;
    t.volume = volume;
    t.envelope = {0.004f, 0.03f, 0.6f, seconds * 0.4f};
    return Synth().Add(t).Normalize(0.8f).Build(name);
}

// Plays the notes one after another at equal length and pads the clip by 0.2 s, so the last note
// has room to fade. Six notes of 0.14 s, as in "level_win", give 0.84 + 0.2 = 1.04 s.
std::shared_ptr<AudioClip> Jingle(const std::string& name, std::vector<int> notes, float noteSeconds,
                                  Wave wave = Wave::Square) {
    Tone t;
    t.wave = wave;
    t.volume = 0.4f;
    t.duty = 0.25f;
    t.envelope = {0.005f, 0.05f, 0.7f, 0.06f};
    return Synth().Melody(notes, noteSeconds, t).PadTo(notes.size() * noteSeconds + 0.2f).Normalize(0.8f).Build(name);
}

// Set only while a bank is being synthesised for the cache; it points at a local vector of
// BuildSoundBank. Null means the clips are registered without being collected.
std::vector<std::shared_ptr<AudioClip>>* g_made = nullptr;
void Put(std::shared_ptr<AudioClip> c) {
    // Copies the pointer before the move below, so the list and the registry share one clip.
    if (g_made) g_made->push_back(c);
    AudioClips::Register(std::move(c));
}
bool g_built = false;
std::filesystem::path g_cacheFolder;

void SynthesiseBank();
}  // namespace

// Only stores the path. Once the bank has been built, a new folder has no effect in this process.
void SetSoundBankCacheFolder(std::filesystem::path folder) { g_cacheFolder = std::move(folder); }

void BuildSoundBank() {
    if (g_built) return;
    // Set before the work starts, so the bank is attempted once per process whichever path is
    // taken below.
    g_built = true;
    if (g_cacheFolder.empty()) {
        SynthesiseBank();
        return;
    }
    const std::filesystem::path file = g_cacheFolder / "sound-bank.bin";
    auto cached = ReadSoundBankFile(file, SoundBankKey());
    // A missing, stale or damaged file comes back as an empty list, so this one test covers them
    // all. The reader returns the whole bank or nothing, so a partly read bank is never
    // registered.
    if (!cached.empty()) {
        for (auto& c : cached) AudioClips::Register(std::move(c));
        return;
    }
    std::vector<std::shared_ptr<AudioClip>> made;
    g_made = &made;
    SynthesiseBank();
    // Cleared before `made` goes out of scope, or a later Put would write through a dangling
    // pointer.
    g_made = nullptr;
    // The result can be ignored: the clips are registered already, and a failed write only means
    // synthesising again at the next start.
    WriteSoundBankFile(file, SoundBankKey(), made);
}

namespace {
// The recipes of the bank, each passed through Put. The names are the keys that Sound looks up, so
// renaming a clip here means changing its users too, such as AssignSoundManagerClips below.
void SynthesiseBank() {
    // Music beds: a few bars of chords that loop without a seam.
    Put(ChordLoop("music_menu", {{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62}}, 1.2f, Wave::Triangle, 0.35f));
    Put(ChordLoop("music_gameplay", {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}}, 0.9f, Wave::Saw, 0.25f));
    Put(ChordLoop("music_radio_a", {{62, 66, 69}, {59, 62, 66}, {55, 59, 62}, {57, 61, 64}}, 1.0f, Wave::Triangle, 0.3f));
    Put(ChordLoop("music_radio_b", {{64, 67, 71}, {60, 64, 67}, {62, 65, 69}, {59, 62, 67}}, 0.8f, Wave::Square, 0.2f));
    Put(NoiseBurst("radio_tuning", 0.9f, 11, 0.9f, 0.3f, 0.4f));
    // Interface.
    Put(Blip("ui_button", 880, 0.06f, Wave::Square));
    Put(Blip("ui_tap", 1320, 0.04f));
    Put(Blip("ui_scroll", 660, 0.05f, Wave::Triangle));
    Put(Blip("ui_type", 1800, 0.02f, Wave::Square, 0, 0.3f));
    Put(Blip("ui_timer", 1000, 0.12f, Wave::Square));
    Put(Blip("ui_warning", 220, 0.35f, Wave::Saw, 160));
    Put(Blip("ui_woosh_fallback", 400, 0.3f, Wave::Sine, 1200));
    Put(NoiseBurst("ui_woosh_0", 0.35f, 21, 0.2f, 0.9f, 0.5f));
    Put(NoiseBurst("ui_woosh_1", 0.45f, 22, 0.3f, 1.0f, 0.5f));
    // Rewards and outcomes.
    Put(Jingle("coin_pickup", {88, 93}, 0.07f));
    Put(Jingle("star", {84, 88, 91, 96}, 0.06f, Wave::Triangle));
    Put(Jingle("checkpoint", {76, 81}, 0.1f));
    Put(Jingle("parking", {72, 76, 79}, 0.1f));
    Put(Jingle("purchase", {79, 84, 88}, 0.08f));
    Put(Jingle("level_win", {72, 76, 79, 84, 79, 84}, 0.14f));
    Put(Jingle("win_short", {67, 72, 76, 79}, 0.12f));
    Put(Jingle("win_0", {72, 74, 76, 79}, 0.12f));
    Put(Jingle("win_1", {67, 71, 74, 79}, 0.12f));
    Put(Jingle("fail_0", {67, 63, 60}, 0.2f, Wave::Saw));
    Put(Jingle("fail_1", {64, 61, 57}, 0.22f, Wave::Saw));
    // Vehicles and world.
    Put(EngineHumLoop("engine_loop", 55.0f, 1.0f, 3));
    Put(Blip("engine_start", 40, 1.2f, Wave::Saw, 110, 0.6f));
    Put(Blip("gear_switch", 300, 0.08f, Wave::Square, 180));
    Put(Blip("horn_0", 420, 0.5f, Wave::Square));
    Put(Blip("horn_1", 350, 0.45f, Wave::Square));
    Put(Blip("horn_2", 480, 0.4f, Wave::Saw));
    Put(NoiseBurst("thunder", 2.5f, 31, 0.25f, 0.05f, 0.8f));
    Put(NoiseBurst("blast", 1.2f, 41, 0.6f, 0.1f, 0.9f));
    Put(NoiseBurst("crash", 0.6f, 51, 0.8f, 0.2f, 0.8f));
    Put(NoiseBurst("footstep", 0.08f, 61, 0.4f, -1, 0.4f));
    Put(NoiseBurst("door_open", 0.3f, 71, 0.5f, 0.8f, 0.5f));
    Put(NoiseBurst("door_close", 0.2f, 72, 0.7f, 0.2f, 0.6f));
    Put(Blip("flash", 2000, 0.15f, Wave::Sine, 600));
    // NPC drivers' voices: a gruff curse each, and the scream of one dragged from the seat.
    Put(Blip("voice_curse_0", 190, 0.45f, Wave::Saw, 120, 0.6f));
    Put(Blip("voice_curse_1", 240, 0.4f, Wave::Square, 150, 0.5f));
    // The one curse that rises in pitch, from 150 to 210; the other three fall.
    Put(Blip("voice_curse_2", 150, 0.55f, Wave::Saw, 210, 0.6f));
    Put(Blip("voice_curse_3", 210, 0.35f, Wave::Triangle, 110, 0.6f));
    Put(Blip("voice_scream", 620, 0.8f, Wave::Saw, 950, 0.5f));
}
}  // namespace

// Builds first, so callers need not arrange any order. The lookup covers the whole registry, not
// just this bank: a clip registered elsewhere, such as the traffic's "siren_wail", is found too
// once it exists.
std::shared_ptr<AudioClip> Sound(const std::string& name) {
    BuildSoundBank();
    return AudioClips::Find(name);
}

// The first Sound call here builds the bank if nothing has yet. List fields are replaced, not
// extended, so calling this again does not double them. A mistyped name leaves its field empty
// without any message.
void AssignSoundManagerClips(::SoundManager& sm) {
    sm.bgAudioClips = {Sound("music_radio_a"), Sound("music_radio_b")};
    sm.hornAudioClips = {Sound("horn_0"), Sound("horn_1"), Sound("horn_2")};
    sm.winAudioClips = {Sound("win_0"), Sound("win_1")};
    sm.failedAudioClips = {Sound("fail_0"), Sound("fail_1")};
    sm.wooshAudioClips = {Sound("ui_woosh_0"), Sound("ui_woosh_1")};
    sm.radioTuningAudioClips = {Sound("radio_tuning")};
    sm.menuAudioClip = Sound("music_menu");
    sm.gamePlayAudioClip = Sound("music_gameplay");
    sm.onButtonAudioClip = Sound("ui_button");
    sm.onTapAudioClip = Sound("ui_tap");
    sm.timerAudioClip = Sound("ui_timer");
    sm.parkingAudioClip = Sound("parking");
    sm.levelWinAudioClip = Sound("level_win");
    sm.coinPickupAudioClip = Sound("coin_pickup");
    sm.scrollRectAudioClip = Sound("ui_scroll");
    sm.purchaseAudioClip = Sound("purchase");
    // Shares the interface warning, as the bank has no clip of its own for a failed purchase.
    sm.purchaseFaliedClip = Sound("ui_warning");
    sm.engineStartClip = Sound("engine_start");
    sm.thunderClapAudioClip = Sound("thunder");
    sm.checkpointAudioClip = Sound("checkpoint");
    sm.starSoundAudioClip = Sound("star");
    sm.engineAudioClip = Sound("engine_loop");
    sm.flashAudioClip = Sound("flash");
    sm.gearSwitchAudioClip = Sound("gear_switch");
    sm.typingAudioClip = Sound("ui_type");
    sm.winAudioClip = Sound("win_short");
    sm.blastAudioClip = Sound("blast");
}

}  // namespace content
