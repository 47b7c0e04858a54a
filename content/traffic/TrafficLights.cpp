/*
 * Turns the lane graph of a traffic system into signal poles, each with a housing and two pairs of
 * lamps, under one parent transform. For every node with at least three approaches it walks the
 * street lanes that end there, keeps one per direction of arrival and places a signal from that
 * lane's final pose. The lit lamp objects are then listed as heads on the TrafficSignals component
 * of the same parent, so the graph has to be in place before the build.
 */
#include "content/traffic/TrafficLights.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/model/ModelParts.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "packages/traffic/TrafficSignals.h"
#include "packages/traffic/TrafficSystem.h"

namespace content {
using engine::Color;
using engine::SceneObject;
using engine::Transform;
using engine::Vector3;

namespace {
using MaterialPtr = std::shared_ptr<engine::Material>;

// Lit and unlit lamps have separate materials because a lit lamp is an object of its own, laid
// over the dark one.
struct SignalLook {
    MaterialPtr pole, housing, redOff, redOn, greenOff, greenOn;
    std::shared_ptr<engine::Mesh> cube, cylinder;
};

using model::Paint;

// Made on the first call and held by a function-local static, so later builds reuse the same
// materials and meshes.
const SignalLook& Look() {
    static const SignalLook look = [] {
        SignalLook l;
        l.pole = Paint("SignalPole", Color(0.3f, 0.31f, 0.33f));
        l.housing = Paint("SignalHousing", Color(0.08f, 0.08f, 0.09f));
        l.redOff = Paint("SignalRedOff", Color(0.25f, 0.05f, 0.05f));
        l.redOn = Paint("SignalRedOn", Color(1.0f, 0.12f, 0.08f));
        l.greenOff = Paint("SignalGreenOff", Color(0.04f, 0.2f, 0.08f));
        l.greenOn = Paint("SignalGreenOn", Color(0.2f, 1.0f, 0.35f));
        l.cube = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cube);
        l.cylinder = engine::Mesh::CreatePrimitive(engine::PrimitiveType::Cylinder);
        return l;
    }();
    return look;
}

SceneObject* Piece(const std::string& name, Transform* parent, const std::shared_ptr<engine::Mesh>& mesh,
                   const MaterialPtr& material, Vector3 position, Vector3 scale) {
    SceneObject* o = SceneObject::Create(name, parent);
    o->transform()->SetLocalPosition(position);
    o->transform()->SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(material);
    return o;
}
}  // namespace

int BuildTrafficLights(Transform* parent, traffic::TrafficSystem* system) {
    const SignalLook& l = Look();
    const traffic::LaneGraph& graph = system->graph();
    const traffic::StreetGrid& grid = graph.grid();
    auto* signals = parent->gameObject()->AddComponent<traffic::TrafficSignals>();
    signals->trafficSystem = system;
    int count = 0;
    for (int n = 0; n < static_cast<int>(graph.intersections().size()); ++n) {
        const traffic::Intersection& node = graph.intersections()[static_cast<size_t>(n)];
        if (node.approaches < 3) continue;  // corners run without lights
        // One head per street arriving here, whatever its number of lanes.
        std::vector<Vector3> seen;
        for (int id : graph.streetLanes()) {
            const traffic::Lane& lane = graph.lane(id);
            if (lane.node != n) continue;
            // The pose at the lane's full length is where it meets the junction, so forward is the
            // direction of arrival.
            Vector3 f = graph.PoseAt(id, lane.length()).forward;
            bool known = false;
            // Parallel lanes of one street give a dot product near 1, and 0.9 still accepts about
            // 26 degrees between them. A street crossing at right angles gives 0 and an opposite
            // arrival -1, so those get their own head.
            for (Vector3 s : seen) known |= Vector3::Dot(s, f) > 0.9f;
            if (known) continue;
            seen.push_back(f);
            Vector3 right = Vector3::Cross(Vector3::up, f);
            // With a road 8 wide, the pole stands 4.8 back from the node's centre and 5 to the
            // right, 1 beyond the edge of the road.
            Vector3 at = node.position - f * (grid.roadWidth * 0.5f + 0.8f) + right * (grid.roadWidth * 0.5f + 1.0f);
            SceneObject* signal = SceneObject::Create("Signal" + std::to_string(count++), parent);
            // The head's face (local +z) looks back at the drivers coming up to the line.
            signal->transform()->SetPositionAndRotation({at.x, 0.0f, at.z}, engine::Quaternion::LookRotation(-f));
            Transform* t = signal->transform();
            Piece("Pole", t, l.cylinder, l.pole, {0, 1.6f, 0}, {0.14f, 1.6f, 0.14f});
            Piece("Housing", t, l.cube, l.housing, {0, 3.55f, 0}, {0.38f, 0.9f, 0.28f});
            Piece("RedOff", t, l.cube, l.redOff, {0, 3.78f, 0.15f}, {0.24f, 0.24f, 0.03f});
            Piece("GreenOff", t, l.cube, l.greenOff, {0, 3.32f, 0.15f}, {0.24f, 0.24f, 0.03f});
            // The lit lamps sit 0.02 further out than the dark ones: their faces end at 0.185
            // against 0.165, so a visible lit lamp covers its dark twin.
            SceneObject* red = Piece("Red", t, l.cube, l.redOn, {0, 3.78f, 0.17f}, {0.24f, 0.24f, 0.03f});
            SceneObject* green = Piece("Green", t, l.cube, l.greenOn, {0, 3.32f, 0.17f}, {0.24f, 0.24f, 0.03f});
            traffic::TrafficSignals::Head head;
            head.node = n;
            head.axis = lane.axis;
            head.redLamp = red;
            head.greenLamp = green;
            signals->heads.push_back(head);
        }
    }
    return count;
}

}  // namespace content
