/*
 * Runs a navigation bake on its own thread and hands the result to the navigation system once. The
 * constructor moves settings and input into a heap-held State that the worker then uses; progress
 * and done are atomics that can be polled meanwhile. Install acts only after done() is true, joins
 * the worker and passes the mesh on.
 */
#include "engine/nav/NavMeshBakeJob.h"

#include <atomic>
#include <thread>

#include "engine/core/Log.h"
#include "engine/nav/internal/NavMeshBake.h"
#include "engine/nav/internal/NavMeshSystem.h"

namespace engine {

struct NavMeshBakeJob::State {
    NavMeshBuildSettings settings;
    NavMeshBuildInput input;
    nav_internal::BakedNavMesh baked;
    std::atomic<float> progress{0};
    std::atomic<bool> done{false};
    bool installed = false;
    std::thread worker;
};

NavMeshBakeJob::NavMeshBakeJob(NavMeshBuildSettings settings, NavMeshBuildInput input)
    : state_(std::make_unique<State>()) {
    State* s = state_.get();
    s->settings = std::move(settings);
    s->input = std::move(input);
    // The raw pointer stays valid because the State sits on the heap and the destructor joins the
    // worker before freeing it.
    s->settings.progress = [s](float share) { s->progress.store(share, std::memory_order_relaxed); };
    s->worker = std::thread([s] {
        s->baked = nav_internal::Bake(s->settings, s->input);
        s->input = {};  // the geometry is not needed once baked
        // Pairs with the acquire load in done(): whoever sees true also sees the finished baked
        // mesh.
        s->done.store(true, std::memory_order_release);
    });
}

NavMeshBakeJob::~NavMeshBakeJob() {
    if (state_->worker.joinable()) state_->worker.join();
}

float NavMeshBakeJob::progress() const {
    return state_->progress.load(std::memory_order_relaxed);
}

bool NavMeshBakeJob::done() const {
    return state_->done.load(std::memory_order_acquire);
}

bool NavMeshBakeJob::Install() {
    if (!done() || state_->installed) return false;
    if (state_->worker.joinable()) state_->worker.join();
    state_->installed = true;
    if (!state_->baked.mesh) {
        Log::Error("NavMesh: bake failed; there is no new navigation mesh");
        return false;
    }
    NavMeshSystem* system = NavMeshSystem::Current();
    if (!system) return false;
    NavMeshBuildSettings settings = state_->settings;
    // The callback points into this job's State, so a copy kept past the job would dangle.
    settings.progress = nullptr;
    return system->Install(std::move(state_->baked), settings, "baked");
}

}  // namespace engine
