/*
 * Steps through levelCutScenes, using cutSceneCount as the index of the current entry.
 * PlayCutScene hides every cut scene object and passes the current one to EnableCutScene, which
 * selects the part, announces the start and runs the director. PlayNextCutscenePart moves on
 * inside the same entry, while DisableCutScene announces the end and advances the index, so the
 * next PlayCutScene takes the following entry. None of these methods watches for a timeline's end;
 * a signal, hook or other caller has to ask for the next part or the stop.
 */
#include "game/gameplay/TimelineCutsceneManager.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/MethodRegistry.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Text.h"

namespace Tovrin::Timeline {

// With three entries, indexes 0 to 2 give an entry, and -1 or 3 give null. The pointer leads into
// the vector, so it must not be kept while the list may change size.
CutSceneSetup* TimelineCutsceneManager::Current() {
    if (cutSceneCount < 0 || cutSceneCount >= static_cast<int>(levelCutScenes.size())) return nullptr;
    return &levelCutScenes[static_cast<size_t>(cutSceneCount)];
}

void TimelineCutsceneManager::OnStart() {
    if (playLevelStartCS) PlayCutScene();
}

void TimelineCutsceneManager::PlayCutScene() {
    // All entries are hidden, not just the previous one, because SetCutSceneCount can jump to any
    // index.
    for (auto& cs : levelCutScenes)
        if (cs.cutsceneObj) cs.cutsceneObj->SetActive(false);
    CutSceneSetup* cur = Current();
    if (cur && cur->director) EnableCutScene(cur->cutsceneObj.get());
}

void TimelineCutsceneManager::EnableCutScene(engine::SceneObject* csObj) {
    CutSceneSetup* cur = Current();
    if (!cur) return;
    if (cutsceneContainer) cutsceneContainer->SetActive(true);
    if (cur->director) {
        const int part = cur->cutScenePart;
        // cutScenePart can be set from outside, so it is checked before indexing. A bad part
        // returns before the start is announced, and listeners never hear of a scene that does not
        // play.
        if (part < 0 || part >= static_cast<int>(cur->cutsceneParts.size())) {
            engine::Log::Error(engine::Format(
                "TimelineCutsceneManager: cut scene {0} has no part {1}; it is not played", cutSceneCount, part));
            return;
        }
        cur->director->playableAsset = cur->cutsceneParts[static_cast<size_t>(part)];
    }
    if (csObj) csObj->SetActive(true);
    // Both hooks run before the director starts, so listeners can prepare the screen ahead of
    // playback.
    OnCutSceneStartAction.Invoke();
    OnCutSceneStartEvent.Invoke();
    if (cur->director) {
        // The asset may just have been swapped, so the graph is rebuilt first, then rewound and
        // played.
        cur->director->RebuildGraph();
        cur->director->SetTime(0);
        cur->director->Play();
    }
}

void TimelineCutsceneManager::PlayNextCutscenePart() {
    CutSceneSetup* cur = Current();
    if (!cur || cur->cutsceneParts.empty()) return;
    const int next = cur->cutScenePart + 1;
    // On the last part the call does nothing: with two parts and cutScenePart 1, next is 2 and the
    // method returns. Ending the scene is left to StopCutScene or DisableCutScene.
    if (next >= static_cast<int>(cur->cutsceneParts.size())) return;
    cur->cutScenePart = next;
    OnCutScenePartAction.Invoke(next);
    OnCutSceneNextPartStartEvent.Invoke();
    if (cur->director) {
        // Each part is its own timeline and plays from its beginning.
        cur->director->playableAsset = cur->cutsceneParts[static_cast<size_t>(next)];
        cur->director->SetTime(0);
        cur->director->Play();
    }
}

void TimelineCutsceneManager::StopCutScene() {
    if (CutSceneSetup* cur = Current()) DisableCutScene(cur->cutsceneObj.get());
}

void TimelineCutsceneManager::DisableCutScene(engine::SceneObject* csObj) {
    CutSceneSetup* cur = Current();
    if (!cur) return;
    if (csObj) csObj->SetActive(false);
    OnCutSceneCompleteAction.Invoke();
    OnCutSceneCompleteEvent.Invoke();
    // A hook may have moved things on; look the entry up again before touching it.
    cur = Current();
    if (!cur) return;
    if (cur->director) cur->director->Stop();
    if (cutsceneContainer) cutsceneContainer->SetActive(false);
    // The part goes back to 0 so that the entry starts from its first part if the index is ever
    // set back to it. The index moves last, since the lines above still work on the finished
    // entry.
    cur->cutScenePart = 0;
    cutSceneCount += 1;
}

void TimelineCutsceneManager::FadeInOut(float time) {
    OnFadeInOutScreenAction.Invoke(time);
}

void TimelineCutsceneManager::CutSceneTimeScale(float scale) {
    CutSceneSetup* cur = Current();
    if (!cur || !cur->director || !cur->director->IsGraphValid()) return;
    cur->director->Play();
    cur->director->SetSpeed(scale);
    // The scale slows or speeds the whole game's clock along with the director, not the timeline
    // alone.
    engine::Time::SetTimeScale(scale);
}

// Signals and hooks find these operations by the given strings, so renaming one breaks the data
// that uses it.
void TimelineCutsceneManager::RegisterMethods() {
    using M = TimelineCutsceneManager;
    engine::RegisterMethod<M>("PlayCutScene", &M::PlayCutScene);
    engine::RegisterMethod<M>("PlayNextCutscenePart", &M::PlayNextCutscenePart);
    engine::RegisterMethod<M>("StopCutScene", &M::StopCutScene);
    engine::RegisterMethod<M, float>("FadeInOut", &M::FadeInOut);
    engine::RegisterMethod<M, float>("CutSceneTimeScale", &M::CutSceneTimeScale);
    // An argument that is not an object reference, or refers to something other than a
    // SceneObject, becomes null. EnableCutScene and DisableCutScene accept null and just skip
    // switching the object.
    auto objectArg = [](const engine::MethodArg& a) -> engine::SceneObject* {
        if (auto* ref = std::get_if<engine::Ref<engine::Object>>(&a))
            return dynamic_cast<engine::SceneObject*>(ref->get());
        return nullptr;
    };
    engine::RegisterMethod(std::type_index(typeid(M)), "EnableCutScene",
                           [objectArg](engine::Component& c, const engine::MethodArg& a) {
                               static_cast<M&>(c).EnableCutScene(objectArg(a));
                           });
    engine::RegisterMethod(std::type_index(typeid(M)), "DisableCutScene",
                           [objectArg](engine::Component& c, const engine::MethodArg& a) {
                               static_cast<M&>(c).DisableCutScene(objectArg(a));
                           });
}

}  // namespace Tovrin::Timeline
