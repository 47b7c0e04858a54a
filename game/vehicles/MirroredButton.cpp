/*
 * Copies the source button's active state to the mirror each update and forwards the mirror's
 * clicks to the source.
 */
#include "game/vehicles/MirroredButton.h"

#include "engine/core/SceneObject.h"
#include "engine/ui/Selectable.h"

void MirroredButton::OnStart() {
    if (!mirror) return;
    engine::Ref<MirroredButton> self(this);
    click_ = mirror->onClick.Subscribe([self] {
        if (!self || !self->source) return;
        // Checked again at click time, because the source may have been hidden since the last
        // OnUpdate.
        if (self->source->gameObject()->activeSelf()) self->source->onClick.Invoke();
    });
}

void MirroredButton::OnUpdate() {
    if (!mirror) return;
    const bool offered = source && source->gameObject()->activeSelf();
    if (mirror->gameObject()->activeSelf() != offered) mirror->gameObject()->SetActive(offered);
}
