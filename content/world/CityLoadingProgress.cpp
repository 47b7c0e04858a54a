/*
 * Writes the bake's share into a text line and a slider and opens the panel for it, with shown_
 * carrying from Show to Hide whether the panel has to be closed again.
 */
#include "content/world/CityLoadingProgress.h"

#include <cmath>

namespace content {

void CityLoadingProgress::Show(float share) {
    if (engine::SceneObject* p = panel.get(); p && !p->activeSelf()) {
        p->SetActive(true);
        shown_ = true;
    }
    const int percent = static_cast<int>(std::floor(std::clamp(share, 0.0f, 1.0f) * 100.0f));
    if (engine::ui::Text* t = status.get()) t->text = "Baking the navigation mesh... " + std::to_string(percent) + "%";
    if (engine::ui::Slider* b = bar.get()) b->SetValueWithoutNotify(share);
}

void CityLoadingProgress::Hide() {
    if (engine::ui::Text* t = status.get()) t->text.clear();
    if (engine::ui::Slider* b = bar.get()) b->SetValueWithoutNotify(0);
    // A panel that was already active when Show ran stays up.
    if (!shown_) return;
    shown_ = false;
    if (engine::SceneObject* p = panel.get()) p->SetActive(false);
}

}  // namespace content
