#include "Runtime/Shaders/FastPropertyName.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Platform/Threads/PlatformThreads.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Checksum.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
struct PendingPropertyName
{
    int32_t* id;
    const char* name;
    // The id start-up wrote into the holder; -1 while it waits.
    int32_t given;
};

// Constant-initialised so that static initialisers of any unit may queue into it. The entries
// stay after start-up: the holders are static, and a registry started again after a shutdown
// gives them ids of its own instead of leaving them with the old registry's numbers.
struct PendingPropertyNames
{
    PendingPropertyName entries[kMaxPendingPropertyNames];
    uint32_t count;
};
constinit PendingPropertyNames s_PendingPropertyNames = {};
constinit std::atomic<PropertyNameRegistry*> s_PropertyNameRegistry{nullptr};

// Queued requests are rare and come from static initialisers or start-up; a plain lock keeps
// the queue and the registry's creation ordered.
Mutex& PendingPropertyNamesLock()
{
    static Mutex s_Lock;
    return s_Lock;
}

char* CopyPropertyName(const char* name)
{
    const size_t length = std::strlen(name);
    char* copy = static_cast<char*>(ONDREL_MALLOC_ALIGNED(kMemShader, length + 1, 16));
    std::memcpy(copy, name, length + 1);
    return copy;
}

RegisterRuntimeInitializeAndCleanup s_PropertyNamesRegistration(&InitializePropertyNames, &CleanupPropertyNames, 0);
} // namespace

bool PropertyNameRegistry::NameLess::operator()(const char* a, const char* b) const
{
    return std::strcmp(a, b) < 0;
}

namespace FastPropertyNameDetail
{
// The built-in id of a built-in name, or -1. Searched in the order vector, matrix, texture.
int32_t FindBuiltinPropertyId(const char* name)
{
    int index = 0;
    if (FindBuiltinVectorParam(name, index))
        return static_cast<int32_t>(kPropertyIdBuiltinVector | static_cast<uint32_t>(index));
    if (FindBuiltinMatrixParam(name, index))
        return static_cast<int32_t>(kPropertyIdBuiltinMatrix | static_cast<uint32_t>(index));
    if (FindBuiltinTexEnvParam(name, index))
        return static_cast<int32_t>(kPropertyIdBuiltinTexEnv | static_cast<uint32_t>(index));
    return -1;
}

// The name of a built-in id from its table; never locks.
const char* GetBuiltinPropertyName(int32_t id)
{
    const int index = static_cast<int>(static_cast<uint32_t>(id) & kPropertyIdIndexMask);
    switch (static_cast<uint32_t>(id) & kPropertyIdKindMask)
    {
    case kPropertyIdBuiltinVector: return GetBuiltinVectorParamName(index);
    case kPropertyIdBuiltinMatrix: return GetBuiltinMatrixParamName(index);
    default: return GetBuiltinTexEnvParamName(index);
    }
}
} // namespace FastPropertyNameDetail

using namespace FastPropertyNameDetail;

PropertyNameRegistry::PropertyNameRegistry() : m_Names(kMemDynamicArray), m_NextIndex(0)
{
    InitBuiltinShaderParamNames();
    Register("");
}

PropertyNameRegistry::~PropertyNameRegistry()
{
    for (auto& entry : m_Map)
        ONDREL_FREE(kMemShader, const_cast<char*>(entry.first));
}

int32_t PropertyNameRegistry::Register(const char* name)
{
    if (name == nullptr)
    {
        ErrorString("A shader property name id was asked for a null name; it stays -1");
        return -1;
    }
    if (std::strcmp(name, kNonInitName) == 0)
        return -1;
    {
        ReadWriteSpinLock::AutoReadLock lock(m_Lock);
        auto it = m_Map.find(name);
        if (it != m_Map.end())
            return it->second;
    }
    // The id is decided here, never from what the caller's holder held before: a holder that
    // had a built-in id and is given an ordinary name gets an ordinary index.
    const int32_t builtin = FindBuiltinPropertyId(name);
    char* copy = CopyPropertyName(name);
    ReadWriteSpinLock::AutoWriteLock lock(m_Lock);
    // Another thread may have registered the name between the two locks; the index is taken
    // only when this thread's insertion wins, so none is skipped or shared.
    auto inserted = m_Map.emplace(copy, builtin != -1 ? builtin : m_NextIndex);
    if (!inserted.second)
    {
        ONDREL_FREE(kMemShader, copy);
        return inserted.first->second;
    }
    if (builtin != -1)
        return builtin;
    m_Names.push_back(copy);
    return m_NextIndex++;
}

