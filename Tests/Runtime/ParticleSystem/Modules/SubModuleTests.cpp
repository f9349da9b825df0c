// The sub-emitter module: the stored form with its oldest fields and element versions, the live,
// deduplicated listing and its counts, and the timing of birth emission against the child's start
// delay and length.
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/ParticleSystem/Modules/SubModuleTransfer.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdateData.h"
#include "Tests/Runtime/BaseClasses/SerializeBytes.h"
#include "Tests/Runtime/ParticleSystem/ParticleSystemTestFixture.h"
#include "Tests/Runtime/Serialize/CheckedReadTestSupport.h"

namespace sub_module_tests
{
// Reads and writes a module as a root object. Transfer only forwards, so the layout is the
// module's own, and the type name matches the two older stored forms below, whose bytes are read
// back into this type.
struct SubRoot
{
    SubModule module{kMemTempAlloc};
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        module.Transfer(transfer);
    }
};

// A version-1 node: the six fixed references.
struct StoredVersion1
{
    // Ids in the order of kNames: two births, two collisions, two deaths. 0 is a null reference.
    int32_t references[6] = {0, 0, 0, 0, 0, 0};
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is stored with the node, which is how the reader can tell this layout from
        // the list form.
        transfer.SetVersion(1);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        // The bool takes one byte; the padding after it has to match what the reader skips, or
        // every reference would be read from the wrong offset.
        transfer.Align();
        static const char* const kNames[6] = {"subEmitterBirth", "subEmitterBirth1", "subEmitterCollision", "subEmitterCollision1",
            "subEmitterDeath", "subEmitterDeath1"};
        for (int i = 0; i < 6; ++i)
        {
            PPtr<ParticleSystem> reference(references[i]);
            transfer.Transfer(reference, kNames[i]);
        }
    }
};

// An element stored at version 1.
struct OldElement
{
    int32_t emitter = 0;
    int32_t type = 0;
    int32_t properties = 0;
    static const char* GetTypeString() { return "SubEmitterData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The element carries a version of its own, apart from that of the module around it.
        transfer.SetVersion(1);
        PPtr<ParticleSystem> system(emitter);
        transfer.Transfer(system, "emitter");
        transfer.Transfer(type, "type");
        transfer.Transfer(properties, "properties");
    }
};
struct StoredOldElements
{
    dynamic_array<OldElement> subEmitters{kMemTempAlloc};
    static const char* GetTypeString() { return "SubModule"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The module is at version 2 here so that the list itself is read in the current way and
        // just the elements are old.
        transfer.SetVersion(2);
        bool enabled = true;
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(subEmitters, "subEmitters");
        transfer.Align();
    }
};

