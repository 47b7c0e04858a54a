#include "game/vehicles/ActiveGetToDriveable.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"

void ActiveGetToDriveable::OnCreate() {
    if (getTo.empty()) return;
    for (auto& g : getTo)
        if (g.model) g.model->SetActive(false);
    int index = activeIndex;
    if (index < 0 || index >= static_cast<int>(getTo.size())) {
        // A character id the clone has no look for still gets a clone: the first look.
        engine::Log::Warning(name() + ": no look for character " + std::to_string(index) + ", showing look 0");
        index = 0;
    }
    auto& chosen = getTo[index];
    if (chosen.model) {
        scale = chosen.model->transform()->localScale();
        chosen.model->transform()->SetLocalScale({1, 1, 1});
        transform()->SetLocalScale(scale);
    }
    chosen.SetActiveDriveable(animator.get());
}
