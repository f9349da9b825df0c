#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "Runtime/Logging/LogAssert.h"

namespace
{
constinit RuntimeInitializeAndCleanupRegistry g_Registry;
}

RuntimeInitializeAndCleanupRegistry& GetRuntimeInitializeAndCleanupRegistry()
{
    return g_Registry;
}

uint64_t RuntimeInitializeAndCleanupRegistry::Register(RuntimeCallbackFunction initialize, RuntimeCallbackFunction cleanup,
    int order, void* userData)
{
    if (m_Count >= kMaxRecords)
    {
        char message[160];
        std::snprintf(message, sizeof(message), "RegisterRuntimeInitializeAndCleanup::Register has reached the limit %d MaxLimit %d",
            static_cast<int>(m_Count), static_cast<int>(kMaxRecords));
        ReportLogMessage(message, 0, __FILE__, __LINE__, kLogModeError | kLogModeFatal);
        std::exit(-1);
    }
    InitCleanupRecord& record = m_Records[m_Count];
    record.order = order;
    record.userData = userData;
    record.initialize = initialize;
    record.cleanup = cleanup;
    record.handle = m_NextHandle;
    record.initialized = false;
    ++m_NextHandle;
    ++m_Count;
    return record.handle;
}

void RuntimeInitializeAndCleanupRegistry::Unregister(uint64_t handle)
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Records[i].handle != handle)
            continue;
        m_Records[i] = m_Records[m_Count - 1];
        --m_Count;
        return;
    }
}

void RuntimeInitializeAndCleanupRegistry::SortByOrder()
{
    // Stable: records of one order keep the order they were registered in (each pass sorts again).
    std::stable_sort(m_Records, m_Records + m_Count,
        [](const InitCleanupRecord& a, const InitCleanupRecord& b) { return a.order < b.order; });
}

void RuntimeInitializeAndCleanupRegistry::RunInitializations()
{
    SortByOrder();
    // The count is read again after every callback: records registered meanwhile run too.
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        InitCleanupRecord& record = m_Records[i];
        if (record.initialize == nullptr || record.initialized)
            continue;
        // Marked first, so a callback that runs the pass again does not run itself twice.
        record.initialized = true;
        record.initialize(record.userData);
    }
}

void RuntimeInitializeAndCleanupRegistry::RunCleanups()
{
    SortByOrder();
    for (uint32_t i = m_Count; i-- > 0;)
    {
        if (i >= m_Count)
            continue; // a cleanup unregistered records behind us
        InitCleanupRecord& record = m_Records[i];
        record.initialized = false;
        if (record.cleanup != nullptr)
            record.cleanup(record.userData);
    }
}

RegisterRuntimeInitializeAndCleanup::RegisterRuntimeInitializeAndCleanup(RuntimeCallbackFunction initialize,
    RuntimeCallbackFunction cleanup, int order, void* userData)
    : m_Handle(Register(initialize, cleanup, order, userData))
{
}

RegisterRuntimeInitializeAndCleanup::~RegisterRuntimeInitializeAndCleanup()
{
    Unregister(m_Handle);
}

uint64_t RegisterRuntimeInitializeAndCleanup::Register(RuntimeCallbackFunction initialize, RuntimeCallbackFunction cleanup,
    int order, void* userData)
{
    return g_Registry.Register(initialize, cleanup, order, userData);
}

void RegisterRuntimeInitializeAndCleanup::Unregister(uint64_t handle)
{
    g_Registry.Unregister(handle);
}

void RegisterRuntimeInitializeAndCleanup::RunInitializations()
{
    g_Registry.RunInitializations();
}

void RegisterRuntimeInitializeAndCleanup::RunCleanups()
{
    g_Registry.RunCleanups();
}