TEST(SubModuleStoredForm, OldestFieldsAndElementVersions)
{
    struct Case
    {
        const char* name;
        // The slot decides the type: 41 in slot 0 becomes a birth entry and 42 in slot 5 a death
        // entry, while the null slots between them leave nothing. Six nulls still give one null
        // birth entry.
        int32_t references[6];
        std::vector<ParticleSubEmitterEntry> expect;
    } cases[] = {
        {"birth and second death", {41, 0, 0, 0, 0, 42}, {{41, kParticleSubEmitterBirth, 0}, {42, kParticleSubEmitterDeath, 0}}},
        {"all six null", {0, 0, 0, 0, 0, 0}, {{0, kParticleSubEmitterBirth, 0}}},
        {"collisions in order", {0, 0, 7, 8, 0, 0}, {{7, kParticleSubEmitterCollision, 0}, {8, kParticleSubEmitterCollision, 0}}},
    };
    for (const Case& c : cases)
    {
        StoredVersion1 stored;
        std::copy(std::begin(c.references), std::end(c.references), stored.references);
        const StoredObject s = Store(stored);
        SubRoot read;
        // The list starts filled, so a read that appended would end one entry too long and fail
        // the size check.
        read.module.subEmitters.push_back(ParticleSubEmitterEntry{99, 1, 1}); // replaced
        CheckedRead(s.tree, s.bytes, read);
        // An assertion that stops the test, because the loop below indexes the list by the
        // expected size.
        ASSERT_EQ(read.module.subEmitters.size(), c.expect.size()) << c.name;
        EXPECT_TRUE(read.module.enabled) << c.name;
        for (size_t i = 0; i < c.expect.size(); ++i)
        {
            EXPECT_EQ(read.module.subEmitters[i].emitter, c.expect[i].emitter) << c.name;
            EXPECT_EQ(read.module.subEmitters[i].type, c.expect[i].type) << c.name;
            EXPECT_EQ(read.module.subEmitters[i].properties, 0) << c.name;
        }
    }

    // A version-1 element loses the lifetime bit it could not have had.
    StoredOldElements old;
    old.subEmitters.push_back(OldElement{5, 2, 15});
    const StoredObject s = Store(old);
    SubRoot read;
    CheckedRead(s.tree, s.bytes, read);
    ASSERT_EQ(read.module.subEmitters.size(), 1u);
    // 15 is binary 1111 and 7 is 0111: the bit of value 8 is cleared and the lower three stay.
    EXPECT_EQ(read.module.subEmitters[0].properties, 7);
    EXPECT_EQ(read.module.subEmitters[0].type, 2);

    // The current form: 12 bytes per element in the binary kinds, types stored unclamped.
    SubRoot current;
    current.module.enabled = true;
    // Type 9 lies beyond the named types and 15 includes the bit of value 8; both must come back
    // unchanged at the current version.
    current.module.subEmitters.push_back(ParticleSubEmitterEntry{3, 9, 15});
    const StoredObject now = Store(current);
    EXPECT_EQ(now.tree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(now.bytes.size(), 4u + 4u + 12u + 8u);
    // The first pass reads with the help of the stored tree, the second from the bytes alone.
    for (int binary = 0; binary < 2; ++binary)
    {
        SubRoot back;
        if (binary != 0)
            ReadBytes<BinaryReadTransfer>(now.bytes, back);
        else
            CheckedRead(now.tree, now.bytes, back);
        ASSERT_EQ(back.module.subEmitters.size(), 1u);
        EXPECT_EQ(back.module.subEmitters[0].type, 9);
        EXPECT_EQ(back.module.subEmitters[0].properties, 15);
    }
}

class SubModuleTest : public ParticleSystemFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, since MakeSystem belongs to the fixture it prepares.
        ParticleSystemFixture::SetUp();
        parent = MakeSystem("Parent");
        parent->GetModules().sub.enabled = true;
    }
    ParticleSystem* AddChild(int32_t type, int32_t properties = 0, const char* name = "Child")
    {
        ParticleSystem* child = MakeSystem(name);
        child->GetModules().shape.enabled = false;
        // The entry holds the child's instance id, not a pointer, and is appended, so entries
        // stand in the order of the calls.
        parent->GetModules().sub.subEmitters.push_back(ParticleSubEmitterEntry{child->GetInstanceID(), type, properties});
        return child;
    }
    ParticleSystem* parent = nullptr;
};