const char* PropertyNameRegistry::GetName(int32_t id) const
{
    if (id == -1)
        return kNonInitName;
    if (static_cast<uint32_t>(id) > kPropertyIdIndexMask)
        return GetBuiltinPropertyName(id);
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    if (static_cast<size_t>(id) >= m_Names.size())
        return kNonInitName;
    return m_Names[id];
}

int32_t PropertyNameRegistry::FindByNameHash(uint32_t hash) const
{
    int32_t found = -1;
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    for (const auto& entry : m_Map)
    {
        if (ComputePropertyNameHash(entry.first) == hash)
            found = entry.second;
    }
    return found;
}

uint32_t PropertyNameRegistry::GetCount() const
{
    ReadWriteSpinLock::AutoReadLock lock(m_Lock);
    return static_cast<uint32_t>(m_Names.size());
}

PropertyNameRegistry* GetPropertyNameRegistry()
{
    return s_PropertyNameRegistry.load(std::memory_order_acquire);
}

void FastPropertyName::Init(const char* name)
{
    PropertyNameRegistry* registry = GetPropertyNameRegistry();
    if (registry == nullptr)
    {
        Mutex::AutoLock lock(PendingPropertyNamesLock());
        registry = GetPropertyNameRegistry();
        if (registry == nullptr)
        {
            if (platform::IsOnCurrentThreadStack(this))
            {
                index = -1;
                return;
            }
            if (s_PendingPropertyNames.count == kMaxPendingPropertyNames)
            {
                std::fprintf(stderr, "Too many shader property names requested before start-up (at most %u); \"%s\" stays unset\n",
                    kMaxPendingPropertyNames, name != nullptr ? name : "");
                return;
            }
            s_PendingPropertyNames.entries[s_PendingPropertyNames.count++] = PendingPropertyName{&index, name, -1};
            return;
        }
    }
    index = registry->Register(name);
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return PropertyNameRegistry::kNonInitName;
    if (IsBuiltin())
        return GetBuiltinPropertyName(index);
    PropertyNameRegistry* registry = GetPropertyNameRegistry();
    if (registry == nullptr)
        return PropertyNameRegistry::kNonInitName;
    return registry->GetName(index);
}

void FastPropertyName::FindByNameHash(uint32_t hash)
{
    PropertyNameRegistry* registry = GetPropertyNameRegistry();
    index = registry != nullptr ? registry->FindByNameHash(hash) : -1;
}

uint32_t ComputePropertyNameHash(const char* name)
{
    if (name == nullptr)
        return 0;
    return ComputeCRC32(name, std::strlen(name)) & 0x0FFFFFFFu;
}

int32_t GetPropertyNameId(const char* name)
{
    // A local cannot wait in the start-up queue (it is gone before the registry writes its
    // id), so before start-up the answer is the unset id and nothing is queued.
    PropertyNameRegistry* registry = GetPropertyNameRegistry();
    if (registry == nullptr)
        return -1;
    return registry->Register(name);
}

void InitializePropertyNames(void*)
{
    Mutex::AutoLock lock(PendingPropertyNamesLock());
    if (GetPropertyNameRegistry() != nullptr)
        return;
    InitBuiltinShaderParamNames();
    PropertyNameRegistry* registry = ONDREL_NEW(PropertyNameRegistry, kMemShader)();
    for (uint32_t i = 0; i < s_PendingPropertyNames.count; ++i)
    {
        PendingPropertyName& entry = s_PendingPropertyNames.entries[i];
        entry.given = *entry.id = registry->Register(entry.name);
    }
    s_PropertyNameRegistry.store(registry, std::memory_order_release);
}

void CleanupPropertyNames(void*)
{
    Mutex::AutoLock lock(PendingPropertyNamesLock());
    PropertyNameRegistry* registry = s_PropertyNameRegistry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry != nullptr)
        ONDREL_DELETE(registry, kMemShader);
    // Holders still carrying their start-up id wait for the next registry; one given another
    // name since belongs to its new owner and leaves the list.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < s_PendingPropertyNames.count; ++i)
    {
        PendingPropertyName& entry = s_PendingPropertyNames.entries[i];
        if (*entry.id != entry.given)
            continue;
        *entry.id = -1;
        entry.given = -1;
        s_PendingPropertyNames.entries[kept++] = entry;
    }
    s_PendingPropertyNames.count = kept;
    CleanupBuiltinShaderParamNames();
}
