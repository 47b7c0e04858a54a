#pragma once
// The older rating panel: star buttons that swap between a plain and a glowing sprite; four or five
// stars open the store page. No dialogue.
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Routine.h"

namespace engine {
class AudioSource;
class SceneObject;
namespace ui {
class Button;
}
}  // namespace engine

namespace Tovrin::Advertisement {

class RateUs final : public engine::Component {
public:
    // Editor data. The store page address comes from content; nothing is built in.
    std::vector<engine::Ref<engine::ui::Button>> rateUsButtons;
    std::string simpleStar, glowStar;  // sprite names
    engine::Ref<engine::SceneObject> rateusThanksObj;
    engine::Ref<engine::AudioSource> thanksAudio;
    std::string url;
    bool hasOpened = false;

    void RateUsStarButton(int index);
    void DisableGameObectStateAfterDelay(engine::SceneObject* go, float delay);

    void OnStart() override;
    void OnApplicationFocus(bool hasFocus) override;
    void OnDestroy() override;

private:
    engine::Routine ThanksThenHide(engine::Ref<engine::SceneObject> go, float delay);
    struct Listener {
        engine::Ref<engine::ui::Button> button;
        int64_t token = 0;
    };
    std::vector<Listener> listeners_;
};

}  // namespace Tovrin::Advertisement
