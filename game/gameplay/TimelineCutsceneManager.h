#pragma once
// Plays a list of cut scenes authored as timelines, one after another; each may be made of several
// parts played one at a time. Start, parts and end are announced to listeners and editor hooks.
// Timeline signals and editor hooks call the public operations.
#include <memory>
#include <vector>

#include "engine/anim/PlayableDirector.h"
#include "engine/anim/Timeline.h"
#include "engine/core/Component.h"
#include "engine/core/Hook.h"

namespace Tovrin::Timeline {

struct CutSceneSetup {
    engine::Ref<engine::SceneObject> cutsceneObj;
    engine::Ref<engine::PlayableDirector> director;
    std::vector<std::shared_ptr<engine::TimelineAsset>> cutsceneParts;
    int cutScenePart = 0;
};

class TimelineCutsceneManager final : public engine::Component {
public:
    // Editor data.
    bool playLevelStartCS = false;
    engine::Ref<engine::SceneObject> cutsceneContainer;
    std::vector<CutSceneSetup> levelCutScenes;
    engine::Hook<> OnCutSceneStartEvent;
    engine::Hook<> OnCutSceneNextPartStartEvent;
    engine::Hook<> OnCutSceneCompleteEvent;

    int cutSceneCount = 0;

    bool PlayLevelStartCS() const { return playLevelStartCS; }
    int CutSceneCount() const { return cutSceneCount; }
    void SetCutSceneCount(int count) { cutSceneCount = count; }

    static inline engine::Hook<> OnCutSceneStartAction;
    static inline engine::Hook<int> OnCutScenePartAction;
    static inline engine::Hook<> OnCutSceneCompleteAction;
    static inline engine::Hook<float> OnFadeInOutScreenAction;

    void PlayCutScene();
    void EnableCutScene(engine::SceneObject* csObj);
    void PlayNextCutscenePart();
    void StopCutScene();
    void DisableCutScene(engine::SceneObject* csObj);
    void FadeInOut(float time);
    void CutSceneTimeScale(float scale);

    void OnStart() override;

    // Makes the operations above callable by timeline signals and hooks.
    static void RegisterMethods();

private:
    // The entry cutSceneCount points at; null once every cut scene has been played.
    CutSceneSetup* Current();
};

}  // namespace Tovrin::Timeline
