#include "Runtime/Shaders/SubShader.h"

#include "Runtime/Shaders/ShaderPass.h"

SubShader::SubShader() : m_Passes(kMemDynamicArray)
{
}

SubShader::~SubShader()
{
    for (ShaderPass* pass : m_Passes)
        pass->Release();
}

ShaderPass* SubShader::GetPass(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_Passes.size() ? m_Passes[static_cast<size_t>(index)] : nullptr;
}

void SubShader::AddPass(ShaderPass* pass)
{
    if (pass != nullptr)
        m_Passes.push_back(pass);
}
