// RuntimeShader: the runtime form of a Shader as pass application reads it: the subshaders that
// suit the device, in order of preference, and the active one. The shader-asset build fills it
// (names, queue, render paths and the rest join it there). Built and pruned on the main thread;
// read wherever passes are applied while no build or pruning runs.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

class SubShader;

class RuntimeShader
{
public:
    RuntimeShader();
    /// Frees every subshader.
    ~RuntimeShader();
    RuntimeShader(const RuntimeShader&) = delete;
    RuntimeShader& operator=(const RuntimeShader&) = delete;

    int GetSubShaderCount() const { return static_cast<int>(m_SubShaders.size()); }
    /// The subshader at `index`, or null outside the list.
    SubShader* GetSubShader(int index) const;
    /// Appends a subshader the form now owns (null is ignored).
    void AddSubShader(SubShader* subShader);

    /// The first subshader that passes the level-of-detail and pipeline tests (0 when none does).
    int GetActiveSubShaderIndex() const { return m_ActiveSubShaderIndex; }
    void SetActiveSubShaderIndex(int index) { m_ActiveSubShaderIndex = index; }
    /// The active subshader, or null when the index names none.
    SubShader* GetActiveSubShader() const { return GetSubShader(m_ActiveSubShaderIndex); }

    core::string m_Name;

private:
    dynamic_array<SubShader*> m_SubShaders;
    int m_ActiveSubShaderIndex = 0;
};
