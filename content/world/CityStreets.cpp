#include "content/world/CityStreets.h"

#include "content/world/CityGeometry.h"
#include "content/world/CityMaterials.h"
#include "engine/core/SceneObject.h"
#include "engine/nav/NavMeshSource.h"
#include "engine/physics/BoxCollider.h"

namespace content::city {
using engine::Vector3;

namespace {

// Positions along and across the street, turned into world space for either axis.
struct Frame {
    float line;
    bool alongX;
    Vector3 P(float along, float y, float across) const {
        return alongX ? Vector3{along, y, line + across} : Vector3{line + across, y, along};
    }
    Vector3 S(float along, float height, float across) const {
        return alongX ? Vector3{along, height, across} : Vector3{across, height, along};
    }
    Vector3 Along() const { return alongX ? Vector3::right : Vector3::forward; }
    Vector3 Across() const { return alongX ? Vector3::forward : Vector3::right; }
};

// Road paint lies flat just above the asphalt: one upward quad per stripe.
void Paint(GeometryBatch& g, const Frame& f, float along, float across, float alongSize, float acrossSize) {
    const Vector3 size = f.S(alongSize, 0, acrossSize);
    g.FlatQuad(f.P(along, 0.04f, across), size.x, size.z);
}

void NavBox(engine::SceneObject* nav, Vector3 center, Vector3 size, int area) {
    nav->AddComponent<engine::NavMeshSource>()->SetBox(center, size, area);
}

void Lamp(MaterialBatches& mb, engine::SceneObject* posts, const Frame& f, float along, float across,
          float towardRoad) {
    const CityMaterials& m = Materials();
    const Vector3 foot = f.P(along, 0.12f, across);
    mb.For(m.metal).Prism(foot, 0.11f, 0.08f, 6.6f, 4);
    const Vector3 armMid = f.P(along, 6.5f, across + towardRoad * 0.9f);
    mb.For(m.metal).Box(armMid, f.S(0.12f, 0.12f, 1.9f));
    mb.For(m.lampHead).Box(f.P(along, 6.38f, across + towardRoad * 1.75f), f.S(0.38f, 0.16f, 0.75f));
    auto* post = posts->AddComponent<engine::BoxCollider>();
    post->SetCenter(foot + Vector3{0, 3.3f, 0});
    post->SetSize({0.25f, 6.6f, 0.25f});
}

}  // namespace

void BuildStreet(const StreetLayout& L, int i, bool alongX, MaterialBatches& mb, engine::SceneObject* nav,
                 engine::SceneObject* lampPosts) {
    const CityMaterials& m = Materials();
    const Frame f{L.line(i), alongX};
    const float extent = L.half() * 2;
    const float roadHalf = L.roadWidth * 0.5f;
    // Streets along z lie a hair above those along x where they cross, so the surfaces never fight.
    const float roadTop = alongX ? 0.02f : 0.025f;
    const float paveTop = L.pavementTop();
    const float pathMid = roadHalf + L.footpathWidth * 0.5f;

    mb.For(m.asphalt).StandingBox(f.P(0, 0, 0), f.S(extent, roadTop, L.roadWidth));
    NavBox(nav, f.P(0, roadTop * 0.5f, 0), f.S(extent, roadTop, L.roadWidth), L.roadArea);

    // Right-hand traffic: seen along +along, the right-hand lanes lie on this side.
    const float rightSide = alongX ? -1.0f : 1.0f;
    const float crossing = L.crossingFromJunction();
    const float marksFrom = crossing + L.crossingWidth() * 0.5f + 1.0f;
    for (int j = 0; j < L.blocksPerSide; ++j) {
        const float a0 = L.line(j), a1 = L.line(j + 1);
        const float mid = (a0 + a1) * 0.5f;
        const float markedLength = (a1 - a0) - 2 * marksFrom;

        // Centre: a double yellow line; lanes: white dashes, three metres on, six off.
        for (float side : {-0.15f, 0.15f}) Paint(mb.For(m.markingYellow), f, mid, side, markedLength, 0.12f);
        for (float lane : {-L.laneWidth, L.laneWidth})
            for (float a = a0 + marksFrom; a + 3.0f <= a1 - marksFrom; a += 9.0f)
                Paint(mb.For(m.marking), f, a + 1.5f, lane, 3.0f, 0.12f);
        // Stop lines just before each zebra, across the lanes coming up to the junction.
        const float stopAt = crossing - L.crossingWidth() * 0.5f - 0.6f;
        Paint(mb.For(m.marking), f, a1 - stopAt, rightSide * roadHalf * 0.5f, 0.45f, roadHalf - 0.3f);
        Paint(mb.For(m.marking), f, a0 + stopAt, -rightSide * roadHalf * 0.5f, 0.45f, roadHalf - 0.3f);
        // Zebra crossings at both ends of the block: stripes run with the traffic.
        for (float at : {a0 + crossing, a1 - crossing}) {
            for (float s = -roadHalf + 1.0f; s <= roadHalf - 0.9f; s += 1.1f)
                Paint(mb.For(m.marking), f, at, s, L.crossingWidth(), 0.55f);
            // People walk the crossing at pavement height, so kerb, crossing and kerb join up.
            NavBox(nav, f.P(at, paveTop * 0.5f, 0), f.S(L.crossingWidth(), paveTop, L.roadWidth), L.footpathArea);
        }

        // Pavements with kerbs on both sides, junction edge to junction edge; the streets along z
        // leave the corner squares to the streets along x, which draw them.
        const float inset = alongX ? roadHalf : roadHalf + L.footpathWidth;
        const float paveLength = (a1 - a0) - 2 * inset;
        for (float side : {-1.0f, 1.0f}) {
            mb.For(m.pavement).StandingBox(f.P(mid, 0, side * pathMid), f.S(paveLength, paveTop, L.footpathWidth));
            mb.For(m.kerb).StandingBox(f.P(mid, 0, side * (roadHalf + 0.1f)), f.S(paveLength, paveTop + 0.02f, 0.2f));
            NavBox(nav, f.P(mid, paveTop * 0.5f, side * pathMid),
                   f.S((a1 - a0) - 2 * roadHalf, paveTop, L.footpathWidth), L.footpathArea);
            // Lamps on the building side of the pavement, heads out over the kerb, staggered.
            const float lampAcross = side * (roadHalf + L.footpathWidth - 0.35f);
            if (side < 0) {
                Lamp(mb, lampPosts, f, a0 + 21.0f, lampAcross, -side);
                Lamp(mb, lampPosts, f, a0 + 63.0f, lampAcross, -side);
            } else {
                Lamp(mb, lampPosts, f, a0 + 42.0f, lampAcross, -side);
            }
        }
    }
}

}  // namespace content::city
