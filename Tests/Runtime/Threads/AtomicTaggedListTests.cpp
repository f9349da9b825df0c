/*
 * Exercises a list head that pairs a node pointer with a tag chosen by its owner. Adding and
 * taking succeed under the matching tag, and a successful take or an exchange hands out the chain,
 * leaving an empty list under a new tag.
 */
#include "Runtime/Threads/AtomicTaggedList.h"

#include <gtest/gtest.h>

namespace
{
TEST(AtomicTaggedList, AddIfTagOnlyUnderTheExpectedTag)
{
    AtomicTaggedList list;
    AtomicNode a{}, b{}, c{};
    list.Store(&a, 4);
    a.m_Next = nullptr;

    EXPECT_FALSE(list.AddIfTag(&b, &b, 3));
    EXPECT_EQ(list.LoadPointer(), &a);
    EXPECT_EQ(list.LoadTag(), 4u);
    EXPECT_EQ(b.m_Next, nullptr);

    // Additions keep the tag: it is the owner's version, not a change counter.
    EXPECT_TRUE(list.AddIfTag(&b, &c, 4));
    const AtomicTaggedPointer word = list.Load();
    EXPECT_EQ(word.pointer, &b);
    EXPECT_EQ(word.tag, 4u);
    EXPECT_EQ(c.m_Next, &a);
}

TEST(AtomicTaggedList, TakeIfUnchangedAndExchangeTag)
{
    AtomicTaggedList list;
    AtomicNode a{};
    list.Store(&a, 6);

    EXPECT_EQ(list.TakeIfUnchanged(&a, 5), nullptr);
    EXPECT_EQ(list.TakeIfUnchanged(nullptr, 6), nullptr);
    EXPECT_EQ(list.LoadPointer(), &a);

    EXPECT_EQ(list.TakeIfUnchanged(&a, 6), &a);
    EXPECT_EQ(list.LoadPointer(), nullptr);
    // The take itself moved the tag from 6 to 7, so the next addition has to name 7.
    EXPECT_EQ(list.LoadTag(), 7u);

    list.AddIfTag(&a, &a, 7);
    EXPECT_EQ(list.ExchangeTag(8), &a);
    EXPECT_EQ(list.LoadPointer(), nullptr);
    EXPECT_EQ(list.LoadTag(), 8u);

    list.Clear();
    EXPECT_EQ(list.LoadTag(), 0u);
}
}
