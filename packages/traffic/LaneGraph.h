#pragma once
// The lane graph traffic drives on, generated from a city's street grid.
//
// Streets run along grid lines in x and in z and meet at intersections (grid nodes). Every street
// between two neighbouring nodes carries `lanesPerDirection` lanes each way, driven on the right.
// A street lane ends at the stop line before the next node; inside the node, connector lanes
// (straight on, right and left turns) lead to the street lanes that leave it. Traffic therefore
// follows lanes without ever changing lane: the route choice happens at the connectors.
#include <cstdint>
#include <vector>

#include "engine/math/Vector.h"

namespace traffic {

// The street layout a city describes: `nodesX` × `nodesZ` intersections `pitch` apart, node (0, 0)
// at `origin`. General over the size: a bigger city only means more nodes.
struct StreetGrid {
    int nodesX = 2;
    int nodesZ = 2;
    float pitch = 84.0f;
    engine::Vector3 origin;  // world position of node (0, 0); y is the road surface
    float roadWidth = 14.0f;
    int lanesPerDirection = 2;
    float laneWidth = 3.5f;
};

// Which street axis a lane approaches its intersection along; lights switch per axis.
enum class Axis : uint8_t { X, Z };

struct Lane {
    std::vector<engine::Vector3> points;  // polyline, at least two points
    std::vector<float> cumulative;        // arc length at each point; back() = length
    std::vector<int> successors;          // lanes a vehicle may continue on
    int node = -1;        // for a connector: the intersection it crosses; for a street lane: the node it ends at
    int fromLane = -1;    // connector only: the street lane it leaves
    int toLane = -1;      // connector only: the street lane it joins
    Axis axis = Axis::X;  // street lane: its running axis; connector: the axis of the lane it leaves
    bool connector = false;
    std::vector<int> conflicts;  // connector only: connectors of the same node it may not share

    float length() const { return cumulative.back(); }
};

struct Intersection {
    engine::Vector3 position;
    int approaches = 0;  // streets meeting here (2 at a corner, 3 at an edge, 4 inside)
    std::vector<int> connectors;
};

struct LanePose {
    engine::Vector3 position;
    engine::Vector3 forward;  // unit, horizontal
};

class LaneGraph {
public:
    // Builds streets, connectors and the conflict table for the grid. A grid with fewer than two
    // nodes on both axes has no streets and gives an empty graph.
    void Build(const StreetGrid& grid);

    const std::vector<Lane>& lanes() const { return lanes_; }
    const std::vector<Intersection>& intersections() const { return nodes_; }
    const Lane& lane(int index) const { return lanes_[static_cast<size_t>(index)]; }
    int laneCount() const { return static_cast<int>(lanes_.size()); }
    const StreetGrid& grid() const { return grid_; }
    // Street lanes (not connectors), where vehicles are put down.
    const std::vector<int>& streetLanes() const { return streetLanes_; }

    // Pose at arc length `s` along a lane (clamped to the lane).
    LanePose PoseAt(int laneIndex, float s) const;
    // The street lane whose centre line passes nearest to `p` (horizontally), with the arc length
    // of that nearest point; -1 when the graph is empty.
    int NearestStreetLane(engine::Vector3 p, float* sOut = nullptr) const;

private:
    int AddLane(Lane lane);
    StreetGrid grid_;
    std::vector<Lane> lanes_;
    std::vector<Intersection> nodes_;
    std::vector<int> streetLanes_;
};

}  // namespace traffic
