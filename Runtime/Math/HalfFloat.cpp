#include "Runtime/Math/HalfFloat.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

uint32_t g_FloatToHalfTable[256];

// Built at order 0 of the start-up pass, before any image, mesh or texture code converts.
static RegisterRuntimeInitializeAndCleanup s_FloatToHalfTableRegistration(&InitializeFloatToHalfTable, nullptr, 0);

void InitializeFloatToHalfTable(void*)
{
    for (int e = 0; e < 256; ++e)
    {
        const int i = e - 127;
        uint32_t doubledBase;
        uint32_t shift;
        if (i <= -26)
        {
            doubledBase = 0; // flushes to (signed) zero
            shift = 24;
        }
        else if (i <= -15)
        {
            doubledBase = 0x400u >> (-15 - i); // subnormal halves
            shift = static_cast<uint32_t>(-i - 2);
        }
        else if (i <= 15)
        {
            doubledBase = static_cast<uint32_t>(i + 15) << 11;
            shift = 12;
        }
        else if (i <= 127)
        {
            doubledBase = 0xF800u; // overflow to infinity
            shift = 24;
        }
        else
        {
            doubledBase = 0xF800u; // infinity and NaN keep their top mantissa bits
            shift = 12;
        }
        g_FloatToHalfTable[e] = doubledBase | (shift << 16);
    }
}
