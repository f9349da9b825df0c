#include "Runtime/Shaders/FastPropertyName.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
struct PendingPropertyName
{
    int32_t* id;
    const char* name;
};

// Constant-initialised so that static initialisers of any unit may queue into it.
struct PendingPropertyNames
{
    PendingPropertyName entries[kMaxPendingPropertyNames];
    uint32_t count;
};
constinit PendingPropertyNames s_Pending = {};
constinit std::atomic<PropertyNameRegistry*> s_Registry{nullptr};

// Queued requests are rare and come from static initialisers or start-up; a plain lock keeps
// the queue and the registry's creation ordered.
Mutex& PendingLock()
{
    static Mutex s_Lock;
    return s_Lock;
}

char* CopyName(const char* name)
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

PropertyNameRegistry::PropertyNameRegistry() : m_Names(kMemDynamicArray), m_NextIndex(0)
{
    Register("");
}

PropertyNameRegistry::~PropertyNameRegistry()
{
    for (auto& entry : m_Map)
        ONDREL_FREE(kMemShader, const_cast<char*>(entry.first));
}

int32_t PropertyNameRegistry::Register(const char* name)
{
    if (name == nullptr || std::strcmp(name, kNonInitName) == 0)
        return -1;
    {
        ReadWriteLock::AutoReadLock lock(m_Lock);
        auto it = m_Map.find(name);
        if (it != m_Map.end())
            return it->second;
    }
    char* copy = CopyName(name);
    ReadWriteLock::AutoWriteLock lock(m_Lock);
    // Another thread may have registered the name between the two locks.
    auto inserted = m_Map.emplace(copy, m_NextIndex);
    if (!inserted.second)
    {
        ONDREL_FREE(kMemShader, copy);
        return inserted.first->second;
    }
    m_Names.push_back(copy);
    return m_NextIndex++;
}

const char* PropertyNameRegistry::GetName(int32_t id) const
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    if (id < 0 || static_cast<size_t>(id) >= m_Names.size())
        return kNonInitName;
    return m_Names[id];
}

uint32_t PropertyNameRegistry::GetCount() const
{
    ReadWriteLock::AutoReadLock lock(m_Lock);
    return static_cast<uint32_t>(m_Names.size());
}

PropertyNameRegistry* GetPropertyNameRegistry()
{
    return s_Registry.load(std::memory_order_acquire);
}

void FastPropertyName::Init(const char* name)
{
    PropertyNameRegistry* registry = GetPropertyNameRegistry();
    if (registry == nullptr)
    {
        Mutex::AutoLock lock(PendingLock());
        registry = GetPropertyNameRegistry();
        if (registry == nullptr)
        {
            if (s_Pending.count == kMaxPendingPropertyNames)
            {
                std::fprintf(stderr, "Too many shader property names requested before start-up (at most %u); \"%s\" stays unset\n",
                    kMaxPendingPropertyNames, name != nullptr ? name : "");
                return;
            }
            s_Pending.entries[s_Pending.count++] = PendingPropertyName{&index, name};
            return;
        }
    }
    index = registry->Register(name);
}

const char* FastPropertyName::GetName() const
{
    PropertyNameRegistry* registry = GetPropertyNameRegistry();
    if (registry == nullptr || index == -1)
        return PropertyNameRegistry::kNonInitName;
    return registry->GetName(index);
}

int32_t GetPropertyNameId(const char* name)
{
    FastPropertyName id;
    id.Init(name);
    return id.index;
}

void InitializePropertyNames(void*)
{
    Mutex::AutoLock lock(PendingLock());
    if (GetPropertyNameRegistry() != nullptr)
        return;
    PropertyNameRegistry* registry = ONDREL_NEW(PropertyNameRegistry, kMemShader)();
    for (uint32_t i = 0; i < s_Pending.count; ++i)
        *s_Pending.entries[i].id = registry->Register(s_Pending.entries[i].name);
    s_Pending.count = 0;
    s_Registry.store(registry, std::memory_order_release);
}

void CleanupPropertyNames(void*)
{
    Mutex::AutoLock lock(PendingLock());
    PropertyNameRegistry* registry = s_Registry.exchange(nullptr, std::memory_order_acq_rel);
    if (registry != nullptr)
        ONDREL_DELETE(registry, kMemShader);
}
