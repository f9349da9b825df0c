// Shared by the online services client tests: a clock the test moves, a fixture with the cloud
// handler's collector, a private preferences store and the settings managers in their slots,
// a client whose handler runs on the fake cloud clock, and the collector's configuration route.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/Connect/ConnectClock.h"
#include "Modules/OndrelWebRequest/Connect/OndrelConnectClient.h"
#include "Modules/OndrelWebRequest/Connect/OndrelConnectService.h"
#include "Runtime/BaseClasses/OndrelConnectSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Tests/Modules/OndrelWebRequest/CloudWebService/CloudTestSupport.h"

namespace ConnectTesting
{
class FakeConnectClock final : public IConnectClock
{
public:
    uint64_t MillisecondsSinceStart() override { return milliseconds.load(); }
    uint64_t MonotonicNanoseconds() override { return nanoseconds.load(); }
    int64_t WallMilliseconds() override { return wall.load(); }
    void AdvanceMilliseconds(uint64_t ms)
    {
        milliseconds += ms;
        nanoseconds += ms * 1000000 + 17;
        wall += static_cast<int64_t>(ms);
    }
    std::atomic<uint64_t> milliseconds{5000};
    std::atomic<uint64_t> nanoseconds{0x12345678};
    std::atomic<int64_t> wall{1700000000000};
};

/// A client whose handler is the test's (on the fake cloud clock), with fixed device facts.
class TestConnectClient final : public OndrelConnectClient
{
public:
    TestConnectClient(OndrelConnectService* tracker, IConnectClock* clock, OndrelEngine::CloudWebService::CloudServiceHandler* handler)
        : OndrelConnectClient(tracker, clock), m_TestHandler(handler)
    {
    }
    OndrelEngine::CloudWebService::CloudServiceHandler* CreateServiceHandler() override { return m_TestHandler; }

private:
    OndrelEngine::CloudWebService::CloudServiceHandler* m_TestHandler;
};

/// The facts the tests' device reports; tests change them between runs.
OndrelEngine::Connect::DeviceFacts& TestFacts();
void TestFactsSource(OndrelEngine::Connect::DeviceFacts& facts);

/// One configuration request the collector received.
struct ConfigRequest
{
    std::string body;
    bool valid = false;
};
std::vector<ConfigRequest> ConfigRequests(const WWWTestServer& server);

/// Every event the collector received in format-2 bodies, as their JSON texts, in order.
std::vector<std::string> CollectedEvents(const WWWTestServer& server);
/// The "type" of an event text ("analytics.appStart.v1").
std::string EventType(const std::string& text);

std::string UrlEncode(const std::string& text);

class ConnectTest : public CloudTesting::CloudTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    /// Settings in slot 21: test mode pointing at the collector, the config route answering `config`.
    OndrelConnectSettings& MakeSettings(const std::string& config = "{\"connect\":{}}", bool enabled = true);
    /// Player settings in slot 0 with a product GUID and the cloud project id.
    PlayerSettings& MakePlayerSettings(const std::string& cloudProjectId = "");
    /// A fresh tracker and client, as a new process would make them (the preferences read again).
    void Restart();
    /// Moves the tracker and tells the client when the state changed.
    void Session(int32_t state);
    /// Pumps main-thread jobs and ticks the handler until the client is in `state`.
    bool WaitForState(int32_t state, double seconds = 20.0);
    /// Ticks until the collector holds `count` events, moving the cloud clock past flush times.
    bool WaitForEvents(size_t count, double seconds = 20.0);
    std::vector<std::string> EventTypes();

    TemporaryFolder m_Library;
    FakeConnectClock m_ConnectClock;
    std::unique_ptr<OndrelConnectService> m_Tracker;
    std::unique_ptr<TestConnectClient> m_Client;
    OndrelConnectSettings* m_Settings = nullptr;
    PlayerSettings* m_PlayerSettings = nullptr;
    OndrelConnectService::ManagedNotice m_SavedNotice = nullptr;
};
} // namespace ConnectTesting
