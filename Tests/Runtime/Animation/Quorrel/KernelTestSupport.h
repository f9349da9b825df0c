/*
 * Hands out blocks from a counting allocator that keeps each live pointer in a set, so freeing an
 * unknown pointer fails at once and a block left over fails the test when the allocator is
 * destroyed. A constant built here takes its memory from the allocator passed in, and has to be
 * released before a counting allocator goes out of scope. The vector comparisons return a gtest
 * AssertionResult, which lets a failure print both operands.
 */
#pragma once
// Shared pieces of the animation kernel tests: an allocator that counts what is live and checks
// alignments, a value constant built from a list of type codes, and bit comparisons of vectors.
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <set>

#include <gtest/gtest.h>

#include "Runtime/Animation/Quorrel/ValueArray.h"

namespace quorrel_kernel_test
{
class CountingAllocator final : public quorrel::memory::Allocator
{
public:
    ~CountingAllocator() { EXPECT_TRUE(m_Live.empty()) << m_Live.size() << " allocations leaked"; }
    void* Allocate(uint64_t size, uint64_t align) override
    {
        // std::aligned_alloc wants a size that is a multiple of the alignment: 10 bytes at 16
        // become 16. Size 0 would stay 0, so one alignment unit is requested instead.
        const uint64_t rounded = (size + align - 1) / align * align;
        void* p = std::aligned_alloc(align, rounded == 0 ? align : rounded);
        m_Live.insert(p);
        ++m_Allocations;
        m_LastSize = size;
        m_LastAlign = align;
        return p;
    }
    void Deallocate(void* p) override
    {
        EXPECT_EQ(m_Live.erase(p), 1u) << "freed a pointer that is not live";
        std::free(p);
    }
    size_t LiveCount() const { return m_Live.size(); }
    int m_Allocations = 0;
    uint64_t m_LastSize = 0;
    uint64_t m_LastAlign = 0;

private:
    std::set<void*> m_Live;
};

/// A constant whose entry i has the i-th type, id 100 + i and the index its type's array gives it.
inline quorrel::ValueArrayConstant* MakeConstant(std::initializer_list<UInt32> types, quorrel::memory::Allocator& allocator)
{
    using namespace quorrel;
    ValueArrayConstant* constant = CreateValueArrayConstant(kFloatType, static_cast<UInt32>(types.size()), allocator);
    UInt32 next[11] = {};
    UInt32 i = 0;
    for (UInt32 type : types)
    {
        // Triggers live in the bool array and share its counter: the list bool, trigger, bool gets
        // the indices 0, 1, 2, while the entry keeps its trigger type. Codes from 11 up have no
        // counter and get index 0.
        const UInt32 storage = type == kTriggerType ? UInt32(kBoolType) : type;
        constant->m_ValueArray[i] = ValueConstant{100 + i, type, storage < 11 ? next[storage]++ : 0};
        ++i;
    }
    return constant;
}

inline uint32_t FloatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Compares all 16 bytes, so 0 and -0 differ, equal NaN patterns match, and the fourth component
// counts too.
template<class A, class B>
::testing::AssertionResult SameBits(const A& a, const B& b)
{
    static_assert(sizeof(A) == 16 && sizeof(B) == 16);
    if (std::memcmp(&a, &b, 16) == 0)
        return ::testing::AssertionSuccess();
    const float* x = reinterpret_cast<const float*>(&a);
    const float* y = reinterpret_cast<const float*>(&b);
    return ::testing::AssertionFailure() << "(" << x[0] << ", " << x[1] << ", " << x[2] << ", " << x[3] << ") vs (" << y[0] << ", " << y[1] << ", "
                                         << y[2] << ", " << y[3] << ")";
}

template<class V>
::testing::AssertionResult Near4(const V& a, float x, float y, float z, float w, float tolerance = 1e-6f)
{
    const float e[4] = {x, y, z, w};
    const float v[4] = {a.x, a.y, a.z, a.w};
    // The test is written as a negated <= so that a NaN component fails instead of slipping
    // through.
    for (int i = 0; i < 4; ++i)
        if (!(std::abs(v[i] - e[i]) <= tolerance))
            return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << x << ", " << y << ", " << z
                                                 << ", " << w << ")";
    return ::testing::AssertionSuccess();
}
}
