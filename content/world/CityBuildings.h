#pragma once
// The buildings of one city block, by district: glass towers and concrete offices downtown,
// brick terraces with corner shops in the middle ring, detached houses with pitched roofs and
// gardens further out. Facades (window rows, doors, roof edges, awnings) go into the block's
// material batches; each building's solid box comes back for its collider and the navigation bake.
#include <vector>

#include "engine/math/Vector.h"

namespace engine {
class RandomGenerator;
}

namespace content::city {

class MaterialBatches;

enum class District { Downtown, Midtown, Suburb };

struct Solid {
    engine::Vector3 center;
    engine::Vector3 size;
};

// `center` is the block's centre on the ground; everything stays within `lotHalf` of it on x and z.
void BuildBlock(District district, engine::Vector3 center, float lotHalf, engine::RandomGenerator& rng,
                MaterialBatches& batches, std::vector<Solid>& solids, std::vector<engine::Vector3>& trees);

// A low-poly tree standing at `foot`: trunk and a two-tier crown; `scale` 1 is about 7 m tall.
void AddTree(MaterialBatches& batches, engine::Vector3 foot, float scale, bool light);

}  // namespace content::city
