// Builds the reference rigs (plain records of Box2DOracle.h: bodies and pins) in an engine
// world, and hashes a world's body state for the determinism checks. Shared by the 2D engine tests and benchmarks.
#pragma once

#include <cstring>
#include <vector>

#include <xxhash.h>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Modules/Physics2D/Engine/b2CircleShape.h"
#include "Modules/Physics2D/Engine/b2EdgeShape.h"
#include "Modules/Physics2D/Engine/b2PolygonShape.h"
#include "Modules/Physics2D/Engine/b2RevoluteJoint.h"
#include "Modules/Physics2D/Engine/b2World.h"
#include "Tests/Modules/Physics2D/Box2DOracle.h"

namespace physics2d_test
{
/// The engine shape of a description (circle, edge or polygon copied vertex for vertex), built in
/// place; returns the shape.
struct SceneShape
{
    explicit SceneShape(const box2d_oracle::ShapeDesc& d)
    {
        switch (d.type)
        {
        case 0:
            circle.m_radius = d.radius;
            circle.m_p.Set(d.center.x, d.center.y);
            shape = &circle;
            break;
        case 1:
            edge.Set(physics2d::b2Vec2(d.v[0].x, d.v[0].y), physics2d::b2Vec2(d.v[1].x, d.v[1].y));
            edge.m_radius = d.radius;
            shape = &edge;
            break;
        default:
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
    physics2d::b2CircleShape circle;
    physics2d::b2EdgeShape edge;
    physics2d::b2PolygonShape polygon;
    const physics2d::b2Shape* shape = nullptr;
};

/// Creates the rig's bodies in order; returns them in creation order.
inline std::vector<physics2d::b2Body*> BuildScene(physics2d::b2World* world, const box2d_oracle::Scene& scene)
{
    std::vector<physics2d::b2Body*> bodies;
    for (const box2d_oracle::BodyDesc& desc : scene.bodies)
    {
        physics2d::b2BodyDef bd;
        bd.type = static_cast<physics2d::b2BodyType>(desc.type);
        bd.position.Set(desc.pose.x, desc.pose.y);
        bd.angle = desc.pose.angle;
        bd.linearVelocity.Set(desc.velocity.x, desc.velocity.y);
        bd.bullet = desc.bullet;
        physics2d::b2Body* body = world->CreateBody(&bd);
        SceneShape shape(desc.shape);
        physics2d::b2FixtureDef fd;
        fd.shape = shape.shape;
        fd.density = desc.density;
        fd.friction = desc.friction;
        fd.restitution = desc.restitution;
        body->CreateFixture(&fd);
        bodies.push_back(body);
    }
    for (const box2d_oracle::PinDesc& pin : scene.pins)
    {
        physics2d::b2RevoluteJointDef jd;
        jd.Initialize(bodies[static_cast<size_t>(pin.bodyA)], bodies[static_cast<size_t>(pin.bodyB)],
            physics2d::b2Vec2(pin.anchor.x, pin.anchor.y));
        world->CreateJoint(&jd);
    }
    return bodies;
}

/// xxHash32 of every body's position, angle and velocities, in creation order.
inline uint32_t HashBodies(const std::vector<physics2d::b2Body*>& bodies)
{
    std::vector<float> state;
    state.reserve(bodies.size() * 6);
    for (const physics2d::b2Body* body : bodies)
    {
        state.push_back(body->GetPosition().x);
        state.push_back(body->GetPosition().y);
        state.push_back(body->GetAngle());
        state.push_back(body->GetLinearVelocity().x);
        state.push_back(body->GetLinearVelocity().y);
        state.push_back(body->GetAngularVelocity());
    }
    return XXH32(state.data(), state.size() * sizeof(float), 0);
}
} // namespace physics2d_test
