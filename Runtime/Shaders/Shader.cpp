#include "Runtime/Shaders/Shader.h"

#include <cstring>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectSerialize.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Threads/Mutex.h"

namespace
{
const bool kShaderAttached =
    AttachClassImplementation(ClassType::Shader, ClassImplementation{&Shader::Produce, static_cast<int32_t>(sizeof(Shader)), nullptr, nullptr, nullptr});
} // namespace

namespace ShaderDetail
{
Shader* g_ErrorShader = nullptr;

// Pass application queues from job threads too, so the lists have a lock of their own.
struct DeferredShaderLists
{
    Mutex mutex;
    dynamic_array<int32_t> resets{kMemShader};
    dynamic_array<int32_t> revalidations{kMemShader};
};

DeferredShaderLists& GetDeferredLists()
{
    static DeferredShaderLists lists;
    return lists;
}

void Queue(dynamic_array<int32_t>& list, const Shader* shader)
{
    DeferredShaderLists& lists = GetDeferredLists();
    Mutex::AutoLock lock(lists.mutex);
    list.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}

dynamic_array<int32_t> Copy(const dynamic_array<int32_t>& list)
{
    DeferredShaderLists& lists = GetDeferredLists();
    Mutex::AutoLock lock(lists.mutex);
    dynamic_array<int32_t> copy(kMemTempAlloc);
    copy.assign(list.begin(), list.end());
    return copy;
}

uint32_t LoadWord(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
        (static_cast<uint32_t>(p[3]) << 24);
}
} // namespace ShaderDetail

Shader::Shader(MemLabelId label) : NamedObject(label), m_ShaderName(kMemString), m_ProgramData(kMemDynamicArray)
{
    m_RuntimeShader = GetDefaultRuntimeShader();
}

Shader::~Shader()
{
    if (ShaderDetail::g_ErrorShader == this)
        ShaderDetail::g_ErrorShader = nullptr;
    if (m_OwnsRuntimeShader)
        ONDREL_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = nullptr;
}

const TypeRecord* Shader::GetType() const
{
    return &ClassType::Shader;
}

Object* Shader::Produce(MemLabelId label, ObjectCreationMode)
{
    return ONDREL_NEW(Shader, label)(label);
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ONDREL_IMPLEMENT_OBJECT_SERIALIZE(Shader)

void Shader::SetRuntimeShader(RuntimeShader* form)
{
    if (form == m_RuntimeShader)
        return;
    if (m_OwnsRuntimeShader)
        ONDREL_DELETE(m_RuntimeShader, kMemShader);
    m_RuntimeShader = form;
    m_OwnsRuntimeShader = form != nullptr;
}

bool Shader::IsSupported() const
{
    return m_RuntimeShader != GetDefaultRuntimeShader();
}

bool Shader::GetProgramDataBlob(uint32_t index, const uint8_t*& data, uint32_t& length) const
{
    using namespace ShaderDetail;
    data = nullptr;
    length = 0;
    const uint64_t size = m_ProgramData.size();
    if (size < 4)
        return false;
    const uint8_t* bytes = m_ProgramData.data();
    const uint32_t count = LoadWord(bytes);
    if (index >= count)
        return false;
    // The table and the entry it names must lie inside the data.
    const uint64_t pair = 4 + uint64_t(index) * 8;
    if (pair + 8 > size)
        return false;
    const uint32_t offset = LoadWord(bytes + pair);
    const uint32_t entryLength = LoadWord(bytes + pair + 4);
    if (uint64_t(offset) + entryLength > size)
        return false;
    data = bytes + offset;
    length = entryLength;
    return true;
}

Shader* Shader::GetErrorShader()
{
    using namespace ShaderDetail;
    if (g_ErrorShader != nullptr)
        return g_ErrorShader;
    if (BuiltinResourceManager* resources = GetBuiltinResourceManager())
        if (Object* found = resources->GetResource(&ClassType::Shader, "Internal-ErrorShader.shader"))
            g_ErrorShader = static_cast<Shader*>(found);
    return g_ErrorShader;
}

Shader* Shader::PeekErrorShader()
{
    return ShaderDetail::g_ErrorShader;
}

void Shader::SetErrorShader(Shader* shader)
{
    ShaderDetail::g_ErrorShader = shader;
}

RuntimeShader* Shader::GetDefaultRuntimeShader()
{
    Shader* error = ShaderDetail::g_ErrorShader;
    return error != nullptr ? error->m_RuntimeShader : nullptr;
}

void Shader::QueueResetToErrorShader(const Shader* shader)
{
    ShaderDetail::Queue(ShaderDetail::GetDeferredLists().resets, shader);
}

void Shader::QueueRevalidation(const Shader* shader)
{
    ShaderDetail::Queue(ShaderDetail::GetDeferredLists().revalidations, shader);
}

dynamic_array<int32_t> Shader::GetQueuedResets()
{
    return ShaderDetail::Copy(ShaderDetail::GetDeferredLists().resets);
}

dynamic_array<int32_t> Shader::GetQueuedRevalidations()
{
    return ShaderDetail::Copy(ShaderDetail::GetDeferredLists().revalidations);
}

void Shader::ClearDeferredQueues()
{
    ShaderDetail::DeferredShaderLists& lists = ShaderDetail::GetDeferredLists();
    Mutex::AutoLock lock(lists.mutex);
    lists.resets.clear();
    lists.revalidations.clear();
}
