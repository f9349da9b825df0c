// The constant buffers the engine fills itself (stereo eye data, per-draw data): their property
// ids and the byte sizes the engine writes. Filled once at start-up (order 1, after the property
// names) on the main thread; read-only from any thread afterwards.
#pragma once

#include <cstdint>

#include "Runtime/Shaders/FastPropertyName.h"

struct BuiltinConstantBuffer
{
    FastPropertyName name;
    int32_t size = 0;
};

enum BuiltinConstantBufferIndex : int
{
    kBuiltinCBStereoGlobals = 0,
    kBuiltinCBStereoGlobalsLeftRight,
    kBuiltinCBStereoEyeIndex,
    kBuiltinCBEyeIndexLeft,
    kBuiltinCBEyeIndexRight,
    kBuiltinCBStereoEyeIndices,
    kBuiltinCBStereoEyeIndicesLeftRight,
    kBuiltinCBDrawCallInfo,
    kBuiltinConstantBufferCount
};

/// The buffer names in table order.
extern const char* const kBuiltinConstantBufferNames[kBuiltinConstantBufferCount];
/// The table; ids are -1 until start-up has filled it.
extern BuiltinConstantBuffer g_BuiltinConstantBuffers[kBuiltinConstantBufferCount];

/// Start-up and shutdown callbacks (registered with order 1).
void InitializeBuiltinConstantBuffers(void* userData);
void CleanupBuiltinConstantBuffers(void* userData);
