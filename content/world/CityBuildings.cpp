#include "content/world/CityBuildings.h"

#include <algorithm>
#include <cmath>

#include "content/world/CityGeometry.h"
#include "content/world/CityMaterials.h"
#include "engine/core/Random.h"

namespace content::city {
using engine::Vector3;

namespace {

constexpr float kPaneOut = 0.04f;  // panes and doors stand just proud of the wall

// The four walls of a box footprint: outward normal, the wall's running direction, its width and
// the distance from the centre to the wall.
struct Wall {
    Vector3 normal, along;
    float width, offset;
};
std::vector<Wall> WallsOf(Vector3 size) {
    // Cross(along, up) is the outward normal, so panes laid out along the wall face the street.
    return {{Vector3::right, Vector3::back, size.z, size.x * 0.5f},
            {Vector3::left, Vector3::forward, size.z, size.x * 0.5f},
            {Vector3::forward, Vector3::right, size.x, size.z * 0.5f},
            {Vector3::back, Vector3::left, size.x, size.z * 0.5f}};
}

// Rows of window panes between heights y0 and y1 (above the footprint's centre) on every wall, or
// with `facing` set only on the two walls facing along it (a terrace house's neighbours hide the rest).
void WindowRows(GeometryBatch& panes, Vector3 foot, Vector3 size, float y0, float y1, float floorHeight, float bay,
                float paneWidth, float paneHeight, Vector3 facing = Vector3::zero) {
    for (const Wall& w : WallsOf(size)) {
        if (facing.SqrMagnitude() > 0 && std::fabs(Vector3::Dot(w.normal, facing)) < 0.5f) continue;
        const int bays = std::max(1, static_cast<int>(w.width / bay));
        const float step = w.width / static_cast<float>(bays);
        for (float y = y0; y + paneHeight <= y1 + 0.01f; y += floorHeight)
            for (int b = 0; b < bays; ++b) {
                const float s = -w.width * 0.5f + step * (static_cast<float>(b) + 0.5f);
                const Vector3 c =
                    foot + w.normal * (w.offset + kPaneOut) + w.along * s + Vector3{0, y + paneHeight * 0.5f, 0};
                panes.Quad(c, w.along, Vector3::up, paneWidth * 0.5f, paneHeight * 0.5f);
            }
    }
}

// Continuous glass bands, one per floor, wrapping the whole body (towers).
void GlassBands(GeometryBatch& panes, Vector3 foot, Vector3 size, float y0, float y1, float floorHeight,
                float bandHeight) {
    for (const Wall& w : WallsOf(size))
        for (float y = y0; y + bandHeight <= y1 + 0.01f; y += floorHeight) {
            const Vector3 c = foot + w.normal * (w.offset + kPaneOut) + Vector3{0, y + bandHeight * 0.5f, 0};
            panes.Quad(c, w.along, Vector3::up, w.width * 0.5f - 0.3f, bandHeight * 0.5f);
        }
}

// A parapet: a thin lip of trim round the roof edge.
void RoofEdge(GeometryBatch& trim, Vector3 foot, Vector3 size, float lip) {
    const float top = foot.y + size.y;
    trim.StandingBox({foot.x, top, foot.z - size.z * 0.5f}, {size.x + 0.3f, lip, 0.35f});
    trim.StandingBox({foot.x, top, foot.z + size.z * 0.5f}, {size.x + 0.3f, lip, 0.35f});
    trim.StandingBox({foot.x - size.x * 0.5f, top, foot.z}, {0.35f, lip, size.z});
    trim.StandingBox({foot.x + size.x * 0.5f, top, foot.z}, {0.35f, lip, size.z});
}

// The wall facing `towards` (a unit axis direction).
Wall FacingWall(Vector3 size, Vector3 towards) {
    for (const Wall& w : WallsOf(size))
        if (Vector3::Dot(w.normal, towards) > 0.5f) return w;
    return WallsOf(size)[0];
}

void Door(GeometryBatch& doors, Vector3 foot, Vector3 size, Vector3 towards, float along, float width, float height) {
    const Wall w = FacingWall(size, towards);
    const Vector3 c = foot + w.normal * (w.offset + kPaneOut) + w.along * along + Vector3{0, height * 0.5f, 0};
    doors.Quad(c, w.along, Vector3::up, width * 0.5f, height * 0.5f);
}

// The street side of a point in the block: the axis direction to the nearest block edge.
Vector3 StreetSide(Vector3 local) {
    if (std::fabs(local.x) > std::fabs(local.z)) return local.x > 0 ? Vector3::right : Vector3::left;
    return local.z > 0 ? Vector3::forward : Vector3::back;
}

void GlassTower(MaterialBatches& mb, engine::RandomGenerator& rng, Vector3 foot, float w, float d,
                std::vector<Solid>& solids) {
    const CityMaterials& m = Materials();
    const float floors = static_cast<float>(rng.Range(10, 24));
    const float floorHeight = 3.4f;
    const float h = floors * floorHeight + 1.0f;
    const Vector3 size{w, h, d};
    mb.For(m.towerFrame).StandingBox(foot + Vector3{0, h * 0.5f, 0}, size);
    GlassBands(mb.For(m.window), foot, size, 1.0f, h - 0.6f, floorHeight, 2.4f);
    RoofEdge(mb.For(m.trim), foot, size, 0.8f);
    // A set-back crown and plant room on top.
    const Vector3 crown{w * 0.6f, 3.0f, d * 0.6f};
    mb.For(m.roofFlat).StandingBox(foot + Vector3{0, h + crown.y * 0.5f, 0}, crown);
    solids.push_back({foot + Vector3{0, h * 0.5f, 0}, size});
}

void Office(MaterialBatches& mb, engine::RandomGenerator& rng, Vector3 foot, float w, float d, Vector3 street,
            std::vector<Solid>& solids) {
    const CityMaterials& m = Materials();
    const float floorHeight = 3.5f;
    const float h = static_cast<float>(rng.Range(4, 11)) * floorHeight + 0.5f;
    const Vector3 size{w, h, d};
    const MaterialPtr& wall = rng.Value() < 0.5f ? m.concrete : m.concreteWarm;
    mb.For(wall).StandingBox(foot + Vector3{0, h * 0.5f, 0}, size);
    WindowRows(mb.For(m.window), foot, size, 4.2f, h - 0.8f, floorHeight, 3.2f, 2.2f, 1.7f);
    // A glazed ground floor with the entrance in the middle of the street side.
    GlassBands(mb.For(m.window), foot, size, 0.6f, 3.4f, floorHeight, 2.6f);
    Door(mb.For(m.door), foot, size, street, 0, 2.4f, 2.6f);
    RoofEdge(mb.For(m.trim), foot, size, 0.6f);
    mb.For(m.roofFlat).StandingBox(foot + Vector3{w * 0.15f, h + 1.2f, -d * 0.1f}, {w * 0.3f, 2.4f, d * 0.25f});
    solids.push_back({foot + Vector3{0, h * 0.5f, 0}, size});
}

// A terrace of narrow brick houses along one block edge: `along` is the street direction, `out`
// points at the street. Every house has its own height, windows, door and cornice.
void Terrace(MaterialBatches& mb, engine::RandomGenerator& rng, Vector3 start, Vector3 along, Vector3 out, float length,
             float depth, std::vector<Solid>& solids) {
    const CityMaterials& m = Materials();
    float at = 0;
    float tallest = 0;
    while (length - at > 5.0f) {
        float width = std::min(length - at, rng.Range(6.0f, 9.5f));
        if (length - at - width < 5.0f) width = length - at;  // no sliver at the end
        const float floors = static_cast<float>(rng.Range(3, 6));
        const float h = floors * 3.1f + 0.6f;
        tallest = std::max(tallest, h);
        const Vector3 foot = start + along * (at + width * 0.5f) + out * (-depth * 0.5f);
        const bool alongX = std::fabs(along.x) > 0.5f;
        const Vector3 size = alongX ? Vector3{width, h, depth} : Vector3{depth, h, width};
        const float pick = rng.Value();
        const MaterialPtr& wall = pick < 0.45f ? m.brick : (pick < 0.8f ? m.brickDark : m.sandstone);
        mb.For(wall).StandingBox(foot + Vector3{0, h * 0.5f, 0}, size);
        // A corner shop now and then: a big window, an awning and a sign band instead of a door.
        const bool shop = rng.Value() < 0.25f;
        if (shop) {
            const Wall f = FacingWall(size, out);
            const Vector3 face = foot + f.normal * (f.offset + kPaneOut);
            mb.For(m.window).Quad(face + Vector3{0, 1.7f, 0}, f.along, Vector3::up, width * 0.5f - 0.8f, 1.2f);
            mb.For(rng.Value() < 0.5f ? m.awningRed : m.awningGreen)
                .Box(face + f.normal * 0.7f + Vector3{0, 3.2f, 0},
                     alongX ? Vector3{width - 1, 0.15f, 1.4f} : Vector3{1.4f, 0.15f, width - 1});
            mb.For(m.shopSign).Quad(face + Vector3{0, 3.75f, 0}, f.along, Vector3::up, width * 0.5f - 1.0f, 0.35f);
            WindowRows(mb.For(m.window), foot, size, 4.6f, h - 0.6f, 3.1f, 2.8f, 1.1f, 1.5f, out);
        } else {
            WindowRows(mb.For(m.window), foot, size, 1.3f, h - 0.6f, 3.1f, 2.8f, 1.1f, 1.5f, out);
            Door(mb.For(m.door), foot, size, out, width * 0.3f, 1.1f, 2.2f);
        }
        // Cornice along the street side.
        mb.For(m.trim).StandingBox(foot + out * (depth * 0.5f + 0.1f) + Vector3{0, h - 0.4f, 0},
                                   alongX ? Vector3{width, 0.4f, 0.3f} : Vector3{0.3f, 0.4f, width});
        mb.For(m.roofFlat)
            .StandingBox(foot + Vector3{0, h, 0}, alongX ? Vector3{width - 0.2f, 0.15f, depth - 0.2f}
                                                         : Vector3{depth - 0.2f, 0.15f, width - 0.2f});
        at += width;
    }
    // One solid for the whole row: cars and people meet the row, not the roofline.
    const Vector3 mid = start + along * (length * 0.5f) + out * (-depth * 0.5f);
    const bool alongX = std::fabs(along.x) > 0.5f;
    solids.push_back({mid + Vector3{0, tallest * 0.5f, 0},
                      alongX ? Vector3{length, tallest, depth} : Vector3{depth, tallest, length}});
}

void House(MaterialBatches& mb, engine::RandomGenerator& rng, Vector3 foot, Vector3 street,
           std::vector<Solid>& solids) {
    const CityMaterials& m = Materials();
    const float w = rng.Range(8.0f, 11.0f), d = rng.Range(7.0f, 9.5f);
    const bool ridgeAlongX = std::fabs(street.z) > 0.5f;  // the ridge runs along the street
    const Vector3 size = ridgeAlongX ? Vector3{w, 5.8f, d} : Vector3{d, 5.8f, w};
    mb.For(rng.Value() < 0.5f ? m.houseWall : m.houseWallWarm).StandingBox(foot + Vector3{0, size.y * 0.5f, 0}, size);
    const float rise = rng.Range(2.2f, 3.4f);
    mb.For(rng.Value() < 0.6f ? m.roofTile : m.roofSlate)
        .GableRoof(foot + Vector3{0, size.y, 0}, size.x + 0.6f, size.z + 0.6f, rise, ridgeAlongX);
    WindowRows(mb.For(m.window), foot, size, 1.0f, size.y - 0.4f, 2.9f, 3.0f, 1.2f, 1.3f);
    Door(mb.For(m.door), foot, size, street, 1.8f, 1.1f, 2.2f);
    const float chimneyX = ridgeAlongX ? size.x * 0.3f : 0, chimneyZ = ridgeAlongX ? 0 : size.z * 0.3f;
    mb.For(m.brickDark).StandingBox(foot + Vector3{chimneyX, size.y + rise * 0.8f, chimneyZ}, {0.7f, 1.6f, 0.7f});
    solids.push_back({foot + Vector3{0, (size.y + rise) * 0.5f, 0}, {size.x, size.y + rise, size.z}});
}

void Shop(MaterialBatches& mb, engine::RandomGenerator& rng, Vector3 foot, float w, float d, Vector3 street,
          std::vector<Solid>& solids) {
    const CityMaterials& m = Materials();
    const Vector3 size{w, 4.6f, d};
    mb.For(rng.Value() < 0.5f ? m.sandstone : m.concreteWarm).StandingBox(foot + Vector3{0, size.y * 0.5f, 0}, size);
    const Wall f = FacingWall(size, street);
    const Vector3 face = foot + f.normal * (f.offset + kPaneOut);
    mb.For(m.window).Quad(face + Vector3{0, 1.6f, 0}, f.along, Vector3::up, f.width * 0.5f - 1.0f, 1.1f);
    mb.For(m.shopSign).Quad(face + Vector3{0, 3.6f, 0}, f.along, Vector3::up, f.width * 0.5f - 0.5f, 0.45f);
    const bool alongX = std::fabs(f.along.x) > 0.5f;
    mb.For(rng.Value() < 0.5f ? m.awningRed : m.awningGreen)
        .Box(face + f.normal * 0.8f + Vector3{0, 3.0f, 0},
             alongX ? Vector3{f.width - 1.5f, 0.15f, 1.6f} : Vector3{1.6f, 0.15f, f.width - 1.5f});
    RoofEdge(mb.For(m.trim), foot, size, 0.5f);
    solids.push_back({foot + Vector3{0, size.y * 0.5f, 0}, size});
}

}  // namespace

void AddTree(MaterialBatches& batches, Vector3 foot, float scale, bool light) {
    const CityMaterials& m = Materials();
    batches.For(m.bark).Prism(foot, 0.22f * scale, 0.16f * scale, 2.4f * scale, 5);
    GeometryBatch& crown = batches.For(light ? m.leavesLight : m.leaves);
    crown.Prism(foot + Vector3{0, 1.9f * scale, 0}, 2.0f * scale, 0, 3.2f * scale, 7);
    crown.Prism(foot + Vector3{0, 3.6f * scale, 0}, 1.5f * scale, 0, 3.0f * scale, 7);
}

void BuildBlock(District district, Vector3 c, float lotHalf, engine::RandomGenerator& rng, MaterialBatches& mb,
                std::vector<Solid>& solids, std::vector<Vector3>& trees) {
    switch (district) {
        case District::Downtown: {
            // Two by two lots; now and then one stays an open car park.
            const float lot = lotHalf - 2.0f;
            for (int lx = 0; lx < 2; ++lx)
                for (int lz = 0; lz < 2; ++lz) {
                    const Vector3 foot = c + Vector3{(lx - 0.5f) * lotHalf, 0, (lz - 0.5f) * lotHalf};
                    if (rng.Value() < 0.12f) continue;
                    if (rng.Value() < 0.55f) {
                        GlassTower(mb, rng, foot, lot * rng.Range(0.65f, 0.9f), lot * rng.Range(0.65f, 0.9f), solids);
                    } else {
                        Office(mb, rng, foot, lot * rng.Range(0.8f, 0.95f), lot * rng.Range(0.8f, 0.95f),
                               StreetSide(foot - c), solids);
                    }
                }
            break;
        }
        case District::Midtown: {
            // Terraces round the block edges with a courtyard; the z sides fit between the x rows.
            const float depth = rng.Range(10.0f, 13.0f);
            const float full = lotHalf * 2;
            Terrace(mb, rng, c + Vector3{-lotHalf, 0, lotHalf}, Vector3::right, Vector3::forward, full, depth, solids);
            Terrace(mb, rng, c + Vector3{lotHalf, 0, -lotHalf}, Vector3::left, Vector3::back, full, depth, solids);
            const float inner = full - 2 * depth;
            if (rng.Value() < 0.7f)
                Terrace(mb, rng, c + Vector3{lotHalf, 0, lotHalf - depth}, Vector3::back, Vector3::right, inner, depth,
                        solids);
            else
                Shop(mb, rng, c + Vector3{lotHalf - 6, 0, 0}, 12, inner * 0.6f, Vector3::right, solids);
            if (rng.Value() < 0.7f)
                Terrace(mb, rng, c + Vector3{-lotHalf, 0, -lotHalf + depth}, Vector3::forward, Vector3::left, inner,
                        depth, solids);
            else
                Shop(mb, rng, c + Vector3{-lotHalf + 6, 0, 0}, 12, inner * 0.6f, Vector3::left, solids);
            trees.push_back(c + Vector3{rng.Range(-4.0f, 4.0f), 0, rng.Range(-4.0f, 4.0f)});
            break;
        }
        case District::Suburb: {
            // Three by three garden plots with a house facing the nearest street; the middle plot
            // is a shared green with trees, a corner plot sometimes a local shop.
            const float plot = lotHalf * 2 / 3;
            for (int px = -1; px <= 1; ++px)
                for (int pz = -1; pz <= 1; ++pz) {
                    const Vector3 centre = c + Vector3{px * plot, 0, pz * plot};
                    if (px == 0 && pz == 0) {
                        for (int t = 0; t < 3; ++t)
                            trees.push_back(centre + Vector3{rng.Range(-6.0f, 6.0f), 0, rng.Range(-6.0f, 6.0f)});
                        continue;
                    }
                    const Vector3 street = StreetSide(centre - c + Vector3{0.01f * px, 0, 0});
                    if (px != 0 && pz != 0 && rng.Value() < 0.12f) {
                        Shop(mb, rng, centre, plot - 4, plot - 6, street, solids);
                        continue;
                    }
                    // The house stands toward the street, the garden (with a tree) behind it.
                    House(mb, rng, centre + street * 2.0f, street, solids);
                    if (rng.Value() < 0.7f)
                        trees.push_back(centre - street * 6.5f + Vector3{rng.Range(-3.0f, 3.0f), 0, 0});
                }
            break;
        }
    }
}

}  // namespace content::city
