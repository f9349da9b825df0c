#include "Runtime/Terrain/Wind.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <vector>

#include "Tests/Runtime/Transform/TransformTestSupport.h"

namespace
{
class WindTest : public TransformTest::TransformFixture
{
public:
    WindZoneEntry& AddZone(int mode, const Vector3f& position, float radius, float strength,
        const Quaternionf& rotation = Quaternionf::Identity())
    {
        GameObject* go = MakeGameObject("zone");
        go->QueryTransform()->SetPositionAndRotation(position, rotation);
        WindZoneEntry& zone = m_Entries.emplace_back();
        zone.m_GameObject = go;
        zone.m_Mode = mode;
        zone.m_Radius = radius;
        zone.m_WindMain = strength;
        m_Zones.push_back(zone.m_Node);
        return zone;
    }

    std::deque<WindZoneEntry> m_Entries;
    WindZoneList m_Zones;
};

class RecordingWind : public ITreeWind
{
public:
    Vector3f GetTargetDirection() const override { return Vector3f(0, 0, 1); }
    void SetDirectionAndStrength(const Vector3f& direction, float strength) override
    {
        lastDirection = direction;
        lastStrength = strength;
        ++handOvers;
    }
    void Advance(float time, bool changed) override { advances.push_back(time), changedFlags += changed; }
    void SetTime(float time) override { times.push_back(time); }

    Vector3f lastDirection;
    float lastStrength = -1.0f;
    int handOvers = 0;
    int changedFlags = 0;
    std::vector<float> advances, times;
};

const Vector3f kCentre(0, 0, 0), kExtent(1, 1, 1);
}

TEST_F(WindTest, SphericalZonesReachUpToButNotIncludingTheirRadius)
{
    EXPECT_EQ(ComputeWindForce(m_Zones, kCentre, kExtent, kWindZoneSpherical), Vector3f(0, 0, 0));

    struct Case
    {
        Vector3f position;
        float radius;
        float expectedLength;
    };
    const Case cases[] = {
        {Vector3f(3, 0, 0), 2.0f, 0.0f},    // box distance 2 equals the radius
        {Vector3f(3, 0, 0), 2.5f, 4.0f},    // within reach: full strength, no falloff
        {Vector3f(0.5f, 0, 0), 1.0f, 4.0f}, // inside the box
        {Vector3f(0.5f, 0, 0), 0.0f, 0.0f}, // radius 0
        {Vector3f(0, 0.5f, 0), 5.0f, 0.0f}, // at the sample point (centre + half the y extent)
    };
    for (const Case& c : cases)
    {
        WindZoneEntry& zone = AddZone(kWindZoneSpherical, c.position, c.radius, 4.0f);
        const Vector3f force = ComputeWindForce(m_Zones, kCentre, kExtent, kWindZoneSpherical);
        EXPECT_NEAR(Magnitude(force), c.expectedLength, 1e-5f) << c.position.x << " r " << c.radius;
        EXPECT_FALSE(std::isnan(force.x));
        zone.m_Node.RemoveFromList();
    }

    // The direction points from the zone to the sample point.
    AddZone(kWindZoneSpherical, Vector3f(0, 0.5f, -3), 10.0f, 1.0f);
    const Vector3f force = ComputeWindForce(m_Zones, kCentre, kExtent, kWindZoneSpherical);
    EXPECT_NEAR(force.z, 1.0f, 1e-5f);
    EXPECT_EQ(ComputeWindForce(m_Zones, kCentre, kExtent, kWindZoneDirectional), Vector3f(0, 0, 0));
}

TEST_F(WindTest, DirectionalZonesSumAlongTheirForwardAxis)
{
    const Quaternionf toX(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f)); // forward (0,0,1) -> (1,0,0)
    AddZone(kWindZoneDirectional, Vector3f(5, 5, 5), 0.0f, 2.0f, toX);
    AddZone(kWindZoneDirectional, Vector3f(-9, 0, 1), 0.0f, 3.0f, toX);
    AddZone(kWindZoneSpherical, Vector3f(0, 0, 0), 100.0f, 7.0f); // never in the global sum
    const Vector3f force = ComputeWindForce(m_Zones, kCentre, kExtent, kWindZoneDirectional);
    EXPECT_NEAR(force.x, 5.0f, 1e-5f);
    EXPECT_NEAR(force.y, 0.0f, 1e-5f);
    EXPECT_NEAR(force.z, 0.0f, 1e-5f);
}

