#include "game/gameplay/TypeWriterUI.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "game/flow/SoundManager.h"
#include "game/gameplay/GameManager.h"

namespace {
constexpr float kCloseDelay = 0.5f;

// Length of the UTF-8 sequence starting with this byte, so a letter is never cut in half.
size_t SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1;  // a stray continuation byte is passed on as it is
}

void RemoveTrailing(std::string& text, const std::string& suffix) {
    if (suffix.empty() || text.size() < suffix.size()) return;
    if (text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0) text.erase(text.size() - suffix.size());
}
}  // namespace

void TypeWriterUI::OnEnable() {
    _text = GetComponent<engine::ui::Text>();
    if (!_text) return;
    writer = _text->text;
    _text->text.clear();
    StartRoutine(TypeWriterTMP());
}

engine::Routine TypeWriterUI::TypeWriterTMP() {
    if (_text) _text->text = leadingCharBeforeDelay ? leadingChar : "";
    if (delayBeforeStart > 0) co_await engine::Seconds(delayBeforeStart);

    const std::string full = writer;
    for (size_t i = 0; i < full.size();) {
        const size_t n = std::min(SequenceLength(static_cast<unsigned char>(full[i])), full.size() - i);
        if (!_text) co_return;
        if (!_text->text.empty()) {
            RemoveTrailing(_text->text, leadingChar);
            if (SoundManager* s = SoundManager::Instance()) s->PlayTypeSound();
        }
        _text->text.append(full, i, n);
        _text->text += leadingChar;
        i += n;
        co_await engine::Seconds(timeBtwChars);
    }
    if (!_text) co_return;
    RemoveTrailing(_text->text, leadingChar);

    // Only a gameplay scene has a controller to close the panel; none is made for this.
    GameManager* gm = GameManager::ExistingInstance();
    if (!gm || gm->state == GameplayScreens::CutScene) co_return;
    co_await engine::Seconds(kCloseDelay);
    if (GameManager* still = GameManager::ExistingInstance()) still->OnObjectiveOKButton();
}
