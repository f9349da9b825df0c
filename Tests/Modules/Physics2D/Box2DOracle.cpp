// Includes only the reference library (never the engine): see Box2DOracle.h.
#include "Tests/Modules/Physics2D/Box2DOracle.h"

#include <algorithm>

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>
#include <box2d/box2d.h>

namespace box2d_oracle
{
namespace
{
// The angle is in radians and is stored as its sine and cosine, so the angle itself cannot be read
// back from the transform. Sweeps need the raw angle and are converted separately in TimeOfImpact.
b2Transform ToTransform(const Pose& p)
{
    b2Transform xf;
    xf.Set(b2Vec2(p.x, p.y), p.angle);
    return xf;
}

Vec ToVec(const b2Vec2& v)
{
    return Vec{v.x, v.y};
}

// Owns one library shape built from a description.
struct OracleShape
{
    // Fills only the member that d.type selects and aims shape at it; every type other than 0 and
    // 1 is read as a polygon. For a polygon, d.count must not exceed 8, the size of the
    // description's arrays and of the library's.
    explicit OracleShape(const ShapeDesc& d)
    {
        switch (d.type)
        {
        case 0:
            circle.m_radius = d.radius;
            circle.m_p.Set(d.center.x, d.center.y);
            shape = &circle;
            break;
        case 1:
            edge.SetTwoSided(b2Vec2(d.v[0].x, d.v[0].y), b2Vec2(d.v[1].x, d.v[1].y));
            edge.m_radius = d.radius;
            shape = &edge;
            break;
        default:
            // The fields are written directly because b2PolygonShape::Set would build a hull and
            // recompute normals and centroid, which can reorder the vertices. Copied this way,
            // vertex i stays vertex i, and so do the vertex and edge indices packed into the
            // contact keys that Collide returns.
            polygon.m_count = d.count;
            for (int i = 0; i < d.count; ++i)
            {
                polygon.m_vertices[i].Set(d.v[i].x, d.v[i].y);
                polygon.m_normals[i].Set(d.n[i].x, d.n[i].y);
            }
            polygon.m_centroid.Set(d.centroid.x, d.centroid.y);
            polygon.m_radius = d.radius;
            shape = &polygon;
            break;
        }
    }
    // A memberwise copy would leave shape pointing into the source object. Rebuilding from the
    // description aims it at this object's own member. Declaring this constructor also suppresses
    // the implicit move, so a growing std::vector<OracleShape> comes through here for each
    // element.
    OracleShape(const OracleShape& other) : OracleShape(other.Describe()) {}

    ShapeDesc Describe() const
    {
        ShapeDesc d;
        // The type is not stored; it is recovered from which member shape points at.
        d.type = shape == &circle ? 0 : shape == &edge ? 1 : 2;
        d.radius = shape->m_radius;
        d.center = ToVec(circle.m_p);
        d.v[0] = ToVec(edge.m_vertex1);
        d.v[1] = ToVec(edge.m_vertex2);
        // This has to follow the edge assignments above, because a polygon's vertices replace the
        // edge values just written to v[0] and v[1].
        if (d.type == 2)
        {
            d.count = polygon.m_count;
            for (int i = 0; i < polygon.m_count; ++i)
            {
                d.v[i] = ToVec(polygon.m_vertices[i]);
                d.n[i] = ToVec(polygon.m_normals[i]);
            }
            d.centroid = ToVec(polygon.m_centroid);
        }
        return d;
    }

