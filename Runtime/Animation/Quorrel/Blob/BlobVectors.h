#pragma once
// The vector values blob records hold: four 32-bit float lanes aligned to 16 (float3 carries
// no value in its w lane), the translation-rotation-scale record xform, and the two-lane float2
// of the runtime records. Plain values; any thread.
#include <cstddef>

#include "Runtime/Serialize/TransferFlags.h"

namespace quorrel
{
struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static const char* GetTypeString() { return "float4"; }
    static constexpr size_t kMinimalStreamedByteSize = 16;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

/// Same storage as float4; w is not serialized and reads back as its initial 0.
struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static const char* GetTypeString() { return "float3"; }
    static constexpr size_t kMinimalStreamedByteSize = 12;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaVectorValue);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

/// Translation, rotation quaternion (x, y, z, w) and scale; the default is the identity.
struct alignas(16) xform
{
    float3 t;
    float4 q{0.0f, 0.0f, 0.0f, 1.0f};
    float3 s{1.0f, 1.0f, 1.0f, 1.0f};

    static const char* GetTypeString() { return "xform"; }
    static constexpr size_t kMinimalStreamedByteSize = 40;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};

/// Two lanes, aligned to 4; stored under the engine's two-float vector type name.
struct float2
{
    float x = 0.0f, y = 0.0f;

    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr size_t kMinimalStreamedByteSize = 8;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

static_assert(sizeof(float4) == 16 && sizeof(float3) == 16 && sizeof(xform) == 48 && sizeof(float2) == 8, "blob vectors keep their memory layout");
}
