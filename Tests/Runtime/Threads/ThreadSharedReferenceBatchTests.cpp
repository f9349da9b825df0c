#include "Runtime/Threads/ThreadSharedObject.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct Counted : ThreadSharedObject<Counted>
{
    Counted() : ThreadSharedObject<Counted>(kMemDefault) {}
};
} // namespace

// References are promised while one object repeats and added in one step when it changes or the
// batch is flushed; a reference given back is taken off the promise, or released once added.
TEST(ThreadSharedReferenceBatch, RunsOfOneObjectAddTheirReferencesAtOnce)
{
    Counted* a = ONDREL_NEW(Counted, kMemDefault)();
    Counted* b = ONDREL_NEW(Counted, kMemDefault)();
    {
        ThreadSharedReferenceBatch<Counted> batch;
        batch.Take(a);
        batch.Take(a);
        batch.Take(nullptr);
        batch.Take(a);
        EXPECT_EQ(a->GetRefCount(), 1) << "promised, not yet added";
        batch.Give(a);
        batch.Take(b);
        EXPECT_EQ(a->GetRefCount(), 3) << "the run of a ended: two references added at once";
        batch.Give(a);
        EXPECT_EQ(a->GetRefCount(), 2) << "a is no longer the batch's object: released";
        batch.Take(b);
        batch.Give(nullptr);
        batch.Flush();
        EXPECT_EQ(b->GetRefCount(), 3);
        batch.Take(a);
    }
    EXPECT_EQ(a->GetRefCount(), 3) << "the batch flushes when it ends";
    for (int i = 0; i < 3; ++i)
        a->Release();
    for (int i = 0; i < 3; ++i)
        b->Release();
}

// A group holds back one reference per object taken and adds them when it fills, is flushed or
// ends; a reference given back is taken off the group while it is the last one held, or released.
TEST(ThreadSharedReferenceGroup, HoldsReferencesBackUntilItFillsOrIsFlushed)
{
    constexpr int kCapacity = 4;
    std::vector<Counted*> objects;
    for (int i = 0; i < 6; ++i)
        objects.push_back(ONDREL_NEW(Counted, kMemDefault)());
    const auto counts = [&] {
        std::vector<int32_t> out;
        for (Counted* object : objects)
            out.push_back(object->GetRefCount());
        return out;
    };
    {
        ThreadSharedReferenceGroup<Counted, kCapacity> group;
        for (int i = 0; i < kCapacity; ++i)
            group.Take(objects[i]);
        group.Take(nullptr);
        EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 1, 1, 1, 1})) << "a full group: nothing added yet";
        group.Give(objects[3]);
        group.Take(objects[4]);
        group.Take(objects[5]);
        EXPECT_EQ(counts(), (std::vector<int32_t>{2, 2, 2, 1, 2, 1})) << "full again: its four added, the fifth held";
        group.Give(objects[0]);
        EXPECT_EQ(objects[0]->GetRefCount(), 1) << "no longer held back: released";
        group.Give(objects[5]);
        group.Give(nullptr);
        group.Take(objects[1]);
        group.Flush();
        EXPECT_EQ(counts(), (std::vector<int32_t>{1, 3, 2, 1, 2, 1}));
        group.Take(objects[3]);
    }
    EXPECT_EQ(objects[3]->GetRefCount(), 2) << "the group flushes when it ends";
    for (int i : {1, 1, 2, 3, 4})
        objects[i]->Release();
    for (Counted* object : objects)
        object->Release();
}
