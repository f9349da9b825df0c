// Behaviour message dispatch over a recording host: range search by (unsigned id, signed
// layer), argument lists of three and four parameters, unknown message bits, throwing
// behaviours, a sender that turns invalid, and skipped entries.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "Runtime/Animation/StateMachineBehaviourPlayer.h"
#include "Runtime/Utilities/Format.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Describes how one scripted behaviour reacts. The host passes its address as both the managed
// instance and the method handle, so one record answers all later questions about it.
struct FakeBehaviourScript
{
    bool enabled = true;
    bool managed = true;
    int parameters = 3; // 0: the script has no such method
    bool throws = false;
};

struct RecordedCall
{
    int32_t instanceID;
    int slot;
    // Copies of the pointers only. What they point to may be read after the call only if it is
    // still alive then.
    std::vector<void*> arguments;
    int32_t second; // the value behind the second argument, read during the call
};

// Plays both the host that runs scripts and the sender that owns the behaviours, so a test
// controls both ends and finds every invocation in calls.
class RecordingBehaviourHost : public IStateMachineBehaviourHost, public IStateMachineBehaviourSender
{
public:
    bool Resolve(int32_t instanceID, Behaviour& out) override
    {
        auto it = scripts.find(instanceID);
        if (it == scripts.end() || !it->second.managed)
            return false;
        // The ID itself is packed into the pointer so Invoke can recover it. It points to no
        // object and must not be dereferenced.
        out.object = reinterpret_cast<Object*>(static_cast<intptr_t>(instanceID));
        // Points into the map. Entries of a std::map stay in place when others are added, so the
        // address remains valid.
        out.instance = &it->second;
        out.enabled = it->second.enabled;
        return true;
    }
    ScriptingMethodPtr GetCachedMethod(const Behaviour& behaviour, int slot) override
    {
        // Invoke is not told the slot, so it is remembered here. The recorded slot is right only
        // while each method look-up is directly followed by its own call.
        lastSlot = slot;
        const FakeBehaviourScript* script = static_cast<const FakeBehaviourScript*>(behaviour.instance);
        return script->parameters == 0 ? nullptr : reinterpret_cast<ScriptingMethodPtr>(const_cast<FakeBehaviourScript*>(script));
    }
    int GetParameterCount(ScriptingMethodPtr method) override { return reinterpret_cast<const FakeBehaviourScript*>(method)->parameters; }
    ScriptingObjectPtr GetManagedObject(Object*) override { return &animatorObject; }
    bool Invoke(const Behaviour& behaviour, ScriptingMethodPtr method, void** arguments, int count) override
    {
        // Reads through the second argument as a 32-bit integer, so each message must pass at
        // least two arguments and the second must point to such a value.
        calls.push_back({static_cast<int32_t>(reinterpret_cast<intptr_t>(behaviour.object)), lastSlot, std::vector<void*>(arguments, arguments + count),
                         *static_cast<int32_t*>(arguments[1])});
        // Tested after the call is recorded, so the size is at least 1 and the default of 0 never
        // triggers. A value of 1 makes the sender invalid during the first call.
        if (invalidateAfterCalls == calls.size())
            valid = false;
        // The call is recorded even when the script throws. False tells the player that it did not
        // complete.
        return !reinterpret_cast<const FakeBehaviourScript*>(method)->throws;
    }

    bool IsValid() const override { return valid; }
    bool IsBehaviourSenderEnabled() const override { return true; }
    const StateMachineBehaviourVector* GetStateMachineBehaviours() const override { return &behaviours; }
    const quorrel::StateMachineBehaviourDescription* GetBehaviourDescription() const override { return &description; }

    std::map<int32_t, FakeBehaviourScript> scripts;
    StateMachineBehaviourVector behaviours;
    quorrel::StateMachineBehaviourDescription description;
    std::vector<RecordedCall> calls;
    size_t invalidateAfterCalls = 0;
    bool valid = true;
    int lastSlot = -1;
    int animatorObject = 0;
};

class StateMachineBehaviourPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The host is a global setting, so the previous one is kept and TearDown restores it.
        m_Previous = SetStateMachineBehaviourHost(&host);
        for (int32_t id : {100, 101, 102, 103})
        {
            host.behaviours.push_back(id);
            host.scripts[id] = FakeBehaviourScript();
        }
        // (5, -1): behaviour 3; (5, 0): behaviours 0, 1, a stale index, 2; (0x80000000, 0): 1.
        host.description.ranges.push_back({5, -1, 0, 1});
        // The fields are id, layer, first index and count. This range covers positions 1 to 4 of
        // the index list, which are 0, 1, 9 and 2: instances 100, 101, nothing for 9, and 102.
        // Ranges are listed in ascending order of unsigned id, then signed layer.
        host.description.ranges.push_back({5, 0, 1, 4});
        host.description.ranges.push_back({0x80000000u, 0, 5, 1});
        for (uint32_t index : {3u, 0u, 1u, 9u, 2u, 1u})
            host.description.indices.push_back(index);
        player.Bind(nullptr, handle);
    }
    void TearDown() override { SetStateMachineBehaviourHost(m_Previous); }

    // Declared before the player, which keeps a pointer to it, so the host is also destroyed after
    // the player.
    RecordingBehaviourHost host;
    HPlayable handle;
    StateMachineBehaviourPlayer player{&host};
    int stateInfo = 0;
    IStateMachineBehaviourHost* m_Previous = nullptr;
};
} // namespace

