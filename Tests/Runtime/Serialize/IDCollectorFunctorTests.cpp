/*
 * Checks the reference-remapping transfer and the object collector built on it. The first test
 * walks plain structs with a functor that records each id together with the flags in force, so the
 * flag stack shows up in the result. The second builds a small graph of real objects and compares
 * the set of ids reached from one of them.
 */
#include "Runtime/Serialize/IDCollectorFunctor.h"

#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Tests/Runtime/Serialize/PersistentTestSupport.h"

namespace
{
class RecordingFunctor : public GenerateIDFunctor
{
public:
    int32_t GenerateInstanceID(int32_t id, TransferMetaFlags flags) override
    {
        seen.emplace_back(id, flags);
        // Zero is the default, so every visited reference is given id 0 unless a test sets another
        // value; the id is recorded before that.
        return replacement;
    }
    std::vector<std::pair<int32_t, TransferMetaFlags>> seen;
    int32_t replacement = 0;
};

struct CollectorInner
{
    TestPPtr reference;
    static const char* GetTypeString() { return "Inner"; }
    template<class T>
    void Transfer(T& transfer) { transfer.Transfer(reference, "reference", 0x41); }
};

struct Outer
{
    CollectorInner inner;
    TestPPtr plain;
    std::vector<TestPPtr> list;
    static const char* GetTypeString() { return "Outer"; }
    template<class T>
    void Transfer(T& transfer)
    {
        transfer.Transfer(inner, "inner", 0x2);
        transfer.Transfer(plain, "plain");
        transfer.Transfer(list, "list", 0x40);
    }
};

TEST(ReferenceRemapTransfer, MetaFlagsAreTheUnionOfEnclosingFields)
{
    Outer outer;
    outer.inner.reference.instanceID = 5;
    outer.plain.instanceID = 6;
    outer.list = {{7}, {8}};
    RecordingFunctor functor;
    ReferenceRemapTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);
    transfer.Transfer(outer, "Base");
    // Flags add up along the path: inner 0x2 with reference 0x41 gives 0x43, plain gets 0, and
    // each list element carries the list's 0x40.
    const std::vector<std::pair<int32_t, TransferMetaFlags>> expected = {{5, 0x43}, {6, 0}, {7, 0x40}, {8, 0x40}};
    EXPECT_EQ(expected, functor.seen);
    EXPECT_EQ(0u, transfer.GetMetaFlags());
    transfer.PushMetaFlag(0x1);
    transfer.PushMetaFlag(0x40);
    EXPECT_EQ(0x41u, transfer.GetMetaFlags());
    // A pop brings back the union that held before the push, here 0x1, rather than clearing bits.
    transfer.PopMetaFlag();
    EXPECT_EQ(0x1u, transfer.GetMetaFlags());
}

class IDCollectorTest : public ObjectModelFixture
{
};

TEST_F(IDCollectorTest, FollowsStrongReferencesOnlyAndEndsCycles)
{
    auto make = [] { return static_cast<MaterialThing*>(Object::Produce(&ClassType::Material, &ClassType::Material, 0, kMemBaseObject, kCreateObjectDefault)); };
    MaterialThing* a = make();
    MaterialThing* b = make();
    MaterialThing* c = make();
    MaterialThing* d = make();
    a->m_Strong.instanceID = b->GetInstanceID();
    b->m_Strong.instanceID = a->GetInstanceID();
    // The weak link is the sole way to c, and d hangs off c, so both stay out of the expected set,
    // while a and b form the cycle.
    a->m_Weak.instanceID = c->GetInstanceID();
    c->m_Strong.instanceID = d->GetInstanceID();
    InstanceIDSet set;
    CollectReferencedObjects(a->GetInstanceID(), set);
    EXPECT_EQ((InstanceIDSet{a->GetInstanceID(), b->GetInstanceID()}), set);

    // An id without an object is neither inserted nor followed.
    InstanceIDSet none;
    CollectReferencedObjects(-123456, none);
    EXPECT_TRUE(none.empty());
    for (Object* object : {static_cast<Object*>(a), static_cast<Object*>(b), static_cast<Object*>(c), static_cast<Object*>(d)})
        DeleteObjectInternal(object);
}
} // namespace