TEST_F(WindTest, ManagerHandsOverGlobalAndLocalWindOncePerFlag)
{
    TreeWindManager manager(&m_Zones);
    RecordingWind still, flagged, local, idleLocal;
    manager.GetTreeWinds().push_back({&still, true});

    // No zones: the current target direction with strength 0, and the first update fills the cache.
    manager.Update(0.0f);
    EXPECT_EQ(manager.GetGlobalWindComputations(), 1);
    EXPECT_EQ(still.lastDirection, Vector3f(0, 0, 1));
    EXPECT_EQ(still.lastStrength, 0.0f);
    EXPECT_EQ(still.changedFlags, 1);

    // Unflagged entries only record the time.
    manager.Update(0.0f);
    EXPECT_EQ(still.handOvers, 1);
    EXPECT_EQ(still.times, std::vector<float>{0.0f});
    EXPECT_EQ(manager.GetGlobalWindComputations(), 1); // same time: cached

    AddZone(kWindZoneDirectional, Vector3f(), 0.0f, 2.0f);
    AddZone(kWindZoneSpherical, Vector3f(0, 0.5f, -3), 10.0f, 1.0f);
    // The cache follows the previous update's time: it is refilled once per distinct time, so the
    // new zones show from the update after the time first moves.
    manager.Update(1.0f);
    EXPECT_EQ(manager.GetGlobalWindComputations(), 1);
    manager.GetTreeWinds().push_back({&flagged, true});
    LocalWindRecord record{kCentre, kExtent, &local, true};
    LocalWindRecord idle{kCentre, kExtent, &idleLocal, false};
    manager.GetLocalWinds().push_back(&record);
    manager.GetLocalWinds().push_back(&idle);
    manager.Update(2.0f);
    EXPECT_EQ(manager.GetGlobalWindComputations(), 2);
    manager.Update(2.0f);
    EXPECT_EQ(manager.GetGlobalWindComputations(), 3);
    manager.Update(2.0f);
    EXPECT_EQ(manager.GetGlobalWindComputations(), 3);
    EXPECT_NEAR(flagged.lastStrength, 2.0f, 1e-5f);
    EXPECT_EQ(flagged.advances, std::vector<float>{2.0f});
    EXPECT_NEAR(local.lastStrength, 3.0f, 1e-5f); // global 2 plus the spherical zone's 1, same way
    EXPECT_EQ(local.handOvers, 1);
    EXPECT_FALSE(record.m_NeedsUpdate);
    EXPECT_EQ(idleLocal.handOvers, 0);
    EXPECT_EQ(idleLocal.times.size(), 3u);
}

#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
float g_WindTime = 0.0f;
float WindTime()
{
    return g_WindTime;
}

// The start-up pass creates the zone list and the manager, whose step sits in slot 58 and reads
// the time source each frame.
TEST(TreeWindManager, StartUpInstallsTheUpdateInSlot58)
{
    RegisterRuntimeInitializeAndCleanup::RunInitializations();
    ASSERT_NE(GetWindZoneList(), nullptr);
    TreeWindManager* manager = GetTreeWindManager();
    ASSERT_NE(manager, nullptr);
    PlayerLoopPhaseFunction step = GetPlayerLoopCallbacks().phases[kPlayerLoopWindUpdateSlot];
    ASSERT_NE(step, nullptr);

    SetTreeWindTimeSource(&WindTime);
    // Two updates at one time leave the cache filled for it, whatever ran before.
    g_WindTime = 7.0f;
    step();
    step();
    const int before = manager->GetGlobalWindComputations();
    const float times[] = {8.0f, 8.0f, 9.0f, 9.0f, 9.0f};
    for (float t : times)
    {
        g_WindTime = t;
        step();
    }
    // One refill per distinct time, each once the previous update's time has moved to it.
    EXPECT_EQ(manager->GetGlobalWindComputations() - before, 2);
    SetTreeWindTimeSource(nullptr);
}
} // namespace