TEST_F(SubModuleTest, ListingCountsAndDuplicates)
{
    SubModule& sub = parent->GetModules().sub;
    // One null element counts 0, two count 2.
    sub.subEmitters.push_back(ParticleSubEmitterEntry{0, 0, 0});
    EXPECT_EQ(sub.CountSubEmitterEntries(), 0u);
    sub.subEmitters.push_back(ParticleSubEmitterEntry{0, 0, 0});
    EXPECT_EQ(sub.CountSubEmitterEntries(), 2u);
    sub.subEmitters.clear();

    ParticleSystem* death = AddChild(kParticleSubEmitterDeath, 2);
    sub.subEmitters.push_back(ParticleSubEmitterEntry{death->GetInstanceID(), 5, 0}); // every type above 1 is death
    ParticleSystem* birth = AddChild(kParticleSubEmitterBirth);
    ParticleSystem* asleep = AddChild(kParticleSubEmitterCollision);
    asleep->GetGameObject()->Deactivate(0);
    sub.subEmitters.push_back(ParticleSubEmitterEntry{parent->GetInstanceID(), kParticleSubEmitterBirth, 0}); // itself
    // The count is of raw entries: the death child, its duplicate, the birth child, the inactive
    // one and the parent itself.
    EXPECT_EQ(sub.CountSubEmitterEntries(), 5u);
    // The first entry's properties value of 2 is the only nonzero one in the list, so the answer
    // rests on it.
    EXPECT_TRUE(sub.InheritsSize());

    // GetSubEmitters is given no buffer size, so both arrays are sized by the raw count, which is
    // at least as large as the listing.
    std::vector<ParticleSystem*> systems(sub.CountSubEmitterEntries());
    std::vector<int32_t> properties(systems.size());
    // Starting at -1 shows whether each count is really written, even when it is 0.
    int32_t births = -1, collisions = -1, deaths = -1;
    // Of five entries two remain: the duplicate, the inactive child and the parent itself drop
    // out.
    const size_t total = sub.GetSubEmitters(systems.data(), properties.data(), &births, &collisions, &deaths, parent);
    ASSERT_EQ(total, 2u);
    // Births are listed before deaths, although the death child was added first.
    EXPECT_EQ(systems[0], birth);
    EXPECT_EQ(systems[1], death);
    // The duplicate had properties 0, so the first entry's value is the one kept.
    EXPECT_EQ(properties[1], 2);
    EXPECT_EQ(births, 1);
    EXPECT_EQ(collisions, 0);
    EXPECT_EQ(deaths, 1);

    // The step's lists: the duplicate death emits once per death.
    ParticleSystemUpdateData data(kMemTempAlloc);
    parent->PrepareUpdate(data);
    EXPECT_EQ(data.subEmitters.size(), 2u);
    EXPECT_EQ(data.deathCount, 1);

    sub.enabled = false;
    // The properties array may be null. A disabled module still writes the counts, replacing the 1
    // birth and 1 death from before.
    EXPECT_EQ(sub.GetSubEmitters(systems.data(), nullptr, &births, &collisions, &deaths), 0u);
    EXPECT_EQ(births + collisions + deaths, 0);
}

TEST_F(SubModuleTest, BirthEmissionFollowsTheChildsDelayAndLength)
{
    ParticleSystem* child = AddChild(kParticleSubEmitterBirth);
    ParticleSystemMainSettings& childSettings = child->GetMainSettings();
    childSettings.startDelay.Reset(kMinMaxCurveConstant, 0.5f);
    childSettings.looping = false;
    // With the delay of 0.5 s the child emits while the parent particle's age is between about 0.5
    // s and 1.5 s.
    childSettings.lengthInSec = 1.0f;
    child->GetModules().emission.rateOverTime.Reset(kMinMaxCurveConstant, 100.0f);
    ParticleSystemUpdateData data(kMemTempAlloc);
    parent->PrepareUpdate(data);
    ASSERT_EQ(data.birthCount, 1);
    ParticleSystemParticles& p = parent->GetParticles();
    // The accumulator for the single birth emitter must exist before the loop writes to
    // emitAccumulator[0].
    p.EnsureEmitAccumulators(1);
    EmitTestParticles(p, 1000, 1, parent->GetState().random, 0.0f, 2.0f); // a life of 2 s

    struct Case
    {
        float parentAge; // seconds
        bool emits;
    } cases[] = {{0.3f, false}, {0.45f, false}, {0.6f, true}, {1.0f, true}, {1.45f, true}, {1.55f, false}, {1.9f, false}};
    const float dt = 0.1f;
    for (const Case& c : cases)
    {
        child->ClearParticles();
        // Age is kept as a percentage of the 2 s life: 0.6 s becomes 30.
        p.agePercent[0] = c.parentAge / 2.0f * 100.0f;
        // A fraction left over from the previous case would otherwise add to this one's emission.
        p.emitAccumulator[0][0] = 0.0f;
        SubModule::PostUpdate(data, p, 0, p.GetParticleCount(), dt);
        EXPECT_EQ(child->GetParticleCount() > 0, c.emits) << "parent age " << c.parentAge;
        if (c.emits)
        {
            // 100 per second over 0.1 s is 10 particles, and the limit leaves room for one more
            // from rounding.
            EXPECT_LE(child->GetParticleCount(), 11u) << c.parentAge; // about rate × dt
        }
    }
}
} // namespace sub_module_tests
