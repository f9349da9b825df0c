// A static-storage holder of one heap object that the initialise-and-cleanup registry creates
// at start-up (or at once, or on first access) and destroys at shutdown. Set up from static
// initialisers; the object is used from the main thread.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

enum RegisteredStaticCreation
{
    kRegisteredStaticCreateNow = 0,           // created inside the static initialiser
    kRegisteredStaticCreateAtInitialize = 1,  // created by the initialisation pass
    kRegisteredStaticCreateManually = 2,      // only destroyed by the registry
    kRegisteredStaticCreateOnFirstAccess = 3, // created by the first GetOrCreate
};

template<typename T>
class RegisteredStatic
{
public:
    static constexpr size_t kNameLength = 32;

    constexpr explicit RegisteredStatic(MemLabelId label) : m_Object(nullptr), m_Label(label), m_Alignment(16), m_Name(), m_AreaName() {}

    /// Copies the names (at most 31 characters each) and registers by creation mode.
    void Init(const char* name, const char* areaName, int creationMode, int order,
        RuntimeInitializeAndCleanupRegistry& registry = GetRuntimeInitializeAndCleanupRegistry())
    {
        CopyName(m_Name, name);
        CopyName(m_AreaName, areaName);
        if (creationMode == kRegisteredStaticCreateNow)
        {
            Create(this);
            registry.Register(nullptr, &Destroy, order, this);
        }
        else if (creationMode == kRegisteredStaticCreateAtInitialize)
            registry.Register(&Create, &Destroy, order, this);
        else
            registry.Register(nullptr, &Destroy, order, this);
    }

    T* Get() const { return m_Object; }
    /// The object, created first when it does not exist (also after the registry freed it).
    T& GetOrCreate()
    {
        Create(this);
        return *m_Object;
    }
    T* operator->() const { return m_Object; }
    T& operator*() const { return *m_Object; }
    const char* GetName() const { return m_Name; }
    const char* GetAreaName() const { return m_AreaName; }
    MemLabelId GetLabel() const { return m_Label; }

    /// Create step: allocates and constructs the object unless it exists.
    static void Create(void* holder)
    {
        RegisteredStatic* self = static_cast<RegisteredStatic*>(holder);
        if (self->m_Object != nullptr)
            return;
        void* memory = AllocateMemory(sizeof(T), self->m_Alignment, self->m_Label, 0, __FILE__, __LINE__);
        if (memory != nullptr)
            self->m_Object = new (memory) T();
    }
    /// Destroy step: destructs and frees the object; harmless when it was never created.
    static void Destroy(void* holder)
    {
        RegisteredStatic* self = static_cast<RegisteredStatic*>(holder);
        if (self->m_Object == nullptr)
            return;
        self->m_Object->~T();
        FreeMemory(self->m_Object, self->m_Label);
        self->m_Object = nullptr;
    }

private:
    static void CopyName(char (&destination)[kNameLength], const char* source)
    {
        size_t n = 0;
        if (source != nullptr)
            while (n < kNameLength - 1 && source[n] != 0)
            {
                destination[n] = source[n];
                ++n;
            }
        destination[n] = 0;
    }

    T* m_Object;
    MemLabelId m_Label;
    uint32_t m_Alignment;
    char m_Name[kNameLength];
    char m_AreaName[kNameLength];
};
