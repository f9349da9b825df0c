#include "Runtime/Shaders/ComputeShader.h"

#include <cstring>

#include "Runtime/Logging/LogAssert.h"

namespace ComputeShaderDetail
{
struct BuiltinComputeShaderEntry
{
    const char* name;
    ComputeShader* shader;
};
// Few built-in compute shaders exist; a small fixed table serves them.
constexpr int kMaxBuiltinComputeShaders = 8;
BuiltinComputeShaderEntry g_BuiltinComputeShaders[kMaxBuiltinComputeShaders] = {};
} // namespace ComputeShaderDetail

ComputeShader* FindBuiltinComputeShader(const char* name)
{
    using namespace ComputeShaderDetail;
    if (name == nullptr)
        return nullptr;
    for (const BuiltinComputeShaderEntry& entry : g_BuiltinComputeShaders)
        if (entry.name != nullptr && std::strcmp(entry.name, name) == 0)
            return entry.shader;
    return nullptr;
}

void RegisterBuiltinComputeShader(const char* name, ComputeShader* shader)
{
    using namespace ComputeShaderDetail;
    if (name == nullptr)
        return;
    BuiltinComputeShaderEntry* freeEntry = nullptr;
    for (BuiltinComputeShaderEntry& entry : g_BuiltinComputeShaders)
    {
        if (entry.name != nullptr && std::strcmp(entry.name, name) == 0)
        {
            entry.shader = shader;
            if (shader == nullptr)
                entry.name = nullptr;
            return;
        }
        if (entry.name == nullptr && freeEntry == nullptr)
            freeEntry = &entry;
    }
    if (shader == nullptr)
        return;
    if (freeEntry == nullptr)
    {
        ErrorString("RegisterBuiltinComputeShader: the table of built-in compute shaders is full");
        return;
    }
    freeEntry->name = name;
    freeEntry->shader = shader;
}
