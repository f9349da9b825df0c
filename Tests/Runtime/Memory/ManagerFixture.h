// A memory manager instance set up on the test's thread, so tests never touch the process-wide one.
#pragma once

#include <cstring>
#include <memory>

#include "Runtime/Memory/MemoryManager.h"

class ManagedMemory
{
public:
    // debugValue: null for the default set-up, otherwise the value of "debugallocator" ("" = no value).
    explicit ManagedMemory(const char* debugValue = nullptr)
        : m_Manager(std::make_unique<MemoryManager>())
    {
        if (debugValue)
        {
            s_DebugValue = debugValue;
            m_Manager->SetOptionQuery(&DebugOption);
        }
        m_Manager->ThreadInitialize(MemoryManager::kMainThreadTempBlockSize);
    }
    ~ManagedMemory()
    {
        if (m_Manager->IsActive())
            m_Manager->ThreadCleanup();
    }

    MemoryManager& operator*() { return *m_Manager; }
    MemoryManager* operator->() { return m_Manager.get(); }
    MemoryManager* get() { return m_Manager.get(); }

private:
    static bool DebugOption(const char* name, const char** value)
    {
        if (strcmp(name, "debugallocator") != 0)
            return false;
        *value = s_DebugValue[0] ? s_DebugValue : nullptr;
        return true;
    }
    static inline const char* s_DebugValue = nullptr;
    std::unique_ptr<MemoryManager> m_Manager;
};
