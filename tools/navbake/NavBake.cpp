// citydrive_navbake <output file>: builds the city as the game does, bakes its navigation mesh
// with the game's settings and writes it with the city's digest, so the game loads it at city
// load instead of baking. Exit status 0 on success.
#include <iostream>
#include <string>

#include "content/world/CityEnvironment.h"
#include "content/world/CityNavigation.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMesh.h"
#include "engine/nav/NavMeshFile.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: citydrive_navbake <output file>\n";
        return 2;
    }
    const std::string out = argv[1];
    engine::Log::SetStdout(false);
    engine::Random::InitState(1);
    engine::Engine engine;
    engine::SceneObject* city = nullptr;
    {
        engine::BuildScope scope;
        city = content::BuildCityEnvironment();
    }
    const engine::NavMeshBuildInput sources = content::CityNavigation::CollectSources(city);
    const uint64_t digest = content::CityNavigation::Digest(sources);
    engine::NavMeshBuildSettings settings = content::CityNavigation::BakeSettings();
    settings.workerThreads = 3;  // a build step shares the machine with the compilers
    if (!engine::NavMesh::Build(settings, sources)) {
        std::cerr << "citydrive_navbake: the city's navigation mesh could not be baked\n";
        return 1;
    }
    if (!engine::NavMeshFile::Save(out, digest)) {
        std::cerr << "citydrive_navbake: could not write " << out << "\n";
        return 1;
    }
    std::cout << "citydrive_navbake: " << sources.boxes.size() << " boxes baked into " << out << "\n";
    return 0;
}
