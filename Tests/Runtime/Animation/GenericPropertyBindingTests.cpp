#include "Runtime/Animation/GenericPropertyBinding.h"

#include <gtest/gtest.h>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
float g_Values[GenericPropertyBinding::kMaxProperties + 1];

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
    EXPECT_EQ(bound.targetWord, 1u);
    binding.WriteFloat(bound, 3.5f);
    EXPECT_EQ(g_Values[1], 3.5f);
    EXPECT_EQ(binding.ReadFloat(bound), 3.5f);
    generic.isObjectReference = 1;
    EXPECT_EQ(binding.BindTarget(nullptr, generic, bound), nullptr);
    bound.targetWord = 99; // out of range reads 0 and writes nothing
    EXPECT_EQ(binding.ReadFloat(bound), 0.0f);

    LogCapture log;
    for (int i = 2; i < GenericPropertyBinding::kMaxProperties; ++i)
        EXPECT_TRUE(binding.RegisterProperty(("p" + std::to_string(i)).c_str(), &MessageParameterType::Float, &Get<0>, &Set<0>));
    EXPECT_FALSE(binding.RegisterProperty("one too many", &MessageParameterType::Float, &Get<0>, &Set<0>));
    EXPECT_EQ(binding.GetPropertyCount(), GenericPropertyBinding::kMaxProperties);
    EXPECT_EQ(log.CountContaining("GenericPropertyBinding holds at most 16 properties"), 1u);
}
