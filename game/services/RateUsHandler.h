#pragma once
// The menu's rating prompt: a row of star buttons. Tapping star i lights stars 0..i; from the third
// star on a thank-you dialogue shows with a sound (the whole game ducked to half volume while it
// plays), and from the fourth star on the store page opens. Coming back from the store brings the
// dialogue back once more.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"
#include "engine/math/Vector.h"

namespace engine {
class AudioSource;
class SceneObject;
namespace ui {
class Button;
}
}  // namespace engine

namespace Tovrin::Advertisement {

class RateUsHandler final : public engine::Component {
public:
    struct ButtonMagicNumbers {
        int glowChildIndex = 0;
        float thanksDialogeDisableDelay = 5;
        // x: lowest star index that shows the dialogue; y: lowest that also opens the store page.
        engine::Vector2 atStarToShowThanksDialogueAndLink{2, 3};
        float afterFocusDelay = 1;
    };

    // Editor data. The store page address comes from content; nothing is built in.
    std::string link;
    std::vector<engine::Ref<engine::ui::Button>> buttons;
    engine::Ref<engine::SceneObject> rateusThanksObj;
    engine::Ref<engine::AudioSource> thanksAudio;
    ButtonMagicNumbers values;

    std::vector<engine::Ref<engine::SceneObject>> rateusStarGlows;  // made before the first frame
    bool hasOpened = false;

    void RateUsStarButton(int index);
    void OpenURL();
    void DisableGameObectStateAfterDelay(engine::SceneObject* go, float delay);

    void OnStart() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Routine ThanksSound();
    engine::Routine DeactivateAfter(engine::Ref<engine::SceneObject> go, float delay);
    void RestoreListenerVolume();

    bool glowsBuilt_ = false;
    std::optional<float> volumeBeforeThanks_;  // set while the sound has the game ducked
    engine::RoutineHandle thanksSound_;
    struct Listener {
        engine::Ref<engine::ui::Button> button;
        int64_t token = 0;
    };
    std::vector<Listener> listeners_;
};

}  // namespace Tovrin::Advertisement