// The number of parameters a script's method declares decides whether the playable handle is added
// to the base arguments.
TEST_F(StateMachineBehaviourPlayerTest, ArgumentsOfThreeAndFourParameters)
{
    host.scripts[100].parameters = 4;
    host.scripts[102].parameters = 0; // no such method: skipped without error
    LogCapture log;
    // Of the four entries in the range, the stale index and the script without the method drop
    // out, leaving 100 with four arguments and 101 with three.
    EXPECT_TRUE(player.SendStateMessage(&stateInfo, 5, 0, kStateEnter));
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].instanceID, 100);
    EXPECT_EQ(host.calls[0].slot, 22);
    ASSERT_EQ(host.calls[0].arguments.size(), 4u);
    EXPECT_EQ(host.calls[0].arguments[0], &host.animatorObject);
    EXPECT_EQ(host.calls[0].arguments[1], &stateInfo);
    ASSERT_NE(host.calls[0].arguments[3], nullptr);
    // Node and version are compared, not the address, because the handle may be passed as a copy.
    const HPlayable& passed = *static_cast<HPlayable*>(host.calls[0].arguments[3]);
    EXPECT_EQ(passed.node, handle.node);
    EXPECT_EQ(passed.version, handle.version);
    EXPECT_EQ(host.calls[1].instanceID, 101);
    EXPECT_EQ(host.calls[1].arguments.size(), 3u);
    EXPECT_EQ(log.Entries().size(), 0u);

    // A state-machine message: two base arguments, the handle as a third.
    host.calls.clear();
    host.scripts[103].parameters = 3;
    EXPECT_TRUE(player.SendStateMachineMessage(5, -1, kStateMachineExit));
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].slot, 28);
    EXPECT_EQ(host.calls[0].arguments.size(), 3u);
    // For state-machine messages the second argument is the id itself, here 5, where state
    // messages pass the state info.
    EXPECT_EQ(host.calls[0].second, 5);
}

// The cases cover exact hits, a known id on an absent layer (5, 1), and ids below the first and
// above the last range.
TEST_F(StateMachineBehaviourPlayerTest, RangeSearchUsesUnsignedIdsAndSignedLayers)
{
    struct Case
    {
        uint32_t id;
        int32_t layer;
        size_t calls;
    };
    // Layer -1 must be told apart from layer 0 under the same id, and 0x80000000 must rank above
    // 5, which it would not as a signed number. The pair (5, 0) gives three calls because one of
    // its four indices is stale.
    for (Case c : {Case{5, -1, 1}, Case{5, 0, 3}, Case{0x80000000u, 0, 1}, Case{5, 1, 0}, Case{4, 0, 0}, Case{0x80000001u, 0, 0}})
    {
        host.calls.clear();
        EXPECT_EQ(player.SendStateMessage(&stateInfo, c.id, c.layer, kStateUpdate), c.calls > 0) << c.id << " " << c.layer;
        EXPECT_EQ(host.calls.size(), c.calls) << c.id << " " << c.layer;
    }
}

// A message must be exactly one known bit. The values tried are a bit past the last one, two bits
// together, and none.
TEST_F(StateMachineBehaviourPlayerTest, UnknownBitsWarnOncePerBehaviour)
{
    host.scripts[101].enabled = false; // skipped before the message is looked at
    for (uint32_t bits : {128u, 3u, 0u})
    {
        LogCapture log;
        EXPECT_FALSE(player.SendStateMessage(&stateInfo, 5, 0, bits));
        // With 101 disabled and the stale index ignored, 100 and 102 remain, hence two warnings
        // per message. The capture is new for each value, so counts do not add up.
        EXPECT_EQ(log.CountContaining(Format("Unknow Message ID: %x", bits).c_str()), 2u) << bits;
        EXPECT_TRUE(host.calls.empty());
    }
    LogCapture log;
    player.SendStateMessage(&stateInfo, 5, 0, 128);
    // The id is printed in hexadecimal, so 128 appears as 80. The literal text checks this without
    // relying on Format.
    EXPECT_EQ(log.CountContaining("Unknow Message ID: 80"), 2u);
}

// The return value says whether at least one behaviour completed, not whether all did.
TEST_F(StateMachineBehaviourPlayerTest, ThrowingGoneAndInvalidatingBehaviours)
{
    host.scripts[100].throws = true;
    EXPECT_TRUE(player.SendStateMessage(&stateInfo, 5, 0, kStateExit)); // 101 and 102 completed
    EXPECT_EQ(host.calls.size(), 3u);

    host.calls.clear();
    host.scripts[101].throws = true;
    host.scripts[102].managed = false; // no managed instance: skipped
    // Now 100 and 101 both throw and 102 cannot be resolved, so nothing completes. The two
    // throwing calls are still recorded.
    EXPECT_FALSE(player.SendStateMessage(&stateInfo, 5, 0, kStateExit));
    EXPECT_EQ(host.calls.size(), 2u);

    // The first call unbinds the animator: nothing more is called.
    host.calls.clear();
    host.scripts[100].throws = false;
    host.invalidateAfterCalls = 1;
    // Still true, because the first call completed before the sender turned invalid. Validity has
    // to be checked again between calls, or 101 and 102 would be called as well.
    EXPECT_TRUE(player.SendStateMessage(&stateInfo, 5, 0, kStateMove));
    EXPECT_EQ(host.calls.size(), 1u);
    EXPECT_FALSE(player.IsBehaviourSenderValid());
}

// Each of the seven message bits maps to 22 plus its bit position: 1 gives 22, 8 gives 25 and 64
// gives 28. No bit, several bits or a bit beyond these give -1.
TEST(StateMachineBehaviourPlayer, MessageSlots)
{
    const uint32_t bits[] = {1, 2, 4, 8, 16, 32, 64};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(StateMachineMessageSlot(bits[i]), 22 + i);
    for (uint32_t other : {0u, 3u, 128u, 0x80000000u})
        EXPECT_EQ(StateMachineMessageSlot(other), -1);
}
