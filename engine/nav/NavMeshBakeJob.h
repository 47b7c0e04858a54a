#pragma once
// A navigation bake that runs beside the game: the bake works on a thread of its own (with its
// tile workers) while frames go on, so a loading panel can show its progress; the finished mesh is
// made the world's mesh on the main thread by Install().
#include <memory>

#include "engine/nav/NavMesh.h"

namespace engine {

class NavMeshBakeJob {
public:
    // Starts at once. The settings' own progress callback is not called (read progress() instead).
    NavMeshBakeJob(NavMeshBuildSettings settings, NavMeshBuildInput input);
    // Waits for the bake to end if it still runs.
    ~NavMeshBakeJob();
    NavMeshBakeJob(const NavMeshBakeJob&) = delete;
    NavMeshBakeJob& operator=(const NavMeshBakeJob&) = delete;

    // Share of tiles baked, 0..1; safe to read from any thread.
    float progress() const;
    bool done() const;
    // Main thread, once done(): makes the baked mesh the world's mesh. False when the bake failed
    // (the log said why) or the job was already installed; the previous mesh then stays.
    bool Install();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace engine
