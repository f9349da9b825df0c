// The compute shader as the device's built-in passes use it: set a value or a buffer for one
// kernel and dispatch that kernel. Built-in compute shaders are found by name among the built-in
// resources. Main thread (or the device's thread), like the device calls a dispatch makes.
#pragma once

#include <cstdint>

#include "Runtime/Shaders/FastPropertyName.h"

class GfxBuffer;

class ComputeShader
{
public:
    virtual ~ComputeShader() {}
    // Sets `byteCount` bytes of a kernel's value parameter.
    virtual void SetValueParam(int kernel, FastPropertyName name, int byteCount, const void* data) = 0;
    virtual void SetBufferParam(int kernel, FastPropertyName name, GfxBuffer* buffer) = 0;
    virtual void Dispatch(int kernel, uint32_t groupsX, uint32_t groupsY, uint32_t groupsZ) = 0;
};

// The built-in compute shader of this name, or null when the built-in resources have none.
ComputeShader* FindBuiltinComputeShader(const char* name);
// Publishes a built-in compute shader under a name (neither owned; the name must outlive the
// entry; null removes it). Eight names at most.
void RegisterBuiltinComputeShader(const char* name, ComputeShader* shader);
