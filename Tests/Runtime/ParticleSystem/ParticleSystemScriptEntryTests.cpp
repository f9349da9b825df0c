// The particle script entries' walks: playing and simulating with children, sub-emitters driven by
// their parents, a sub-emitter met before its parent, the restart of sub-emitters at time 0, the
// registrations under the managed names, and the texture-sheet tile count.
#include <gtest/gtest.h>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/ParticleSystem/Modules/SubModule.h"
#include "Runtime/ParticleSystem/Modules/UVModule.h"
#include "Runtime/Scripting/ScriptingInternalCalls.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

using namespace ParticleRendererTest;

namespace
{
class ParticleSystemScriptEntryTest : public ParticleRendererFixture
{
public:
    // A parent system whose child object holds a system that is also the parent's sub-emitter,
    // and a second, ordinary child system.
    void MakeFamily()
    {
        parent = MakeSystem(nullptr, "Parent");
        sub = MakeSystem(nullptr, "Sub");
        other = MakeSystem(nullptr, "Other");
        sub->GetGameObject()->QueryTransform()->SetParent(parent->GetGameObject()->QueryTransform());
        other->GetGameObject()->QueryTransform()->SetParent(parent->GetGameObject()->QueryTransform());
        SubModule& module = parent->GetModules().sub;
        module.enabled = true;
        module.subEmitters.push_back(ParticleSubEmitterEntry{sub->GetInstanceID(), 0, 0});
    }
    Transform& TransformOf(ParticleSystem* system) { return *system->GetGameObject()->QueryTransform(); }

    ParticleSystem* parent = nullptr;
    ParticleSystem* sub = nullptr;
    ParticleSystem* other = nullptr;
};
} // namespace

TEST_F(ParticleSystemScriptEntryTest, PlayWithChildrenLeavesSubEmittersToTheirParent)
{
    MakeFamily();
    dynamic_array<ParticleSystem*> requested(kMemTempAlloc);
    ParticleSystem::PlayRecursive(TransformOf(parent), true, requested);
    EXPECT_TRUE(parent->IsPlaying());
    EXPECT_TRUE(other->IsPlaying());
    EXPECT_FALSE(sub->IsPlaying()) << "its parent drives it";
    ASSERT_EQ(requested.size(), 1u);
    EXPECT_EQ(requested[0], sub);

    // Without children only the system itself.
    ParticleSystem* alone = MakeSystem(nullptr, "Alone");
    ParticleSystem* child = MakeSystem(nullptr, "Child");
    TransformOf(child).SetParent(&TransformOf(alone));
    requested.clear();
    ParticleSystem::PlayRecursive(TransformOf(alone), false, requested);
    EXPECT_TRUE(alone->IsPlaying());
    EXPECT_FALSE(child->IsPlaying());

    // A sub-emitter whose own transform comes first is not in the list yet: it plays.
    ParticleSystem* first = MakeSystem(nullptr, "First");
    ParticleSystem* later = MakeSystem(nullptr, "Later");
    TransformOf(later).SetParent(&TransformOf(first));
    later->GetModules().sub.enabled = true;
    later->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{first->GetInstanceID(), 0, 0});
    requested.clear();
    ParticleSystem::PlayRecursive(TransformOf(first), true, requested);
    EXPECT_TRUE(first->IsPlaying());
    EXPECT_TRUE(later->IsPlaying());
}

TEST_F(ParticleSystemScriptEntryTest, SimulateWithRestartStartsTheSubEmittersAtZeroFirst)
{
    MakeFamily();
    dynamic_array<ParticleSystem*> requested(kMemTempAlloc);
    LogCapture log;
    ParticleSystem::SimulateRecursive(TransformOf(parent), true, ParticleSystem::kSimulateRestart, requested, 1.5f);
    // Newborn parent particles start their birth sub-emitter carry at 0, not at what the storage held.
    EXPECT_EQ(log.CountContaining("emission rate gives more particles"), 0u);
    EXPECT_TRUE(parent->IsPaused());
    EXPECT_TRUE(other->IsPaused());
    EXPECT_NEAR(parent->GetState().cycleTime, 1.5f, 1e-3f);
    EXPECT_NEAR(other->GetState().cycleTime, 1.5f, 1e-3f);
    EXPECT_TRUE(sub->IsPaused()) << "restarted by its parent's walk";
    EXPECT_EQ(sub->GetState().cycleTime, 0.0f) << "at time 0, never by the parent's time";

    // Without restart the sub-emitter is left as it is.
    ParticleSystem* single = MakeSystem(nullptr, "Single");
    ParticleSystem* singleSub = MakeSystem(nullptr, "SingleSub");
    single->GetModules().sub.enabled = true;
    single->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{singleSub->GetInstanceID(), 0, 0});
    requested.clear();
    ParticleSystem::SimulateRecursive(TransformOf(single), false, 0, requested, 0.5f);
    EXPECT_TRUE(single->IsPaused());
    EXPECT_TRUE(singleSub->IsStopped());
}

TEST_F(ParticleSystemScriptEntryTest, NativesAreRegisteredAndTheTileCountFollowsTheSheet)
{
    for (const char* name : {"OndrelEngine.ParticleSystem::Play", "OndrelEngine.ParticleSystem::Simulate"})
    {
        const int index = FindInternalCallIndex(name);
        ASSERT_GE(index, 0) << name;
        EXPECT_NE(GetInternalCallRegistrationList().GetRoutine(static_cast<size_t>(index)), nullptr) << name;
    }
    ParticleSystem* system = MakeSystem();
    UVModule& uv = system->GetModules().uv;
    uv.tilesX = 4;
    uv.tilesY = 3;
    uv.enabled = false;
    int x = 0, y = 0;
    ParticleSystem::GetUVTileCount(system->GetModules(), x, y);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(y, 1);
    uv.enabled = true;
    ParticleSystem::GetUVTileCount(system->GetModules(), x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
}
