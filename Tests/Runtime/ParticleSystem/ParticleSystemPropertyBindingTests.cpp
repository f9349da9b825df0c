// The particle system's animation binding: its rows sorted as signed CRC-32 values (the hashes
// checked against python's zlib.crc32), the name-to-value path a clip's curve takes (resolve,
// bind, write, read), unknown names and reference curves, and a write against a running update
// job, which waits for the job first (this file is also in the threaded test program).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/ParticleSystem/Modules/ColorModule.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"
#include "Tests/Runtime/ParticleSystem/ParticleRendererTestSupport.h"

using namespace ParticleRendererTest;

namespace
{
class ParticleSystemPropertyBindingTest : public ParticleRendererFixture
{
public:
    // A curve's path through the binding: resolve the name, bind the system.
    BoundProperty Bind(ParticleSystem* system, const char* name, bool reference = false, const TypeRecord** type = nullptr)
    {
        const ParticleSystemPropertyBinding& binding = *GetParticleSystemPropertyBinding();
        GenericBinding generic;
        generic.isObjectReference = reference ? 1 : 0;
        m_Resolved = binding.ResolveAttribute(core::string(name), reference, generic);
        BoundProperty bound;
        bound.targetObject = system;
        bound.binding = &binding;
        const TypeRecord* t = binding.BindTarget(system, generic, bound);
        if (type != nullptr)
            *type = t;
        return bound;
    }
    bool m_Resolved = false;
};
} // namespace

TEST_F(ParticleSystemPropertyBindingTest, RowsAreSortedAsSignedHashesAndFoundByName)
{
    ParticleSystemPropertyBinding* binding = GetParticleSystemPropertyBinding();
    ASSERT_NE(binding, nullptr);
    const dynamic_array<PropertyBindingRow>& rows = binding->GetTable().GetRows();
    ASSERT_GT(rows.size(), 100u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LE(static_cast<int32_t>(rows[i - 1].nameHash), static_cast<int32_t>(rows[i].nameHash)) << i;
    // zlib.crc32 of the names; the first has its top bit set and sorts among the first rows.
    EXPECT_EQ(ParticleBindingNameHash("InitialModule.startLifetime.scalar"), 0xB69DD5A2u);
    EXPECT_EQ(ParticleBindingNameHash("ColorModule.enabled"), 0x5DC96485u);
    EXPECT_EQ(ParticleBindingNameHash("looping"), 0x372B461Du);
    EXPECT_LT(static_cast<int32_t>(rows[0].nameHash), 0);
    for (const char* name : {"InitialModule.startLifetime.scalar", "ColorModule.enabled", "looping", "EmissionModule.rateOverTime.scalar"})
        EXPECT_NE(binding->GetTable().Find(name), nullptr) << name;
}

TEST_F(ParticleSystemPropertyBindingTest, CurvesDriveModuleValuesThroughTheBinding)
{
    ParticleSystem* system = MakeSystem();
    const TypeRecord* type = nullptr;
    BoundProperty enabled = Bind(system, "ColorModule.enabled", false, &type);
    EXPECT_TRUE(m_Resolved);
    ASSERT_NE(type, nullptr);
    struct Case
    {
        float value;
        bool on;
    };
    for (const Case& c : {Case{0.5f, true}, Case{0.0005f, false}, Case{-0.5f, true}, Case{0.001f, false}})
    {
        enabled.binding->WriteFloat(enabled, c.value);
        EXPECT_EQ(system->GetModules().color.enabled, c.on) << c.value;
        EXPECT_EQ(enabled.binding->ReadFloat(enabled), c.on ? 1.0f : 0.0f) << c.value;
    }

    // A clip's start-lifetime curve.
    BoundProperty lifetime = Bind(system, "InitialModule.startLifetime.scalar");
    EXPECT_TRUE(m_Resolved);
    lifetime.binding->WriteFloat(lifetime, 3.25f);
    EXPECT_EQ(lifetime.binding->ReadFloat(lifetime), 3.25f);

    // Names no module declares: not resolved, unbound, read as 0 and written to nothing.
    BoundProperty unknown = Bind(system, "ColorModule.notAField", false, &type);
    EXPECT_FALSE(m_Resolved);
    EXPECT_EQ(type, nullptr);
    EXPECT_EQ(unknown.binding->ReadFloat(unknown), 0.0f);
    unknown.binding->WriteFloat(unknown, 1.0f);
    // Reference curves never bind to a particle value.
    Bind(system, "ColorModule.enabled", true, &type);
    EXPECT_EQ(type, nullptr);
}

TEST_F(ParticleSystemPropertyBindingTest, AWriteWaitsForTheRunningUpdateJob)
{
    ParticleSystem* system = MakeSystem();
    struct Job
    {
        ParticleSystem* system;
        std::atomic<bool> started{false};
    } job{system};
    // The stand-in update: it turns the colour module off twice, the second time a while later.
    auto run = [](void* data) {
        Job& j = *static_cast<Job*>(data);
        j.system->GetModules().color.enabled = false;
        j.started.store(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        j.system->GetModules().color.enabled = false;
    };
    JobFence fence;
    ScheduleJob(fence, run, &job);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!job.started.load() && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    ASSERT_TRUE(job.started.load());
    system->updateFence = fence;
    system->jobPending = true;
    BoundProperty enabled = Bind(system, "ColorModule.enabled");
    enabled.binding->WriteFloat(enabled, 1.0f);
    EXPECT_FALSE(system->jobPending) << "the write waited for the job";
    EXPECT_TRUE(system->GetModules().color.enabled) << "and came after all of its writes";
}
