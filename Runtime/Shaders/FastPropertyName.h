// Shader property names as run-wide 32-bit ids: the name registry that hands out ids, the
// reverse lookup, and the queue that keeps requests made before the registry exists (static
// initialisers). Init may be called from any thread; start-up and shutdown on the main thread.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/ReadWriteLock.h"

// The id of one shader property name; -1 until initialised.
struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(int32_t id) : index(id) {}

    // Sets this id from the name. Before the registry exists the request is queued and resolved
    // at start-up, so `name` must outlive that moment (string literals do).
    void Init(const char* name);
    // "<noninit>" for -1 or an id the registry does not know.
    const char* GetName() const;
    bool IsValid() const { return index != -1; }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
};

// The id Init gives the name.
int32_t GetPropertyNameId(const char* name);

// Names to ids and back. The process-wide one lives between InitializePropertyNames and
// CleanupPropertyNames; tests create their own.
class PropertyNameRegistry
{
public:
    static constexpr const char* kNonInitName = "<noninit>";

    // Registers "" first, so it holds id 0.
    PropertyNameRegistry();
    ~PropertyNameRegistry();
    PropertyNameRegistry(const PropertyNameRegistry&) = delete;
    PropertyNameRegistry& operator=(const PropertyNameRegistry&) = delete;

    // The name's id, registering it when new; -1 for "<noninit>" and null.
    int32_t Register(const char* name);
    const char* GetName(int32_t id) const;
    uint32_t GetCount() const;

private:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const;
    };

    mutable ReadWriteLock m_Lock;
    std::map<const char*, int32_t, NameLess> m_Map; // keys are the registry's own copies
    dynamic_array<const char*> m_Names;             // entry i is the name of id i
    int32_t m_NextIndex;
};

// Requests that can wait for the registry before it exists.
inline constexpr uint32_t kMaxPendingPropertyNames = 450;

PropertyNameRegistry* GetPropertyNameRegistry();
// Start-up and shutdown of the process-wide registry (registered with order 0). Initialising
// resolves the queued requests in the order they arrived.
void InitializePropertyNames(void* userData);
void CleanupPropertyNames(void* userData);
