// Shared by the cloud web-service tests: a clock the test moves, a fixture with the web-request
// system, a temporary persistent data folder and a handler on the fake clock, the loopback
// collector's script and records, and waits that tick the handler while they pump.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"
#include "Modules/OndrelWebRequest/CloudWebService/CloudServiceHandler.h"
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/WWWTestServer.h"

namespace CloudTesting
{
using namespace OndrelEngine::CloudWebService;

class FakeCloudClock final : public ICloudClock
{
public:
    uint32_t WallSeconds() override { return wall.load(); }
    uint32_t MonotonicSeconds() override { return monotonic.load(); }
    void Advance(uint32_t seconds)
    {
        wall += seconds;
        monotonic += seconds;
    }
    std::atomic<uint32_t> wall{1500000000};
    std::atomic<uint32_t> monotonic{1000};
};

/// One body the collector received.
struct CollectedRequest
{
    std::string path;
    std::map<std::string, std::string> headers; // names in lower case
    std::vector<std::string> headerOrder;       // as they arrived
    std::string body;
    bool valid = false; // python's json module read it
    int events = 0;
    std::string Header(const std::string& name) const
    {
        const auto found = headers.find(name);
        return found != headers.end() ? found->second : std::string("<none>");
    }
};

/// The collector's records so far (a GET through the engine's own web request).
std::vector<CollectedRequest> CollectedRequests(const WWWTestServer& server);
/// The answers the collector gives next, in order ("200", "404", "503", "stall", "close").
void ScriptCollector(const WWWTestServer& server, const std::string& actions);

/// The event text {"n":<n>} padded to at least `size` bytes.
std::string EventText(int n, size_t size = 0);

class CloudTest : public WebRequestTesting::WebRequestTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// A handler of the analytics kind on the fake clock, initialised with `identifier`.
    CloudServiceHandler& MakeHandler(const std::string& identifier = "test.app", uint32_t flags = 0);
    /// The dispatch configuration that posts to the collector (format 1 to /v1/events, format 2
    /// to /v1/events?format=2).
    DispatchConfig CollectorConfig() const;
    /// Adds an event of the configured format.
    void Add(const std::string& text, uint32_t flags = 0, int32_t type = QueuedEvent::kTypeConfigured, const std::string& extra = "");
    /// Waits for the worker, then pumps and ticks until `done` (false after `seconds`).
    bool TickUntil(const std::function<bool()>& done, double seconds = 20.0);
    /// Ticks until the collector holds `count` records.
    bool WaitForRequests(size_t count, double seconds = 20.0);
    /// Ticks for a while and tells whether the collector still holds `count` records.
    bool StillRequests(size_t count);
    /// Hands the configuration to the handler and waits for the worker.
    void Dispatch(const DispatchConfig& config);
    /// Moves the fake clock and ticks once.
    void AdvanceAndTick(uint32_t seconds);
    void WaitForWorker()
    {
        if (m_Handler != nullptr)
            m_Handler->GetScheduler().WaitUntilIdle();
    }
    /// The archive's block folder names.
    std::vector<std::string> ArchivedFolders() const;

    TemporaryFolder m_Documents;
    FakeCloudClock m_Clock;
    CloudServiceTickList m_TickList;
    std::unique_ptr<WWWTestServer> m_Server;
    CloudServiceHandler* m_Handler = nullptr;
};
} // namespace CloudTesting
