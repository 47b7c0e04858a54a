/*
 * Gives the city its navigation mesh at start, from a baked file if one fits and from a background
 * bake otherwise. OnStart picks the path, gathers the geometry and tries the file; on failure it
 * creates job_, and WaitForBake polls that once a frame until FinishBake installs and saves the
 * result. A non-null job_ is what marks a bake as under way, and path_ and digest_ are kept from
 * OnStart so that the save matches the load.
 */
#include "content/world/CityNavigation.h"

#include <filesystem>

#include "content/world/CityLoadingProgress.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMeshBakeJob.h"
#include "engine/nav/NavMeshSource.h"

namespace content {
using engine::Log;
using engine::NavMeshFileStatus;

namespace {
// Asks Linux for the running binary's real location, so the result does not depend on the working
// directory. An empty string means the link could not be read.
std::string ExecutableFolder() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

CityLoadingProgress* Panel() {
    return engine::FindObjectOfType<CityLoadingProgress>();
}
}  // namespace

engine::NavMeshBuildSettings CityNavigation::BakeSettings() {
    return {};
}

engine::NavMeshBuildInput CityNavigation::CollectSources(engine::SceneObject* city) {
    engine::NavMeshBuildInput input;
    if (!city) return input;
    for (engine::NavMeshSource* s : city->GetComponentsInChildren<engine::NavMeshSource>())
        if (s->enabled()) s->AppendTo(input);
    return input;
}

// The settings are part of the digest, so changing BakeSettings makes older files a mismatch even
// when the geometry is the same.
uint64_t CityNavigation::Digest(const engine::NavMeshBuildInput& sources) {
    return engine::NavMeshBakeDigest(BakeSettings(), sources);
}

std::vector<std::string> CityNavigation::BakedFileCandidates() {
    std::vector<std::string> out;
    const std::string exe = ExecutableFolder();
    if (!exe.empty()) {
        out.push_back((std::filesystem::path(exe) / kFileName).string());
        // Normalising only edits the text of the path: /opt/bin/../share becomes /opt/share
        // without touching the disk.
        out.push_back(
            (std::filesystem::path(exe) / ".." / "share" / "citydrive" / kFileName).lexically_normal().string());
    }
#ifdef CITYDRIVE_BUILD_NAVMESH
    out.push_back(CITYDRIVE_BUILD_NAVMESH);
#endif
    return out;
}

// A path set in bakedFile wins even if nothing is there yet, since a fresh bake will be saved to
// it. The same holds for the first candidate when none exists.
std::string CityNavigation::ChoosePath() const {
    if (!bakedFile.empty()) return bakedFile;
    const std::vector<std::string> candidates = BakedFileCandidates();
    for (const std::string& c : candidates) {
        std::error_code ec;
        // With the error code passed in, a path that cannot be examined counts as absent instead
        // of throwing.
        if (std::filesystem::exists(c, ec)) return c;
    }
    return candidates.empty() ? std::string(kFileName) : candidates.front();
}

// Constructor and destructor are defined here because the header only forward-declares
// NavMeshBakeJob, and unique_ptr needs the full type to delete it.
CityNavigation::CityNavigation() = default;
CityNavigation::~CityNavigation() = default;

// Reads 1 whenever no job exists, which includes the time before OnStart.
float CityNavigation::progress() const {
    return job_ ? job_->progress() : 1.0f;
}

void CityNavigation::OnStart() {
    started_ = true;
    path_ = ChoosePath();
    engine::NavMeshBuildInput sources = CollectSources(gameObject());
    // Must come before the sources are moved into the job below.
    digest_ = Digest(sources);
    std::string problem;
    fileStatus_ = engine::NavMeshFile::Load(path_, digest_, &problem);
    switch (fileStatus_) {
        case NavMeshFileStatus::Loaded:
            Log::Info("CityNavigation: navigation mesh loaded from " + path_);
            return;
        case NavMeshFileStatus::Missing:
            Log::Info("CityNavigation: no baked navigation mesh at " + path_ + "; baking it now");
            break;
        case NavMeshFileStatus::Damaged:
            Log::Warning("CityNavigation: the baked navigation mesh " + path_ + " is damaged (" + problem +
                         "); baking it again");
            break;
        case NavMeshFileStatus::Mismatch:
            Log::Warning("CityNavigation: the baked navigation mesh " + path_ +
                         " was made from another city or other settings; baking it again");
            break;
    }
    job_ = std::make_unique<engine::NavMeshBakeJob>(BakeSettings(), std::move(sources));
    if (CityLoadingProgress* p = Panel()) p->Show(0);
    StartRoutine(WaitForBake());
}

void CityNavigation::OnEnable() {
    // A routine ends with its object's deactivation; a bake still running gets a new watcher.
    if (started_ && job_) StartRoutine(WaitForBake());
}

engine::Routine CityNavigation::WaitForBake() {
    // job_ is tested again after each wait because OnDestroy may have reset it in between.
    while (job_ && !job_->done()) {
        if (CityLoadingProgress* p = Panel()) p->Show(job_->progress());
        co_await engine::NextFrame();
    }
    FinishBake();
}

void CityNavigation::FinishBake() {
    if (!job_) return;
    // The result has to be installed before the job that holds it is released.
    const bool ok = job_->Install();
    job_.reset();
    if (CityLoadingProgress* p = Panel()) p->Hide();
    if (!ok) {
        Log::Error("CityNavigation: the city has no navigation mesh");
        return;
    }
    // Reached only after a successful install, so a failed bake never overwrites the file.
    if (engine::NavMeshFile::Save(path_, digest_))
        Log::Info("CityNavigation: navigation mesh baked and saved to " + path_);
    else
        Log::Warning("CityNavigation: navigation mesh baked; it could not be saved, so the next start bakes again");
}

void CityNavigation::OnDestroy() {
    // The bake's thread works on its own copy of the geometry; waiting for it is all that is left.
    job_.reset();
    if (CityLoadingProgress* p = Panel()) p->Hide();
}

}  // namespace content
