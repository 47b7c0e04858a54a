#pragma once
// The city's navigation mesh at load. The build bakes it offline (tools/navbake) into a file the
// game finds beside its executable; at city load the file is read (a few milliseconds) and checked
// against the city: its header carries a digest of the city's navigation geometry and the bake
// settings. Only when the file is missing, damaged or made from another city is the mesh baked
// here, on a worker thread, with its progress on the city-loading panel; the fresh bake is then
// written back so the next start loads it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"

namespace engine {
class NavMeshBakeJob;
}

namespace content {

class CityNavigation final : public engine::Component {
public:
    // Editor data: the baked file to read (and to write a fresh bake to); empty means the first
    // of BakedFileCandidates() that exists, or the first candidate when none does.
    std::string bakedFile;

    // The bake settings of the city's mesh (people: the engine's defaults).
    static engine::NavMeshBuildSettings BakeSettings();
    // Every enabled navigation source under `city`, in world space.
    static engine::NavMeshBuildInput CollectSources(engine::SceneObject* city);
    // What a baked file of this city must say it was made from.
    static uint64_t Digest(const engine::NavMeshBuildInput& sources);
    // Where the game looks: beside the executable, then ../share/citydrive beside it, then the
    // build tree that made this binary (so tests and runs from the build folder find it).
    static std::vector<std::string> BakedFileCandidates();
    static constexpr const char* kFileName = "city.navmesh";

    // How the mesh came to be at start: Loaded, or why it had to be baked.
    engine::NavMeshFileStatus fileStatus() const { return fileStatus_; }
    bool baking() const { return job_ != nullptr; }
    float progress() const;
    const std::string& filePath() const { return path_; }

    CityNavigation();
    ~CityNavigation() override;
    void OnStart() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine WaitForBake();
    void FinishBake();
    std::string ChoosePath() const;

    std::unique_ptr<engine::NavMeshBakeJob> job_;
    std::string path_;
    uint64_t digest_ = 0;
    engine::NavMeshFileStatus fileStatus_ = engine::NavMeshFileStatus::Missing;
    bool started_ = false;
};

}  // namespace content
