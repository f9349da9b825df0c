#include "Runtime/Threads/ThreadSharedObject.h"

#include <gtest/gtest.h>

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
