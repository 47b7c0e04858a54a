/*
 * Keeps a catalogue from label to template and hands templates out after a delay counted in
 * frames. LoadAssetAsync starts a global routine that waits, looks the label up and calls the
 * completion; each success raises the entry's count, which Release lowers again.
 */
#include "engine/core/Addressables.h"

#include <map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"

namespace engine {
namespace {
struct Entry {
    Template t;
    int loadFrames = 2;
    int outstanding = 0;
};
// The transparent comparison lets a string_view be looked up without building a string.
std::map<std::string, Entry, std::less<>>& Catalogue() {
    static std::map<std::string, Entry, std::less<>> c;
    return c;
}

// The label is taken by value because the routine outlives the call that started it.
Routine LoadAfterFrames(std::string label, int frames, Addressables::Completion done) {
    for (int i = 0; i < frames; ++i) co_await NextFrame();
    // Looked up only after the wait, so a label unregistered meanwhile reports failure.
    auto it = Catalogue().find(label);
    if (it == Catalogue().end()) {
        if (done) done(false, Template{});
        co_return;
    }
    ++it->second.outstanding;
    // Copied because the completion may unregister the label and erase the entry.
    Template t = it->second.t;
    if (done) done(true, t);
}
}  // namespace

void Addressables::Register(std::string label, Template t, int loadFrames) {
    // Registering a label again replaces its entry and restarts the count at 0. At least one frame
    // keeps completions out of the LoadAssetAsync call.
    Catalogue()[std::move(label)] = Entry{std::move(t), loadFrames < 1 ? 1 : loadFrames, 0};
}
void Addressables::Unregister(std::string_view label) {
    auto it = Catalogue().find(label);
    if (it != Catalogue().end()) Catalogue().erase(it);
}
bool Addressables::Exists(std::string_view label) { return Catalogue().count(label) != 0; }

void Addressables::LoadAssetAsync(const std::string& label, Completion done) {
    auto it = Catalogue().find(label);
    int frames = it == Catalogue().end() ? 1 : it->second.loadFrames;
    StartGlobalRoutine(LoadAfterFrames(label, frames, std::move(done)));
}

void Addressables::Release(const Template& t) {
    for (auto& [label, e] : Catalogue())
        if (e.t == t) {
            if (e.outstanding > 0) --e.outstanding;
            return;
        }
}

int Addressables::OutstandingLoads(std::string_view label) {
    auto it = Catalogue().find(label);
    return it == Catalogue().end() ? 0 : it->second.outstanding;
}

void Addressables::ClearForTests() { Catalogue().clear(); }

}  // namespace engine
