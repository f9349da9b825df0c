// Shader property names as run-wide 32-bit ids: the name registry that hands out ids, the
// built-in parameter ids, the reverse lookup, the 28-bit name hash, and the queue that keeps
// requests made before the registry exists (static initialisers). Init, GetName and
// FindByNameHash may be called from any thread; start-up and shutdown run on the main thread.
#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

// How an id reads: -1 none; top two bits 00 a registered name (index into the name array),
// 01/10/11 a built-in vector, matrix or texture whose table index is the low 30 bits.
inline constexpr uint32_t kPropertyIdKindMask = 0xC0000000u;
inline constexpr uint32_t kPropertyIdIndexMask = 0x3FFFFFFFu;
inline constexpr uint32_t kPropertyIdBuiltinVector = 0x40000000u;
inline constexpr uint32_t kPropertyIdBuiltinMatrix = 0x80000000u;
inline constexpr uint32_t kPropertyIdBuiltinTexEnv = 0xC0000000u;

// The id of one shader property name; -1 until initialised.
struct FastPropertyName
{
    int32_t index = -1;

    FastPropertyName() = default;
    explicit FastPropertyName(int32_t id) : index(id) {}

    // Sets this id from the name. Before the registry exists the request is queued and resolved
    // at start-up, so `name` must outlive that moment (string literals do), and so must this
    // object: one on the calling thread's stack is not queued (start-up would write its id into
    // a frame that is gone) and stays -1, as GetPropertyNameId answers then.
    void Init(const char* name);
    // "<noninit>" for -1 or an id nothing knows; built-in ids give their table's primary name.
    const char* GetName() const;
    // Sets the id to the last name in byte order whose ComputePropertyNameHash is `hash`
    // (built-in names count once they have been asked for), or -1.
    void FindByNameHash(uint32_t hash);

    bool IsValid() const { return index != -1; }
    // A registered (not built-in) name: the only kind property sheets store.
    bool IsRegistered() const { return static_cast<uint32_t>(index) <= kPropertyIdIndexMask; }
    bool IsBuiltin() const { return index != -1 && !IsRegistered(); }
    bool IsBuiltinVector() const { return index != -1 && (static_cast<uint32_t>(index) & kPropertyIdKindMask) == kPropertyIdBuiltinVector; }
    bool IsBuiltinMatrix() const { return (static_cast<uint32_t>(index) & kPropertyIdKindMask) == kPropertyIdBuiltinMatrix; }
    bool IsBuiltinTexEnv() const { return index != -1 && (static_cast<uint32_t>(index) & kPropertyIdKindMask) == kPropertyIdBuiltinTexEnv; }
    // The table index of a built-in id.
    int BuiltinIndex() const { return static_cast<int>(static_cast<uint32_t>(index) & kPropertyIdIndexMask); }
    bool operator==(const FastPropertyName& other) const { return index == other.index; }
};

// The id Init gives the name; -1 before start-up creates the registry (nothing is queued).
int32_t GetPropertyNameId(const char* name);
// CRC-32 of the name's bytes (no terminator) masked to 28 bits; what animation bindings store.
uint32_t ComputePropertyNameHash(const char* name);

// Names to ids and back. The process-wide one lives between InitializePropertyNames and
// CleanupPropertyNames; tests create their own.
class PropertyNameRegistry
{
public:
    static constexpr const char* kNonInitName = "<noninit>";

    // Builds the built-in tables when missing and registers "" first, so it holds id 0.
    PropertyNameRegistry();
    ~PropertyNameRegistry();
    PropertyNameRegistry(const PropertyNameRegistry&) = delete;
    PropertyNameRegistry& operator=(const PropertyNameRegistry&) = delete;

    // The name's id, registering it when new: a built-in id for a built-in name, else the next
    // free index; -1 for "<noninit>" and null.
    int32_t Register(const char* name);
    // The name of any id: built-in, registered, or "<noninit>".
    const char* GetName(int32_t id) const;
    // See FastPropertyName::FindByNameHash.
    int32_t FindByNameHash(uint32_t hash) const;
    // How many registered (not built-in) names there are.
    uint32_t GetCount() const;

private:
    struct NameLess
    {
        bool operator()(const char* a, const char* b) const;
    };

    mutable ReadWriteSpinLock m_Lock;
    std::map<const char*, int32_t, NameLess> m_Map; // keys are the registry's own copies
    dynamic_array<const char*> m_Names;             // entry i is the name of id i
    int32_t m_NextIndex;
};

// Requests that can wait for the registry before it exists.
inline constexpr uint32_t kMaxPendingPropertyNames = 450;

PropertyNameRegistry* GetPropertyNameRegistry();
// Start-up and shutdown of the process-wide registry (registered with order 0). Initialising
// builds the built-in tables and resolves the queued requests in the order they arrived;
// cleaning up frees both and sets the queued holders back to -1, and a later start-up hands out
// ids from 0 again, the queued holders' names first.
void InitializePropertyNames(void* userData);
void CleanupPropertyNames(void* userData);
