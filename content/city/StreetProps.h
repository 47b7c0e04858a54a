#pragma once
// Street furniture for the city's pavements: signs, bollards, fences and bins that a car knocks
// over (they stand back up once the player has moved on), and hydrants and benches that stay
// put. Each is a template "Prop_<name>".
#include <string>
#include <vector>

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace content {

// The names after "Prop_", in the order the templates are registered.
const std::vector<std::string>& StreetPropNames();
// Registers every "Prop_<name>" template (once per process is enough; repeats are harmless).
void RegisterStreetPropTemplates();
// Builds one prop by name ("Sign", "Bollard", ...); empty for an unknown name.
engine::SceneObject* BuildStreetProp(const std::string& name, engine::Transform* parent = nullptr);

// The street grid the props line: roads along x and z every blockPitch metres, centred on the
// origin, each with a footpath on both sides; nothing is placed in the central plaza.
struct StreetGridLayout {
    int blocksPerSide = 7;
    float blockPitch = 84;
    float roadWidth = 14;
    float footpathWidth = 3;
    float plazaHalf = 30;
};
// Places props along the kerb side of every footpath, away from junctions, from a fixed seed:
// the same layout and seed always give the same street. Returns the group object holding them.
engine::SceneObject* PlaceStreetProps(engine::Transform* city, const StreetGridLayout& grid, unsigned long long seed);

}  // namespace content
