#pragma once
// Reveals the text on its object letter by letter with a typing sound, starting over whenever the
// object is enabled. On the objective panel it closes the panel by itself half a second after the
// last letter, unless a cut scene is running.
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Routine.h"
#include "engine/ui/Graphic.h"

class TypeWriterUI final : public engine::Component {
public:
    engine::Ref<engine::ui::Text> _text;
    std::string writer;
    // Editor data.
    float delayBeforeStart = 0;
    float timeBtwChars = 0.1f;
    std::string leadingChar;
    bool leadingCharBeforeDelay = false;

    void OnEnable() override;

private:
    engine::Routine TypeWriterTMP();
};
