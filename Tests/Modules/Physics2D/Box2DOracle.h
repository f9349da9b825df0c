// The independent reference for the 2D rigid-body engine's tests and benchmarks: a third-party
// library of the same family, reached only through the plain records below so that no
// translation unit sees both its classes and the engine's (they share names). Test code only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace box2d_oracle
{
struct Vec
{
    float x, y;
};

struct Pose
{
    float x, y, angle;
};

/// type 0: circle (center, radius); 1: edge without ghosts (v[0], v[1], radius);
/// 2: polygon (v, n, centroid, count, radius) copied vertex for vertex.
struct ShapeDesc
{
    int type = 0;
    float radius = 0.0f;
    Vec center{0.0f, 0.0f};
    Vec v[8] = {};
    Vec n[8] = {};
    Vec centroid{0.0f, 0.0f};
    int count = 0;
};

struct ManifoldResult
{
    int type = 0;
    int pointCount = 0;
    Vec localNormal{0.0f, 0.0f};
    Vec localPoint{0.0f, 0.0f};
    Vec localPoints[2] = {};
    uint32_t keys[2] = {0, 0};
    Vec worldNormal{0.0f, 0.0f};
    float separations[2] = {0.0f, 0.0f};
};

/// The manifold of a against b by the library's routine for the pair (circle-circle,
/// polygon-circle, polygon-polygon, edge-circle, edge-polygon).
ManifoldResult Collide(const ShapeDesc& a, const Pose& pa, const ShapeDesc& b, const Pose& pb);

struct DistanceResult
{
    Vec pointA, pointB;
    float distance;
};
DistanceResult Distance(const ShapeDesc& a, const Pose& pa, const ShapeDesc& b, const Pose& pb, bool useRadii);

struct SweepDesc
{
    Vec localCenter, c0, c;
    float a0, a, alpha0;
};
struct ToiResult
{
    int state;
    float t;
};
ToiResult TimeOfImpact(const ShapeDesc& a, const SweepDesc& sa, const ShapeDesc& b, const SweepDesc& sb, float tMax);

struct Box
{
    float lx, ly, ux, uy;
};

/// The library's dynamic tree with one proxy per box; user data is the box's index.
class Tree
{
public:
    explicit Tree(const std::vector<Box>& boxes);
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    /// Indices of the boxes whose fat boxes overlap box.
    void Query(const Box& box, std::vector<int>* indices) const;
    /// The number of such boxes (the benchmark's work).
    int CountQuery(const Box& box) const;
    /// Indices of every leaf the ray cast reports when the callback never clips.
    void RayCast(Vec p1, Vec p2, float maxFraction, std::vector<int>* indices) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// Polygon pairs converted once, for the benchmarks' baselines.
class PolygonPairs
{
public:
    PolygonPairs(const std::vector<ShapeDesc>& a, const std::vector<Pose>& pa, const std::vector<ShapeDesc>& b,
        const std::vector<Pose>& pb);
    ~PolygonPairs();
    PolygonPairs(const PolygonPairs&) = delete;
    PolygonPairs& operator=(const PolygonPairs&) = delete;

    /// The library's polygon collision of every pair; returns the total point count.
    int CollideAll() const;
    /// The library's distance of every pair with each pair's cache kept across calls; returns
    /// the summed distance.
    float DistanceAll();

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

/// One body of a world rig: type 0 static, 1 kinematic, 2 dynamic; one fixture.
struct BodyDesc
{
    int type = 2;
    Pose pose{0.0f, 0.0f, 0.0f};
    Vec velocity{0.0f, 0.0f};
    bool bullet = false;
    ShapeDesc shape;
    float density = 1.0f;
    float friction = 0.2f;
    float restitution = 0.0f;
};

/// A revolute joint of a rig between two of its bodies (indices) at a world anchor, without
/// limit or motor; the joined bodies do not collide.
struct PinDesc
{
    int bodyA = 0;
    int bodyB = 0;
    Vec anchor{0.0f, 0.0f};
};

/// A world rig: gravity, bodies in creation order, then the pins in order.
struct Scene
{
    Vec gravity{0.0f, -10.0f};
    std::vector<BodyDesc> bodies;
    std::vector<PinDesc> pins;
};

/// An axis-aligned box of half extents hx, hy with the polygon skin radius.
ShapeDesc BoxShape(float hx, float hy);
ShapeDesc CircleShape(float radius);
/// A pyramid of 0.5 boxes (density 5) with the given base on a two-sided ground edge.
Scene PyramidScene(int base);
/// count circles of radius 0.5 (density 1) on a grid inside a box of four static walls.
Scene CirclesScene(int count);
/// chains of links boxes (0.5 x 0.125, density 20) laid out horizontally, 11 m apart, each
/// pinned to a static anchor body at its left end and link to link at their shared ends.
Scene ChainScene(int chains, int links);

struct BodyState
{
    Pose pose;
    Vec velocity;
    float angularVelocity;
    bool awake;
};

struct RayHit
{
    const void* fixture;
    float fraction;
    Vec point;
    Vec normal;
};

/// The library's world built from a rig, bodies kept in creation order.
class World
{
public:
    explicit World(const Scene& scene);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    void Step(float dt, int velocityIterations, int positionIterations);
    BodyState State(int index) const;
    int BodyCount() const;
    /// Every fixture the world's ray cast reports (a collecting callback that never clips),
    /// sorted by fraction with std::stable_sort; returns the hit count. hits is reused.
    int RayCastAll(Vec p1, Vec p2, std::vector<RayHit>* hits) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
} // namespace box2d_oracle
