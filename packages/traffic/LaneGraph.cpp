#include "packages/traffic/LaneGraph.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace traffic {
using engine::Vector3;

namespace {
// Travel directions around a node, counter-clockwise seen from above: +x, +z, -x, -z. The right of
// direction i is (i + 3) % 4 and its left (i + 1) % 4 (y up, x right, z forward).
const Vector3 kDirections[4] = {{1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 0, -1}};
constexpr int kCurveSamples = 10;

Vector3 Bezier(Vector3 a, Vector3 b, Vector3 c, Vector3 d, float t) {
    float u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

void Measure(Lane& lane) {
    lane.cumulative.assign(lane.points.size(), 0.0f);
    for (size_t i = 1; i < lane.points.size(); ++i)
        lane.cumulative[i] = lane.cumulative[i - 1] + Vector3::Distance(lane.points[i - 1], lane.points[i]);
}

float FlatDistanceToSegment(Vector3 p, Vector3 a, Vector3 b, float* tOut) {
    float abx = b.x - a.x, abz = b.z - a.z;
    float len2 = abx * abx + abz * abz;
    float t = len2 > 0 ? ((p.x - a.x) * abx + (p.z - a.z) * abz) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    float dx = a.x + abx * t - p.x, dz = a.z + abz * t - p.z;
    if (tOut) *tOut = t;
    return std::sqrt(dx * dx + dz * dz);
}

// Points every half metre along a polyline: crossing paths then always have a point near the other.
std::vector<Vector3> Resample(const std::vector<Vector3>& line) {
    std::vector<Vector3> out;
    for (size_t i = 1; i < line.size(); ++i) {
        int pieces = std::max(1, static_cast<int>(std::ceil(Vector3::Distance(line[i - 1], line[i]) / 0.5f)));
        for (int k = 0; k < pieces; ++k)
            out.push_back(Vector3::LerpUnclamped(line[i - 1], line[i], static_cast<float>(k) / pieces));
    }
    out.push_back(line.back());
    return out;
}

// Smallest horizontal distance between two polylines (to within a quarter metre).
float PolylineDistance(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
    float best = std::numeric_limits<float>::max();
    for (const Vector3& p : Resample(a))
        for (size_t j = 1; j < b.size(); ++j) best = std::min(best, FlatDistanceToSegment(p, b[j - 1], b[j], nullptr));
    for (const Vector3& p : Resample(b))
        for (size_t i = 1; i < a.size(); ++i) best = std::min(best, FlatDistanceToSegment(p, a[i - 1], a[i], nullptr));
    return best;
}
}  // namespace

int LaneGraph::AddLane(Lane lane) {
    Measure(lane);
    lanes_.push_back(std::move(lane));
    return static_cast<int>(lanes_.size()) - 1;
}

void LaneGraph::Build(const StreetGrid& grid) {
    grid_ = grid;
    lanes_.clear();
    nodes_.clear();
    streetLanes_.clear();
    const int nx = std::max(grid.nodesX, 0), nz = std::max(grid.nodesZ, 0);
    const int perDir = std::max(grid.lanesPerDirection, 1);
    if (nx * nz == 0 || (nx < 2 && nz < 2)) return;

    auto nodeIndex = [nx](int i, int j) { return i + j * nx; };
    auto neighbour = [&](int node, int dir) {
        int i = node % nx + static_cast<int>(kDirections[dir].x), j = node / nx + static_cast<int>(kDirections[dir].z);
        return (i < 0 || j < 0 || i >= nx || j >= nz) ? -1 : nodeIndex(i, j);
    };
    nodes_.resize(static_cast<size_t>(nx * nz));
    for (int j = 0; j < nz; ++j)
        for (int i = 0; i < nx; ++i)
            nodes_[static_cast<size_t>(nodeIndex(i, j))].position =
                grid.origin + Vector3{i * grid.pitch, 0, j * grid.pitch};

    // Street lanes: out[node][dir][k] leaves `node` in direction dir; it arrives at the neighbour.
    const float stop = grid.roadWidth * 0.5f + 0.5f;
    std::vector<int> out(static_cast<size_t>(nx * nz * 4 * perDir), -1);
    auto outAt = [&](int node, int dir, int k) -> int& {
        return out[static_cast<size_t>((node * 4 + dir) * perDir + k)];
    };
    for (int n = 0; n < nx * nz; ++n) {
        for (int d = 0; d < 4; ++d) {
            int m = neighbour(n, d);
            if (m < 0) continue;
            ++nodes_[static_cast<size_t>(n)].approaches;
            Vector3 f = kDirections[d];
            Vector3 right = Vector3::Cross(Vector3::up, f);
            for (int k = 0; k < perDir; ++k) {
                Vector3 side = right * ((k + 0.5f) * grid.laneWidth);
                Lane lane;
                lane.points = {nodes_[static_cast<size_t>(n)].position + f * stop + side,
                               nodes_[static_cast<size_t>(m)].position - f * stop + side};
                lane.node = m;
                lane.axis = (d % 2 == 0) ? Axis::X : Axis::Z;
                int id = AddLane(std::move(lane));
                outAt(n, d, k) = id;
                streetLanes_.push_back(id);
            }
        }
    }

    // Connectors: a lane arriving at node n travelling in direction d came from neighbour(n, d + 2).
    for (int n = 0; n < nx * nz; ++n) {
        Intersection& node = nodes_[static_cast<size_t>(n)];
        for (int d = 0; d < 4; ++d) {
            int from = neighbour(n, (d + 2) % 4);
            if (from < 0) continue;
            const int straight = d, right = (d + 3) % 4, left = (d + 1) % 4, back = (d + 2) % 4;
            const bool hasStraight = neighbour(n, straight) >= 0;
            for (int k = 0; k < perDir; ++k) {
                int in = outAt(from, d, k);
                // Straight on keeps the lane; a turn may end in any lane of the new street, which is
                // how a vehicle that never changes lane still gets from any lane to any other.
                std::vector<std::pair<int, int>> targets;  // (direction, lane)
                if (hasStraight) targets.emplace_back(straight, k);
                if (neighbour(n, right) >= 0 && (k == perDir - 1 || !hasStraight))
                    for (int to = perDir - 1; to >= 0; --to) targets.emplace_back(right, to);
                if (neighbour(n, left) >= 0 && (k == 0 || !hasStraight))
                    for (int to = 0; to < perDir; ++to) targets.emplace_back(left, to);
                if (targets.empty()) targets.emplace_back(back, 0);  // a dead end turns round
                for (auto [dir, lane] : targets) {
                    int to = outAt(n, dir, lane);
                    Vector3 p0 = lanes_[static_cast<size_t>(in)].points.back();
                    Vector3 p3 = lanes_[static_cast<size_t>(to)].points.front();
                    Vector3 fin = kDirections[d], fout = kDirections[dir];
                    Lane c;
                    c.connector = true;
                    c.node = n;
                    c.fromLane = in;
                    c.toLane = to;
                    c.axis = lanes_[static_cast<size_t>(in)].axis;
                    if (dir == straight) {
                        c.points = {p0, p3};
                    } else {
                        float span = Vector3::Distance(p0, p3);
                        // Quarter circles: control arms of 0.552 radius; the U-turn bulges forward.
                        float arm = dir == back ? span * 0.7f : 0.552f * span / std::sqrt(2.0f);
                        Vector3 p1 = p0 + fin * arm, p2 = dir == back ? p3 + fin * arm : p3 - fout * arm;
                        for (int s = 0; s <= kCurveSamples; ++s)
                            c.points.push_back(Bezier(p0, p1, p2, p3, static_cast<float>(s) / kCurveSamples));
                    }
                    int id = AddLane(std::move(c));
                    lanes_[static_cast<size_t>(in)].successors.push_back(id);
                    lanes_[static_cast<size_t>(id)].successors.push_back(to);
                    node.connectors.push_back(id);
                }
            }
        }
    }

    // Two connectors of a node conflict when vehicles on them could touch: they join the same lane
    // or pass closer than a lane's width. Connectors leaving the same lane are ordered by following
    // instead, so they never conflict.
    const float clearance = grid.laneWidth * 0.85f;
    for (Intersection& node : nodes_) {
        for (size_t a = 0; a < node.connectors.size(); ++a) {
            for (size_t b = a + 1; b < node.connectors.size(); ++b) {
                Lane& la = lanes_[static_cast<size_t>(node.connectors[a])];
                Lane& lb = lanes_[static_cast<size_t>(node.connectors[b])];
                if (la.fromLane == lb.fromLane) continue;
                if (la.toLane == lb.toLane || PolylineDistance(la.points, lb.points) < clearance) {
                    la.conflicts.push_back(node.connectors[b]);
                    lb.conflicts.push_back(node.connectors[a]);
                }
            }
        }
    }
}

LanePose LaneGraph::PoseAt(int laneIndex, float s) const {
    const Lane& l = lane(laneIndex);
    s = std::clamp(s, 0.0f, l.length());
    size_t i = 1;
    while (i + 1 < l.points.size() && l.cumulative[i] < s) ++i;
    float segment = l.cumulative[i] - l.cumulative[i - 1];
    float t = segment > 0 ? (s - l.cumulative[i - 1]) / segment : 0.0f;
    Vector3 a = l.points[i - 1], b = l.points[i];
    Vector3 dir = b - a;
    dir.y = 0;
    float len = dir.Magnitude();
    return {Vector3::LerpUnclamped(a, b, t), len > 0 ? dir / len : Vector3::forward};
}

int LaneGraph::NearestStreetLane(Vector3 p, float* sOut) const {
    int best = -1;
    float bestDistance = std::numeric_limits<float>::max(), bestS = 0;
    for (int id : streetLanes_) {
        const Lane& l = lane(id);
        float t = 0;
        float d = FlatDistanceToSegment(p, l.points.front(), l.points.back(), &t);
        if (d < bestDistance) {
            bestDistance = d;
            best = id;
            bestS = t * l.length();
        }
    }
    if (sOut) *sOut = bestS;
    return best;
}

}  // namespace traffic
