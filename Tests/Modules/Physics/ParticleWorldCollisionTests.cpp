// The collision module's world collisions against the real 3D physics: a stream of particles
// falling on a box collider bounces at its top with every quality, and a dynamic body the
// particles hit with a collider force is pushed only while the world plays.
#include <gtest/gtest.h>

#include "Modules/Physics/PhysicsRaycast.h"
#include "Modules/Physics/Rigidbody.h"
#include "Runtime/Interfaces/ModuleInterfaces.h"
#include "Runtime/ParticleSystem/Modules/ParticleCollisionCache.h"
#include "Tests/Modules/Physics/PhysicsTestSupport.h"
#include "Tests/Runtime/ParticleSystem/ParticleCollisionStream.h"

using namespace PhysicsTest;

namespace
{
class ParticleWorldCollisionTest : public PhysicsFixture
{
public:
    ObjectFactory BodyFactory() const override { return &Rigidbody::Produce; }
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        m_Previous = GetIRaycast();
        SetRaycastInterface(&m_Raycast);
    }
    void TearDown() override
    {
        SetRaycastInterface(m_Previous);
        PhysicsFixture::TearDown();
    }

private:
    PhysicsRaycast m_Raycast;
    IRaycast* m_Previous = nullptr;
};
} // namespace

TEST_F(ParticleWorldCollisionTest, AStreamFallingOnABoxBouncesAtItsTop)
{
    BoxCollider* box = AddBox(*MakeObject("Box"));
    Sync();
    for (int32_t quality = 0; quality < 3; ++quality)
    {
        SCOPED_TRACE(quality);
        ParticleCollisionStream s(kCollisionMode3D, quality);
        s.Add(8, -0.35f, 1.0f, 3.0f, 0.1f);
        float lowest = 1e30f;
        for (int step = 0; step < 30; ++step)
            lowest = std::min(lowest, s.Step(0.02f, 4));
        // The box's top is at 0.5, the particles' radius 0.05: none went into the box, all turned back.
        EXPECT_GT(lowest, 0.5f);
        EXPECT_LT(lowest, 0.62f);
        for (size_t i = 0; i < 8; ++i)
            EXPECT_GT(s.p.velocity[1][i], 0.0f) << i;
        if (quality > 0)
        {
            ASSERT_NE(s.module.GetCollisionCache(), nullptr);
            EXPECT_GT(s.module.GetCollisionCache()->GetCount(), 0u);
        }
    }

    // No collider may be gathered: nothing collides.
    ParticleCollisionStream none(kCollisionMode3D, 0);
    none.module.maxCollisionShapes = 0;
    none.Add(4, -0.15f, 1.0f, 3.0f, 0.1f);
    float lowest = 1e30f;
    for (int step = 0; step < 20; ++step)
        lowest = std::min(lowest, none.Step(0.02f, 4));
    EXPECT_LT(lowest, 0.0f);
    EXPECT_EQ(box->GetInstanceID() != 0, true);
}

TEST_F(ParticleWorldCollisionTest, CollidersForcesPushADynamicBodyOnlyWhilePlaying)
{
    GameObject* go = MakeObject("Crate");
    AddBox(*go);
    Rigidbody* body = Make<Rigidbody>(ClassType::Rigidbody);
    body->Reset();
    go->AddComponentInternal(body);
    body->SetUseGravity(false);
    Sync();
    for (int playing = 0; playing < 2; ++playing)
    {
        g_PhysicsPlaying = playing != 0;
        ParticleCollisionStream s(kCollisionMode3D, 0);
        s.module.colliderForce = 50.0f;
        s.Add(4, -0.15f, 0.58f, 3.0f, 0.1f);
        s.Step(0.02f, 4);
        ASSERT_EQ(s.p.collisionEvents.size(), 4u);
        EXPECT_EQ(s.p.collisionEvents[0].bodyInstanceID, body->GetInstanceID());
        EXPECT_EQ(s.state.colliderForces.size(), playing != 0 ? 4u : 0u);
        GetIRaycast()->ApplyParticleForces(s.state.colliderForces);
    }
    g_PhysicsPlaying = true;
    m_Manager->Simulate(0.02f);
    EXPECT_LT(body->GetVelocity().y, 0.0f);
}
