/*
 * Checks GenericPropertyBinding on its own, with null target objects and accessors that read and
 * write a global array. Properties are registered first, then an attribute name is resolved to a
 * hash, and BindTarget turns that hash into the property's registration index, which reads and
 * writes use. One test covers refusals and the capacity limit, the other compares the hashes with
 * those of zlib.
 */
#include "Runtime/Animation/GenericPropertyBinding.h"

#include <cstring>

#include <gtest/gtest.h>
#include <zlib.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Shared by both tests and not reset between them, so a test has to write a slot before relying on
// its value.
float g_Values[GenericPropertyBinding::kMaxProperties + 1];

// The slot is fixed at compile time and the object is ignored, which is why null targets work.
template <int I>
float Get(Object*)
{
    return g_Values[I];
}
template <int I>
void Set(Object*, float v)
{
    g_Values[I] = v;
}
} // namespace

TEST(GenericPropertyBinding, BindsByExactNameAndRefusesReferencesAndOverflow)
{
    GenericPropertyBinding binding;
    ASSERT_TRUE(binding.RegisterProperty("m_Width", &MessageParameterType::Float, &Get<0>, &Set<0>));
    ASSERT_TRUE(binding.RegisterProperty("m_SizeDelta.x", &MessageParameterType::Bool, &Get<1>, &Set<1>));

    GenericBinding generic;
    EXPECT_FALSE(binding.ResolveAttribute(core::string("m_sizeDelta.x"), false, generic));
    EXPECT_FALSE(binding.ResolveAttribute(core::string("m_SizeDelta.x"), true, generic));
    ASSERT_TRUE(binding.ResolveAttribute(core::string("m_SizeDelta.x"), false, generic));
    BoundProperty bound;
    EXPECT_EQ(binding.BindTarget(nullptr, generic, bound), &MessageParameterType::Bool);
    // The index follows registration order: m_Width is 0 and m_SizeDelta.x is 1, so the write
    // below reaches Set<1>.
    EXPECT_EQ(bound.targetWord, 1u);
    binding.WriteFloat(bound, 3.5f);
    EXPECT_EQ(g_Values[1], 3.5f);
    EXPECT_EQ(binding.ReadFloat(bound), 3.5f);
    generic.isObjectReference = 1;
    EXPECT_EQ(binding.BindTarget(nullptr, generic, bound), nullptr);
    bound.targetWord = 99; // out of range reads 0 and writes nothing
    EXPECT_EQ(binding.ReadFloat(bound), 0.0f);

    LogCapture log;
    // Two properties exist already, so indices 2 to 15 fill the 16 places and the next
    // registration must fail with one logged message.
    for (int i = 2; i < GenericPropertyBinding::kMaxProperties; ++i)
        EXPECT_TRUE(binding.RegisterProperty(("p" + std::to_string(i)).c_str(), &MessageParameterType::Float, &Get<0>, &Set<0>));
    EXPECT_FALSE(binding.RegisterProperty("one too many", &MessageParameterType::Float, &Get<0>, &Set<0>));
    EXPECT_EQ(binding.GetPropertyCount(), GenericPropertyBinding::kMaxProperties);
    EXPECT_EQ(log.CountContaining("GenericPropertyBinding holds at most 16 properties"), 1u);
}

TEST(GenericPropertyBinding, StoredNameHashesAreZlibCrc32)
{
    const char* const names[] = {"m_LocalPosition.z", "m_AnchoredPosition.x", "m_SizeDelta.y", "m_Color.r", "m_ColorTemperature", "",
        "a property name longer than the usual ones, with spaces and punctuation: 0123456789"};
    GenericPropertyBinding binding;
    for (const char* name : names)
        ASSERT_TRUE(binding.RegisterProperty(name, &MessageParameterType::Float, &Get<0>, &Set<0>));
    for (size_t i = 0; i < sizeof(names) / sizeof(names[0]); ++i)
    {
        // A binding carrying zlib's hash of the name selects the property registered under it.
        GenericBinding generic;
        // strlen leaves out the terminating zero, so the hash covers the name's characters alone.
        generic.attribute = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(names[i]), static_cast<uInt>(std::strlen(names[i]))));
        BoundProperty bound;
        ASSERT_EQ(binding.BindTarget(nullptr, generic, bound), &MessageParameterType::Float) << names[i];
        EXPECT_EQ(bound.targetWord, i) << names[i];
        GenericBinding resolved;
        ASSERT_TRUE(binding.ResolveAttribute(core::string(names[i]), false, resolved));
        EXPECT_EQ(resolved.attribute, generic.attribute) << names[i];
    }
}
