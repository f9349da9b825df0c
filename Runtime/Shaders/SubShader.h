// SubShader: one subshader of a runtime shader as pass application reads it: its passes, in
// order, each held by reference (a pass may be shared with other subshaders and shaders). The
// shader-asset build adds tags, level of detail and the render-path summaries. Main thread while
// built; read wherever passes are applied.
#pragma once

#include "Runtime/Core/DynamicArray.h"

class ShaderPass;

class SubShader
{
public:
    SubShader();
    /// Releases every pass reference.
    ~SubShader();
    SubShader(const SubShader&) = delete;
    SubShader& operator=(const SubShader&) = delete;

    int GetPassCount() const { return static_cast<int>(m_Passes.size()); }
    /// The pass at `index`, or null outside the list.
    ShaderPass* GetPass(int index) const;
    /// Appends a pass, taking over one reference the caller holds (null is ignored).
    void AddPass(ShaderPass* pass);

private:
    dynamic_array<ShaderPass*> m_Passes;
};
