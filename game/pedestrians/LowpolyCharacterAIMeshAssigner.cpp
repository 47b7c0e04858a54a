/*
 * Hides all body variants, draws one by weight and shows it, then hands its renderer to the
 * culling component so that visibility is judged on the body really in use. The draw happens once,
 * at start or at an earlier call to Assign.
 */
#include "game/pedestrians/LowpolyCharacterAIMeshAssigner.h"

#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/nav/NavMeshAgent.h"
#include "engine/render/Renderer.h"
#include "game/pedestrians/DestroySceneObject.h"

namespace {
engine::SceneObject* VariantObject(const LowpolyCharacterAIMeshAssigner::Spawn& s) {
    if (s.variant) return s.variant.get();
    return s.skinMeshRenderer ? s.skinMeshRenderer->gameObject() : nullptr;
}
}  // namespace

void LowpolyCharacterAIMeshAssigner::OnStart() {
    Assign();
}

int LowpolyCharacterAIMeshAssigner::Assign() {
    if (assigned_) return chosen_;
    // Set before the draw, so a failed attempt is final too: later calls return -1 without trying
    // again.
    assigned_ = true;
    int total = 0;
    for (Spawn& s : spawns) {
        if (engine::SceneObject* o = VariantObject(s)) o->SetActive(false);
        if (s.ProbabilityRange > 0) total += s.ProbabilityRange;
    }
    // The draw walks the list and subtracts weights until one exceeds the rest. With weights 1, 3,
    // 2 the total is 6; a draw of 4 becomes 3 after the first, 0 after the second, and picks the
    // third.
    int r = total > 0 ? engine::Random::Range(0, total) : 0;
    for (size_t i = 0; i < spawns.size() && total > 0; ++i) {
        Spawn& s = spawns[i];
        // Negative weights count as 0 here just as in the total; otherwise the walk and the sum
        // would disagree.
        const int weight = s.ProbabilityRange > 0 ? s.ProbabilityRange : 0;
        if (weight > r) {
            engine::SceneObject* o = VariantObject(s);
            // A drawn entry without any object ends the search with the warning and -1; no other
            // variant is tried in its place.
            if (!o) break;
            o->SetActive(true);  // a body built on first showing exists from here on
            if (!s.skinMeshRenderer) s.skinMeshRenderer = o->GetComponentInChildren<engine::Renderer>();
            if (!dGO) dGO = GetComponent<DestroySceneObject>();
            if (dGO) dGO->myBody = s.skinMeshRenderer;
            if (s.isChild) {
                transform()->SetLocalScale(engine::Vector3::one * kChildScale);
                if (auto* agent = GetComponentInChildren<engine::NavMeshAgent>(true)) agent->speed = kChildSpeed;
            }
            chosen_ = static_cast<int>(i);
            return chosen_;
        }
        r -= weight;
    }
    engine::Log::Warning("Failed to Enable random Skin Mesh.");
    return -1;
}
