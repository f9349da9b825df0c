// Float to half-float (IEEE binary16) conversion through a 256-entry table indexed by the float's
// exponent. The table is built once at start-up by InitializeFloatToHalfTable; afterwards any
// thread may convert.
#pragma once

#include <cstdint>
#include <cstring>

// Entry e: bits 0-15 the doubled half pattern of 2^(e-127), bits 16-23 the mantissa shift.
extern uint32_t g_FloatToHalfTable[256];

// Fills g_FloatToHalfTable; idempotent. Run by the start-up registry before any conversion.
void InitializeFloatToHalfTable(void* userData = nullptr);

// Rounds to nearest with ties away from zero; values from 65520 up become infinity; NaN stays
// a quiet NaN.
inline uint16_t FloatToHalf(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof(u));
    const uint32_t sign = (u >> 16) & 0x8000u;
    const uint32_t mantissa = u & 0x7FFFFFu;
    const uint32_t exponent = (u >> 23) & 0xFFu;
    const uint32_t entry = g_FloatToHalfTable[exponent];
    const uint32_t doubled = ((entry & 0xFFFFu) | (mantissa >> ((entry >> 16) & 0xFFu))) & 0xFFFFu;
    uint32_t h;
    if (exponent == 255 && mantissa != 0)
        h = ((doubled >> 1) & 0x7FFFu) | 0x100u;
    else
        h = (doubled + 1) >> 1;
    return static_cast<uint16_t>(h | sign);
}

// Exact widening of a half (subnormals, infinities and NaNs included). Needs no table.
inline float HalfToFloat(uint16_t h)
{
    const uint32_t sign = static_cast<uint32_t>(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    uint32_t mantissa = h & 0x3FFu;
    uint32_t bits;
    if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Subnormal: normalise the mantissa.
        uint32_t e = 113;
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            --e;
        }
        bits = sign | (e << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}
