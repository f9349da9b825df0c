// The module block: the defaults a new system starts with, the module order, the seeded
// generators, and construction that is all or nothing when an allocation is refused.
#include <vector>

#include <gtest/gtest.h>

#include <cstdlib>

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/ParticleSystem/ParticleSystemModules.h"
#include "Tests/Runtime/Memory/BlockBudgetAllocator.h"
#include "Tests/Runtime/Memory/MemoryLogCapture.h"

TEST(ParticleSystemModules, ANewBlockHoldsTheDefaultsOfANewSystem)
{
    ParticleSystemModules* m = ParticleSystemModules::Create(kMemDefault);
    ASSERT_NE(m, nullptr);
    // Exactly the main, shape and emission modules are on.
    for (int i = 0; i < ParticleSystemModules::kModuleCount; ++i)
        EXPECT_EQ(m->GetModule(i)->enabled, i <= 2) << "module " << i;
    EXPECT_EQ(m->GetModule(0), &m->initial);
    EXPECT_EQ(m->GetModule(21), &m->customData);
    EXPECT_EQ(m->GetModule(22), nullptr);

    struct CurveCase
    {
        const char* what;
        const MinMaxCurve& curve;
        MinMaxCurveState state;
        float scalar;
    };
    const CurveCase curves[] = {
        {"startLifetime", m->initial.startLifetime, kMinMaxCurveConstant, 5.0f},
        {"startSpeed", m->initial.startSpeed, kMinMaxCurveConstant, 5.0f},
        {"startSize", m->initial.startSize, kMinMaxCurveConstant, 1.0f},
        {"gravityModifier", m->initial.gravityModifier, kMinMaxCurveConstant, 0.0f},
        {"rateOverTime", m->emission.rateOverTime, kMinMaxCurveConstant, 10.0f},
        {"rateOverDistance", m->emission.rateOverDistance, kMinMaxCurveConstant, 0.0f},
        {"burst countCurve", m->emission.bursts[0].countCurve, kMinMaxCurveConstant, 30.0f},
        {"size curve", m->size.curve, kMinMaxCurveCurve, 1.0f},
        {"rotation curve", m->rotation.curve, kMinMaxCurveConstant, 0.7853982f},
        {"frameOverTime", m->uv.frameOverTime, kMinMaxCurveCurve, 0.9999f},
        {"speedModifier", m->velocity.speedModifier, kMinMaxCurveConstant, 1.0f},
        {"clamp magnitude", m->clampVelocity.magnitude, kMinMaxCurveConstant, 1.0f},
        {"clamp drag", m->clampVelocity.drag, kMinMaxCurveConstant, 0.0f},
        {"noise strength", m->noise.strength, kMinMaxCurveConstant, 1.0f},
        {"bounce", m->collision.m_Bounce, kMinMaxCurveConstant, 1.0f},
        {"trail lifetime", m->trail.lifetime, kMinMaxCurveConstant, 1.0f},
        {"lights rangeCurve", m->lights.rangeCurve, kMinMaxCurveConstant, 1.0f},
        {"custom vector", m->customData.vectors[1][3], kMinMaxCurveConstant, 0.0f},
    };
    for (const CurveCase& c : curves)
    {
        EXPECT_EQ(c.curve.GetState(), c.state) << c.what;
        EXPECT_FLOAT_EQ(c.curve.scalar, c.scalar) << c.what;
        EXPECT_EQ(c.curve.label.identifier, kMemDefault.identifier) << c.what;
    }
    // The size curve is the optimized ramp: 0.5 at half its life.
    EXPECT_TRUE(m->size.curve.IsOptimized());
    EXPECT_FLOAT_EQ(m->size.curve.Evaluate(0.5f, 0.0f), 0.5f);

    EXPECT_EQ(m->initial.maxNumParticles, 1000);
    EXPECT_EQ(m->initial.startColor.GetMode(), kMinMaxGradientColor);
    EXPECT_EQ(ColorRGBA32(m->initial.startColor.maxColor), ColorRGBA32(255, 255, 255, 255));
    EXPECT_EQ(m->color.gradient.GetMode(), kMinMaxGradientGradient);
    ASSERT_NE(m->color.gradient.GetMaxGradientRecord(), nullptr);
    EXPECT_EQ(m->shape.type, 4);
    EXPECT_FLOAT_EQ(m->shape.arc.value, 360.0f);
    EXPECT_EQ(m->uv.sprites.size(), 1u);
    EXPECT_EQ(m->uv.uvChannelMask, -1);
    EXPECT_EQ(m->collision.collidesWith, 0xFFFFFFFFu);
    EXPECT_EQ(m->collision.maxCollisionShapes, 256);
    EXPECT_EQ(m->lights.maxLights, 20);
    EXPECT_EQ(m->trigger.inside, 1);
    EXPECT_EQ(m->customData.vectorComponentCounts[1], 4);
    EXPECT_TRUE(m->sub.subEmitters.empty());

    // No bursts until "m_BurstCount" says so; then one burst of 30 at time 0 with one cycle.
    EXPECT_EQ(m->emission.GetBurstCount(), 0);
    m->emission.m_BurstCount = 1;
    ASSERT_EQ(m->emission.GetBurstCount(), 1);
    EXPECT_EQ(m->emission.bursts[0].time, 0.0f);
    EXPECT_EQ(m->emission.bursts[0].countCurve.scalar, 30.0f);
    EXPECT_EQ(m->emission.bursts[0].cycleCount, 1);
    m->emission.m_BurstCount = 99;
    EXPECT_EQ(m->emission.GetBurstCount(), EmissionModule::kMaxNumBursts);

    // A trail, once enabled, dies with its particles and takes their colour.
    EXPECT_TRUE(m->trail.dieWithParticles);
    EXPECT_TRUE(m->trail.inheritParticleColor);
    EXPECT_EQ(m->trail.mode, TrailModule::kModePerParticle);

    // The force, collision and lights generators start from seed 0.
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_EQ(m->force.random.x[lane], 0u);
        EXPECT_EQ(m->force.random.y[lane], 1u);
        EXPECT_EQ(m->collision.m_Random.z[lane], 0x6C078966u);
        EXPECT_EQ(m->collision.m_Random.w[lane], 0x714ACB3Fu);
    }
    EXPECT_EQ(m->lights.random.w, 0x714ACB3Fu);

    m->initial.maxNumParticles = -5;
    EXPECT_EQ(m->initial.GetMaxNumParticles(), 0);
    ParticleSystemModules::Destroy(m, kMemDefault);
}

