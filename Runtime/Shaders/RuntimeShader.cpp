#include "Runtime/Shaders/RuntimeShader.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shaders/SubShader.h"

RuntimeShader::RuntimeShader() : m_Name(kMemString), m_SubShaders(kMemShader)
{
}

RuntimeShader::~RuntimeShader()
{
    for (SubShader* subShader : m_SubShaders)
        ONDREL_DELETE(subShader, kMemShader);
}

SubShader* RuntimeShader::GetSubShader(int index) const
{
    return index >= 0 && static_cast<size_t>(index) < m_SubShaders.size() ? m_SubShaders[static_cast<size_t>(index)] : nullptr;
}

void RuntimeShader::AddSubShader(SubShader* subShader)
{
    if (subShader != nullptr)
        m_SubShaders.push_back(subShader);
}
