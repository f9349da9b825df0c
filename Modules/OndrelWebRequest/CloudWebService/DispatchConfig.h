// How a cloud service handler sends its blocks; the online services client fills it from its
// remote configuration. Copied into the handler, then read on the handler's worker thread only.
#pragma once

#include <cstdint>

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

namespace OndrelEngine::CloudWebService
{
struct DispatchConfig
{
    uint32_t m_EventFormat = 1;          // 1 or 2
    uint32_t m_MaxEventsPerRequest = 1;  // 0: no limit
    uint32_t m_ArchivedBlockExpiry = 2592000; // seconds (30 days); 0: never
    uint32_t m_MaxContinuousRequests = 20; // 0: no limit
    uint32_t m_ContinuousRequestPause = 60; // seconds
    core::string m_HeaderKey{"header", kMemCloudService};
    core::string m_CommonKey{"common", kMemCloudService};
    core::string m_EventsKey{"events", kMemCloudService};
    core::string m_EventsUrl{kMemCloudService};    // format 1; empty: nothing is sent
    core::string m_NewEventsUrl{kMemCloudService}; // format 2; empty: nothing is sent
    dynamic_array<uint32_t> m_RetryIntervals{kMemCloudService}; // seconds; while empty 60 is used

    /// The wait used while the interval list is empty.
    static constexpr uint32_t kDefaultRetryInterval = 60;
};
} // namespace OndrelEngine::CloudWebService