// The whole check in a process of its own: the test program runs without an active memory
// manager (everything goes to the fallback heap), and only an active one serves custom labels.
int RunRefusedAllocationCheck()
{
    MemoryManager& manager = GetMemoryManager();
    manager.ThreadInitialize(MemoryManager::kMainThreadTempBlockSize);
    if (!manager.IsActive())
        return 10;
    MemoryLogCapture quiet;
    BlockBudgetAllocator allocator("PARTICLE_BUDGET");
    MemLabelId label = manager.AddCustomAllocator(&allocator);
    if (label.identifier < 144)
        return 11;
    // How many blocks a whole block takes.
    allocator.budget = 1 << 20;
    ParticleSystemModules* whole = ParticleSystemModules::Create(label);
    if (whole == nullptr)
        return 12;
    const int needed = static_cast<int>(allocator.taken.size());
    ParticleSystemModules::Destroy(whole, label);
    if (needed <= 2 || allocator.Live() != 0)
        return 13;
    for (int budget = 0; budget < needed; ++budget)
    {
        allocator.budget = budget;
        allocator.taken.clear();
        allocator.given.clear();
        if (ParticleSystemModules::Create(label) != nullptr)
            return 14;
        // Everything taken was given back, the newest first.
        const std::vector<void*> reversed(allocator.taken.rbegin(), allocator.taken.rend());
        if (allocator.given != reversed || static_cast<int>(allocator.taken.size()) != budget)
            return 15;
    }
    return 0;
}

TEST(ParticleSystemModules, ARefusedAllocationUnwindsEverythingInReverseOrder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(RunRefusedAllocationCheck()), ::testing::ExitedWithCode(0), "");
}
