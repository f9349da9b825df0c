// Initialise-and-cleanup registry: engine units register a pair of callbacks with an order key
// from their static initialisers; start-up runs the initialise callbacks in ascending order and
// shutdown the cleanup callbacks in descending order. Passes run on the main thread.
#pragma once

#include <cstdint>

using RuntimeCallbackFunction = void (*)(void* userData);

struct InitCleanupRecord
{
    int32_t order;
    void* userData;
    RuntimeCallbackFunction initialize;
    RuntimeCallbackFunction cleanup;
    uint64_t handle;
    bool initialized;
};

/// A fixed table of registrations. The process-wide one lives in static storage and is usable
/// from any static initialiser; tests create their own.
class RuntimeInitializeAndCleanupRegistry
{
public:
    static constexpr uint32_t kMaxRecords = 700;

    constexpr RuntimeInitializeAndCleanupRegistry() = default;

    /// Appends a record and returns its handle. The registration past kMaxRecords reports the
    /// limit and ends the process with exit code -1.
    uint64_t Register(RuntimeCallbackFunction initialize, RuntimeCallbackFunction cleanup, int order, void* userData);
    /// Removes the record with this handle; unknown handles are ignored.
    void Unregister(uint64_t handle);
    /// Runs, in ascending order, every initialise callback that has not run yet (also those
    /// registered during this pass).
    void RunInitializations();
    /// Runs every cleanup callback in descending order and clears the initialised flags.
    void RunCleanups();

    uint32_t GetCount() const { return m_Count; }
    const InitCleanupRecord& GetRecord(uint32_t index) const { return m_Records[index]; }

private:
    void SortByOrder();

    InitCleanupRecord m_Records[kMaxRecords] = {};
    uint32_t m_Count = 0;
    uint64_t m_NextHandle = 0;
};

RuntimeInitializeAndCleanupRegistry& GetRuntimeInitializeAndCleanupRegistry();

/// Registrar object defined at namespace scope: registers in its constructor and unregisters
/// in its destructor (among the static destructors at exit).
class RegisterRuntimeInitializeAndCleanup
{
public:
    RegisterRuntimeInitializeAndCleanup(RuntimeCallbackFunction initialize, RuntimeCallbackFunction cleanup,
        int order = 0, void* userData = nullptr);
    ~RegisterRuntimeInitializeAndCleanup();
    RegisterRuntimeInitializeAndCleanup(const RegisterRuntimeInitializeAndCleanup&) = delete;
    RegisterRuntimeInitializeAndCleanup& operator=(const RegisterRuntimeInitializeAndCleanup&) = delete;

    static uint64_t Register(RuntimeCallbackFunction initialize, RuntimeCallbackFunction cleanup, int order, void* userData);
    static void Unregister(uint64_t handle);
    static void RunInitializations();
    static void RunCleanups();

private:
    uint64_t m_Handle;
};
