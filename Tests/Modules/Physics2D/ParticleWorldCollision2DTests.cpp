// The collision module's world collisions against the real 2D physics: a stream of particles
// falling on a 2D box bounces at its top, and a dynamic body the particles hit with a collider
// force is pushed only while the world plays.
#include <gtest/gtest.h>

#include "Modules/Physics2D/Engine/b2Body.h"
#include "Tests/Modules/Physics2D/Physics2DComponentTestSupport.h"
#include "Tests/Runtime/ParticleSystem/ParticleCollisionStream.h"

using namespace Physics2DComponentTest;

namespace
{
class ParticleWorldCollision2DTest : public Physics2DFixture
{
};
} // namespace

TEST_F(ParticleWorldCollision2DTest, AStreamFallingOnABoxBouncesAtItsTop)
{
    GameObject* ground = MakeObject("Ground", 0.0f, 0.0f);
    AddBox(*ground);
    ground->Activate();
    for (int32_t quality = 0; quality < 2; ++quality)
    {
        SCOPED_TRACE(quality);
        ParticleCollisionStream s(kCollisionMode2D, quality);
        s.Add(8, -0.35f, 1.0f, 3.0f, 0.1f);
        float lowest = 1e30f;
        for (int step = 0; step < 30; ++step)
            lowest = std::min(lowest, s.Step(0.02f, 4));
        EXPECT_GT(lowest, 0.5f);
        EXPECT_LT(lowest, 0.62f);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_GT(s.p.velocity[1][i], 0.0f) << i;
    }
}

TEST_F(ParticleWorldCollision2DTest, ColliderForcesOnlyWhilePlaying)
{
    Rigidbody2D* body = nullptr;
    MakeDynamicBox("Crate", 0.0f, 0.0f, &body);
    for (int playing = 0; playing < 2; ++playing)
    {
        g_Playing = playing != 0;
        ParticleCollisionStream s(kCollisionMode2D, 0);
        s.module.colliderForce = 50.0f;
        s.Add(4, -0.15f, 0.58f, 3.0f, 0.1f);
        s.Step(0.02f, 4);
        ASSERT_EQ(s.p.collisionEvents.size(), 4u);
        EXPECT_EQ(s.state.colliderForces2D.size(), playing != 0 ? 4u : 0u);
        // Handed to the 2D physics after the jobs, as the particle manager does: the body is
        // pushed down by the falling particles.
        physics2d::b2Body* b = body->GetBody();
        b->m_force.SetZero();
        GetIPhysics2D()->ApplyParticleForces(s.state.colliderForces2D);
        if (playing != 0)
        {
            EXPECT_LT(b->m_force.y, 0.0f);
        }
        else
        {
            EXPECT_EQ(b->m_force.y, 0.0f);
        }
    }
    g_Playing = true;
}