    b2CircleShape circle;
    b2EdgeShape edge;
    b2PolygonShape polygon;
    // Points at one of the three members above, so it is valid only while this object lives and
    // stays in place.
    b2Shape* shape = nullptr;
};
} // namespace

// The order of the arguments matters: a polygon or an edge goes first against a circle, and an
// edge goes first against a polygon. For example, types 2 and 0 are handled, while 0 and 2 match
// no branch and return the default result with zero points.
ManifoldResult Collide(const ShapeDesc& a, const Pose& pa, const ShapeDesc& b, const Pose& pb)
{
    OracleShape sa(a), sb(b);
    b2Transform xfA = ToTransform(pa), xfB = ToTransform(pb);
    b2Manifold m;
    // b2Manifold does not initialize itself, so this zero is what a pair that matches no branch
    // reports.
    m.pointCount = 0;
    if (a.type == 0 && b.type == 0)
        b2CollideCircles(&m, &sa.circle, xfA, &sb.circle, xfB);
    else if (a.type == 2 && b.type == 0)
        b2CollidePolygonAndCircle(&m, &sa.polygon, xfA, &sb.circle, xfB);
    else if (a.type == 2 && b.type == 2)
        b2CollidePolygons(&m, &sa.polygon, xfA, &sb.polygon, xfB);
    else if (a.type == 1 && b.type == 0)
        b2CollideEdgeAndCircle(&m, &sa.edge, xfA, &sb.circle, xfB);
    else if (a.type == 1 && b.type == 2)
        b2CollideEdgeAndPolygon(&m, &sa.edge, xfA, &sb.polygon, xfB);

    ManifoldResult r;
    r.pointCount = m.pointCount;
    // The library leaves the type unset when there is no contact.
    if (m.pointCount == 0)
        return r;
    r.type = static_cast<int>(m.type);
    r.localNormal = ToVec(m.localNormal);
    r.localPoint = ToVec(m.localPoint);
    for (int i = 0; i < m.pointCount; ++i)
    {
        r.localPoints[i] = ToVec(m.points[i].localPoint);
        r.keys[i] = m.points[i].id.key;
    }
    b2WorldManifold wm;
    // Local points lie on the core shapes, and the radii move them out to the surfaces before
    // separations are measured. Two circles of radius 0.5 with centers 0.9 apart give 0.9 - 0.5 -
    // 0.5 = -0.1, so a negative value means overlap.
    wm.Initialize(&m, xfA, sa.shape->m_radius, xfB, sb.shape->m_radius);
    r.worldNormal = ToVec(wm.normal);
    for (int i = 0; i < m.pointCount; ++i)
        r.separations[i] = wm.separations[i];
    return r;
}

DistanceResult Distance(const ShapeDesc& a, const Pose& pa, const ShapeDesc& b, const Pose& pb, bool useRadii)
{
    OracleShape sa(a), sb(b);
    b2DistanceInput input;
    // Circles, edges and polygons have a single child, hence index 0. For edges and polygons the
    // proxy keeps a pointer to the vertices inside the shape, so sa and sb must outlive the
    // b2Distance call.
    input.proxyA.Set(sa.shape, 0);
    input.proxyB.Set(sb.shape, 0);
    input.transformA = ToTransform(pa);
    input.transformB = ToTransform(pb);
    // With radii on, both are subtracted from the core distance and the result stops at zero; with
    // radii off, the distance is between the bare cores.
    input.useRadii = useRadii;
    b2SimplexCache cache;
    // A count of zero marks the cache as empty, so each call starts cold and its result does not
    // depend on earlier calls.
    cache.count = 0;
    b2DistanceOutput output;
    b2Distance(&output, &cache, &input);
    return DistanceResult{ToVec(output.pointA), ToVec(output.pointB), output.distance};
}

ToiResult TimeOfImpact(const ShapeDesc& a, const SweepDesc& sa, const ShapeDesc& b, const SweepDesc& sb, float tMax)
{
    OracleShape shapeA(a), shapeB(b);
    b2TOIInput input;
    input.proxyA.Set(shapeA.shape, 0);
    input.proxyB.Set(shapeB.shape, 0);
    // Copies the sweep field by field: c0 and a0 are the center and angle at time alpha0, c and a
    // those at the end of the step. The angles stay plain radians because the library interpolates
    // them over time.
    auto toSweep = [](const SweepDesc& s) {
        b2Sweep out;
        out.localCenter.Set(s.localCenter.x, s.localCenter.y);
        out.c0.Set(s.c0.x, s.c0.y);
        out.c.Set(s.c.x, s.c.y);
        out.a0 = s.a0;
        out.a = s.a;
        out.alpha0 = s.alpha0;
        return out;
    };
    input.sweepA = toSweep(sa);
    input.sweepB = toSweep(sb);
    input.tMax = tMax;
    b2TOIOutput output;
    b2TimeOfImpact(&output, &input);
    return ToiResult{static_cast<int>(output.state), output.t};
}

struct Tree::Impl
{
    b2DynamicTree tree;

