// Test and benchmark helper: a shader's "DisableBatching" tag, which makes every node of its
// passes draw alone, turned on or off at run time. The shader is resolved again so that its passes
// take the change.
#pragma once

#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubShader.h"

namespace TestShaders
{
inline void SetDrawEveryNodeAlone(::Shader& shader, bool alone)
{
    RuntimeShader* form = shader.GetRuntimeShader();
    for (int i = 0; i < form->GetSubShaderCount(); ++i)
    {
        auto& tags = form->GetSubShader(i)->GetTags();
        if (alone)
            tags[GetShaderTagID("DisableBatching")] = GetShaderTagID("True");
        else
            tags.erase(GetShaderTagID("DisableBatching"));
    }
    form->Resolve(&shader);
}
} // namespace TestShaders