    // Serves both traversals, since the library's Query and RayCast are templates that call these
    // methods by name. With indices null it only counts.
    struct Collector
    {
        const b2DynamicTree* tree;
        std::vector<int>* indices;
        int count = 0;
        bool QueryCallback(int32 proxyId)
        {
            if (indices)
                indices->push_back(static_cast<int>(reinterpret_cast<intptr_t>(tree->GetUserData(proxyId))));
            ++count;
            // Returning true keeps the query going; false would end it at the first leaf.
            return true;
        }
        float RayCastCallback(const b2RayCastInput& input, int32 proxyId)
        {
            QueryCallback(proxyId);
            // Handing back the current maxFraction leaves the ray at its length, so no leaf is
            // skipped because of an earlier one.
            return input.maxFraction;
        }
    };
};

Tree::Tree(const std::vector<Box>& boxes) : m_impl(new Impl)
{
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        b2AABB aabb;
        aabb.lowerBound.Set(boxes[i].lx, boxes[i].ly);
        aabb.upperBound.Set(boxes[i].ux, boxes[i].uy);
        // The index itself travels in the pointer-sized user data, so nothing is allocated and the
        // value is never dereferenced. QueryCallback casts it back.
        m_impl->tree.CreateProxy(aabb, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
}

// Defaulted here rather than in the header because unique_ptr needs the complete Impl to delete
// it. The other two classes with an Impl do the same.
Tree::~Tree() = default;

// Appends in traversal order and does not clear indices first, so a reused vector keeps its old
// entries and comparisons need sorting.
void Tree::Query(const Box& box, std::vector<int>* indices) const
{
    b2AABB aabb;
    aabb.lowerBound.Set(box.lx, box.ly);
    aabb.upperBound.Set(box.ux, box.uy);
    Impl::Collector collector{&m_impl->tree, indices};
    m_impl->tree.Query(&collector, aabb);
}

int Tree::CountQuery(const Box& box) const
{
    b2AABB aabb;
    aabb.lowerBound.Set(box.lx, box.ly);
    aabb.upperBound.Set(box.ux, box.uy);
    Impl::Collector collector{&m_impl->tree, nullptr};
    m_impl->tree.Query(&collector, aabb);
    return collector.count;
}

// The ray covers p1 to p1 + maxFraction * (p2 - p1), and the points must differ because the
// library asserts on a zero direction. Leaves are tested by their fat boxes, so a reported box may
// be missed by the ray itself.
void Tree::RayCast(Vec p1, Vec p2, float maxFraction, std::vector<int>* indices) const
{
    b2RayCastInput input;
    input.p1.Set(p1.x, p1.y);
    input.p2.Set(p2.x, p2.y);
    input.maxFraction = maxFraction;
    Impl::Collector collector{&m_impl->tree, indices};
    m_impl->tree.RayCast(&collector, input);
}

// Parallel arrays in which index i is one pair. The proxies in inputs point into the elements of a
// and b, so neither vector may grow or be reordered once inputs is filled.
struct PolygonPairs::Impl
{
    std::vector<OracleShape> a, b;
    std::vector<b2Transform> xfA, xfB;
    std::vector<b2SimplexCache> caches;
    std::vector<b2DistanceInput> inputs;
};

// Expects all four vectors to be at least as long as a, and every description to be a polygon,
// because the polygon member is read without a check of the type.
PolygonPairs::PolygonPairs(const std::vector<ShapeDesc>& a, const std::vector<Pose>& pa,
    const std::vector<ShapeDesc>& b, const std::vector<Pose>& pb)
    : m_impl(new Impl)
{
    for (size_t i = 0; i < a.size(); ++i)
    {
        m_impl->a.emplace_back(a[i]);
        m_impl->b.emplace_back(b[i]);
        m_impl->xfA.push_back(ToTransform(pa[i]));
        m_impl->xfB.push_back(ToTransform(pb[i]));
        b2SimplexCache cache;
        cache.count = 0;
        cache.metric = 0.0f;
        m_impl->caches.push_back(cache);
    }
    // A second loop is needed because the proxies store vertex addresses. Had they been set in the
    // first loop, a later emplace_back could reallocate the shapes and leave them dangling.
    for (size_t i = 0; i < a.size(); ++i)
    {
        b2DistanceInput input;
        input.proxyA.Set(&m_impl->a[i].polygon, 0);
        input.proxyB.Set(&m_impl->b[i].polygon, 0);
        input.transformA = m_impl->xfA[i];
        input.transformB = m_impl->xfB[i];
        input.useRadii = true;
        m_impl->inputs.push_back(input);
    }
}

PolygonPairs::~PolygonPairs() = default;

int PolygonPairs::CollideAll() const
{
    int points = 0;
    for (size_t i = 0; i < m_impl->a.size(); ++i)
    {
        // No initialization is needed here, since b2CollidePolygons zeroes pointCount before
        // anything else.
        b2Manifold m;
        b2CollidePolygons(&m, &m_impl->a[i].polygon, m_impl->xfA[i], &m_impl->b[i].polygon, m_impl->xfB[i]);
        points += m.pointCount;
    }
    return points;
}

// Not const because b2Distance writes its final simplex back into caches[i]. The first call starts
// cold, and later calls start from the simplex the previous one ended with.
float PolygonPairs::DistanceAll()
{
    float sum = 0.0f;
    for (size_t i = 0; i < m_impl->a.size(); ++i)
    {
        b2DistanceOutput output;
        b2Distance(&output, &m_impl->caches[i], &m_impl->inputs[i]);
        sum += output.distance;
    }
    return sum;
}

ShapeDesc BoxShape(float hx, float hy)
{
    ShapeDesc d;
    d.type = 2;
    d.radius = 0.01f;
    d.count = 4;
    // Corners run counter-clockwise from the lower left, and normal i belongs to the edge from
    // vertex i to i + 1: edge 0 is the bottom, with normal (0, -1). The centroid keeps its
    // default, the origin, which is the box's center.
    d.v[0] = {-hx, -hy};
    d.v[1] = {hx, -hy};
    d.v[2] = {hx, hy};
    d.v[3] = {-hx, hy};
    d.n[0] = {0.0f, -1.0f};
    d.n[1] = {1.0f, 0.0f};
    d.n[2] = {0.0f, 1.0f};
    d.n[3] = {-1.0f, 0.0f};
    return d;
}

ShapeDesc CircleShape(float radius)
{
    ShapeDesc d;
    d.type = 0;
    d.radius = radius;
    return d;
}

// Body 0 is the ground, followed by the boxes row by row from the bottom. Row i holds base - i
// boxes, so base 3 gives 3 + 2 + 1 = 6 boxes and 7 bodies.
Scene PyramidScene(int base)
{
    Scene scene;
    BodyDesc ground;
    ground.type = 0;
    ground.shape.type = 1;
    ground.shape.radius = 0.01f;
    ground.shape.v[0] = {-40.0f, 0.0f};
    ground.shape.v[1] = {40.0f, 0.0f};
    ground.density = 0.0f;
    scene.bodies.push_back(ground);

    Vec x{-7.0f, 0.75f};
    // The step between rows is half the 1.125 column spacing, so each box sits over the gap
    // between two below. Boxes are 1 high, so the 1.25 rise leaves a 0.25 gap, as does the first
    // row at height 0.75 above the ground.
    const Vec deltaX{0.5625f, 1.25f};
    const Vec deltaY{1.125f, 0.0f};
    for (int i = 0; i < base; ++i)
    {
        Vec y = x;
        for (int j = i; j < base; ++j)
        {
            BodyDesc box;
            box.pose = {y.x, y.y, 0.0f};
            box.shape = BoxShape(0.5f, 0.5f);
            box.density = 5.0f;
            scene.bodies.push_back(box);
            y.x += deltaY.x;
            y.y += deltaY.y;
        }
        x.x += deltaX.x;
        x.y += deltaX.y;
    }
    return scene;
}

Scene CirclesScene(int count)
{
    Scene scene;
    // Finds the smallest square grid that holds count circles, in whole numbers to avoid rounding:
    // count 10 gives side 4.
    int side = 1;
    while (side * side < count)
        ++side;
    // The walls are 1 thick on each side of their center line, and the added 1.0 makes up for it,
    // so the inner width is side * 1.1. For side 4, half is 3.2 and the inside spans -2.2 to 2.2.
    float half = 0.5f * static_cast<float>(side) * 1.1f + 1.0f;
    const Pose walls[4] = {{0.0f, -half, 0.0f}, {0.0f, half * 3.0f, 0.0f}, {-half, half, 0.0f}, {half, half, 0.0f}};
    const Vec extents[4] = {{half + 1.0f, 1.0f}, {half + 1.0f, 1.0f}, {1.0f, 2.0f * half + 1.0f}, {1.0f, 2.0f * half + 1.0f}};
    for (int i = 0; i < 4; ++i)
    {
        BodyDesc wall;
        wall.type = 0;
        wall.pose = walls[i];
        wall.shape = BoxShape(extents[i].x, extents[i].y);
        wall.density = 0.0f;
        scene.bodies.push_back(wall);
    }
    // Circles follow the four walls, so circle i is body i + 4. With side 4, circle 6 is in row 1,
    // column 2, at x = -3.2 + 1.5 + 2.2 - 0.05 = 0.45 and y = -3.2 + 1.6 + 1.1 = -0.5.
    for (int i = 0; i < count; ++i)
    {
        BodyDesc circle;
        int row = i / side;
        int column = i % side;
        // A small per-row shift keeps the stack from being perfectly regular.
        float shift = (row % 2 == 0) ? 0.05f : -0.05f;
        circle.pose = {-half + 1.5f + 1.1f * static_cast<float>(column) + shift,
            -half + 1.6f + 1.1f * static_cast<float>(row), 0.0f};
        circle.shape = CircleShape(0.5f);
        scene.bodies.push_back(circle);
    }
    return scene;
}

Scene ChainScene(int chains, int links)
{
    Scene scene;
    for (int c = 0; c < chains; ++c)
    {
        const float x0 = 11.0f * static_cast<float>(c);
        const float y0 = 20.0f;
        BodyDesc anchor;
        anchor.type = 0;
        anchor.pose = {x0, y0 + 0.5f, 0.0f};
        anchor.shape = BoxShape(0.1f, 0.1f);
        // Taken before the push, so it is the index the anchor is about to get. Each chain adds
        // links + 1 bodies, which puts the anchor of chain c at c * (links + 1).
        const int anchorIndex = static_cast<int>(scene.bodies.size());
        scene.bodies.push_back(anchor);
        int previous = anchorIndex;
        for (int i = 0; i < links; ++i)
        {
            BodyDesc link;
            link.pose = {x0 + 0.25f + 0.5f * static_cast<float>(i), y0, 0.0f};
            link.shape = BoxShape(0.25f, 0.0625f);
            link.density = 20.0f;
            const int index = static_cast<int>(scene.bodies.size());
            scene.bodies.push_back(link);
            // The pin sits at the link's left end, which is also the right end of the previous
            // link. In chain 1, link 2 has its center at 12.25, spans 12.0 to 12.5 and is pinned
            // at 12.0.
            scene.pins.push_back(PinDesc{previous, index, Vec{x0 + 0.5f * static_cast<float>(i), y0}});
            previous = index;
        }
    }
    return scene;
}

struct World::Impl
{
    explicit Impl(const Scene& scene) : world(b2Vec2(scene.gravity.x, scene.gravity.y)) {}
    b2World world;
    // Non-owning pointers in creation order: the world frees the bodies, and scene indices map
    // straight to this vector.
    std::vector<b2Body*> bodies;
};

World::World(const Scene& scene) : m_impl(new Impl(scene))
{
    for (const BodyDesc& desc : scene.bodies)
    {
        b2BodyDef bd;
        // A plain cast works because the description uses the library's own numbering: 0 static, 1
        // kinematic, 2 dynamic.
        bd.type = static_cast<b2BodyType>(desc.type);
        bd.position.Set(desc.pose.x, desc.pose.y);
        bd.angle = desc.pose.angle;
        bd.linearVelocity.Set(desc.velocity.x, desc.velocity.y);
        bd.bullet = desc.bullet;
        b2Body* body = m_impl->world.CreateBody(&bd);
        // A local shape is enough, since CreateFixture clones it into the world's own memory.
        OracleShape shape(desc.shape);
        b2FixtureDef fd;
        fd.shape = shape.shape;
        fd.density = desc.density;
        fd.friction = desc.friction;
        fd.restitution = desc.restitution;
        body->CreateFixture(&fd);
        m_impl->bodies.push_back(body);
    }
    // Pins come after all bodies because they refer to them by index, and Initialize derives the
    // local anchors and the reference angle from the bodies' current poses.
    for (const PinDesc& pin : scene.pins)
    {
        b2RevoluteJointDef jd;
        jd.Initialize(m_impl->bodies[static_cast<size_t>(pin.bodyA)], m_impl->bodies[static_cast<size_t>(pin.bodyB)],
            b2Vec2(pin.anchor.x, pin.anchor.y));
        m_impl->world.CreateJoint(&jd);
    }
}

World::~World() = default;

void World::Step(float dt, int velocityIterations, int positionIterations)
{
    m_impl->world.Step(dt, velocityIterations, positionIterations);
}

// The pose is that of the body's origin, while the velocity is that of its center of mass. The
// index is the position in Scene::bodies and is not checked.
BodyState World::State(int index) const
{
    const b2Body* body = m_impl->bodies[static_cast<size_t>(index)];
    BodyState state;
    state.pose = {body->GetPosition().x, body->GetPosition().y, body->GetAngle()};
    state.velocity = ToVec(body->GetLinearVelocity());
    state.angularVelocity = body->GetAngularVelocity();
    state.awake = body->IsAwake();
    return state;
}

int World::BodyCount() const
{
    return static_cast<int>(m_impl->bodies.size());
}

namespace
{
class CollectingRayCallback : public b2RayCastCallback
{
public:
    explicit CollectingRayCallback(std::vector<RayHit>* hits) : m_hits(hits) {}
    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        m_hits->push_back(RayHit{fixture, fraction, Vec{point.x, point.y}, Vec{normal.x, normal.y}});
        // Returning 1 keeps the full ray, so fixtures behind the first hit are reported too;
        // returning fraction would clip the ray to the hit.
        return 1.0f;
    }

private:
    std::vector<RayHit>* m_hits;
};
} // namespace

int World::RayCastAll(Vec p1, Vec p2, std::vector<RayHit>* hits) const
{
    hits->clear();
    CollectingRayCallback callback(hits);
    m_impl->world.RayCast(&callback, b2Vec2(p1.x, p1.y), b2Vec2(p2.x, p2.y));
    // The world reports hits in tree order, not by distance. The stable sort keeps that order
    // among hits with equal fractions.
    std::stable_sort(hits->begin(), hits->end(), [](const RayHit& a, const RayHit& b) { return a.fraction < b.fraction; });
    return static_cast<int>(hits->size());
}
} // namespace box2d_oracle
