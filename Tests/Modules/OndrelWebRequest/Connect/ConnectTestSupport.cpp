#include "Tests/Modules/OndrelWebRequest/Connect/ConnectTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>

#include "Platform/Folders/UserDomainFolders.h"
#include "Platform/Foundation/NSUserDefaults.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"

namespace ConnectTesting
{
namespace
{
std::string PlainGet(int port, const std::string& path)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return std::string();
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0)
    {
        const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: 0\r\n\r\n";
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
        {
            char buffer[16384];
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
                answer.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}
} // namespace

OndrelEngine::Connect::DeviceFacts& TestFacts()
{
    static OndrelEngine::Connect::DeviceFacts facts;
    return facts;
}

void TestFactsSource(OndrelEngine::Connect::DeviceFacts& facts)
{
    facts = TestFacts();
}

std::vector<ConfigRequest> ConfigRequests(const WWWTestServer& server)
{
    std::vector<ConfigRequest> requests;
    const std::string body = PlainGet(server.Port(), "/v1/config-records");
    JsonDocument document;
    if (ParseJsonCopy(document, body.c_str()).IsError() || !document.IsArray())
    {
        ADD_FAILURE() << "the configuration records could not be read: " << body;
        return requests;
    }
    for (const JsonValue& record : document.GetArray())
        requests.push_back(ConfigRequest{record["body"].GetString(), record["valid"].GetBool()});
    return requests;
}

std::vector<std::string> CollectedEvents(const WWWTestServer& server)
{
    std::vector<std::string> events;
    for (const CloudTesting::CollectedRequest& request : CloudTesting::CollectedRequests(server))
    {
        EXPECT_TRUE(request.valid) << request.body;
        size_t start = 0;
        while (start < request.body.size())
        {
            size_t end = request.body.find('\n', start);
            if (end == std::string::npos)
                end = request.body.size();
            const std::string line = request.body.substr(start, end - start);
            if (!line.empty() && line.compare(0, 10, "{\"common\":") != 0)
                events.push_back(line);
            start = end + 1;
        }
    }
    return events;
}

std::string EventType(const std::string& text)
{
    JsonDocument document;
    if (ParseJsonCopy(document, text.c_str()).IsError() || !document.IsObject() || !document.HasMember("type"))
        return "<bad>";
    return document["type"].GetString();
}

std::string UrlEncode(const std::string& text)
{
    std::string out;
    for (unsigned char c : text)
    {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.')
            out += static_cast<char>(c);
        else
        {
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

void ConnectTest::SetUp()
{
    // A fresh object model for the settings managers, as the settings tests make it.
    CleanupObjectClass();
    InitializeObjectClass();
    RegisterAllClasses(*GetTypeManager());
    ASSERT_TRUE(GetTypeManager()->InitializeAllTypes());
    BuildManagerTypeTable();
    CloudTest::SetUp();
    PlatformSetUserLibraryFolder(m_Library.path.c_str());
    NSUserDefaults::ResetStandardUserDefaults();
    m_SavedNotice = OndrelConnectService::SetManagedNotice([](int32_t, uint64_t, uint64_t, bool) {});
    TestFacts() = OndrelEngine::Connect::DeviceFacts();
    TestFacts().os_ver = "iOS 17.2";
    TestFacts().app_ver = "1.0";
    TestFacts().engine_ver = "2026.1.0f1";
    TestFacts().model = "iPhone15,2";
    m_Handler = ONDREL_NEW(OndrelEngine::CloudWebService::CloudServiceHandler, kMemCloudService)(
        OndrelEngine::CloudWebService::CloudServiceHandler::kKindAnalytics, &m_TickList, &m_Clock);
    Restart();
}

void ConnectTest::TearDown()
{
    m_Client.reset();
    m_Tracker.reset();
    if (m_Settings != nullptr)
    {
        SetGameManager(OndrelConnectSettings::kManagerIndex, nullptr);
        DeleteObjectInternal(m_Settings);
    }
    if (m_PlayerSettings != nullptr)
    {
        SetGameManager(kPlayerSettingsIndex, nullptr);
        DeleteObjectInternal(m_PlayerSettings);
    }
    OndrelConnectService::SetManagedNotice(m_SavedNotice);
    NSUserDefaults::ResetStandardUserDefaults();
    PlatformSetUserLibraryFolder(nullptr);
    CloudTest::TearDown();
    ClearGameManagerTable();
    CleanupObjectClass();
}

OndrelConnectSettings& ConnectTest::MakeSettings(const std::string& config, bool enabled)
{
    m_Settings = static_cast<OndrelConnectSettings*>(
        Object::Produce(&ClassType::OndrelConnectSettings, &ClassType::OndrelConnectSettings, 0, kMemManager, kCreateObjectDefault));
    m_Settings->m_Enabled = enabled;
    m_Settings->m_TestMode = true;
    m_Settings->m_TestEventUrl.assign(m_Server->URL("/v1/events?format=2").c_str());
    m_Settings->m_TestConfigUrl.assign(m_Server->URL("/v1/config?noetag=1&body=" + UrlEncode(config)).c_str());
    SetGameManager(OndrelConnectSettings::kManagerIndex, m_Settings);
    return *m_Settings;
}

PlayerSettings& ConnectTest::MakePlayerSettings(const std::string& cloudProjectId)
{
    m_PlayerSettings = static_cast<PlayerSettings*>(
        Object::Produce(&ClassType::PlayerSettings, &ClassType::PlayerSettings, 0, kMemManager, kCreateObjectDefault));
    m_PlayerSettings->Reset();
    m_PlayerSettings->m_ProductGUID.data[0] = 0x01234567;
    m_PlayerSettings->m_ProductGUID.data[1] = 0x89abcdef;
    m_PlayerSettings->m_ProductGUID.data[3] = 0xfeedbeef;
    m_PlayerSettings->m_CloudProjectId.assign(cloudProjectId.c_str());
    SetGameManager(kPlayerSettingsIndex, m_PlayerSettings);
    return *m_PlayerSettings;
}

void ConnectTest::Restart()
{
    m_Client.reset();
    m_Tracker.reset();
    NSUserDefaults::ResetStandardUserDefaults();
    m_Tracker = std::make_unique<OndrelConnectService>(&m_ConnectClock);
    m_Client = std::make_unique<TestConnectClient>(m_Tracker.get(), &m_ConnectClock, m_Handler);
    m_Client->SetDeviceFactsSource(&TestFactsSource);
    m_Client->SetAdsIdRequest(nullptr);
    m_Client->GetRemoteSettings().Register(m_Client->GetConfigRegistry());
}

void ConnectTest::Session(int32_t state)
{
    const int32_t before = m_Tracker->GetState();
    const uint64_t id = m_Tracker->GetSessionId();
    m_Tracker->SetState(state);
    if (m_Tracker->GetState() != before || m_Tracker->GetSessionId() != id)
        m_Client->OnSessionStateChanged(m_Tracker->GetState(), m_Tracker->GetSessionId(), m_Tracker->GetPlayTime());
}

bool ConnectTest::WaitForState(int32_t state, double seconds)
{
    return TickUntil([&] { return m_Client->GetState() == state; }, seconds);
}

bool ConnectTest::WaitForEvents(size_t count, double seconds)
{
    auto next = std::chrono::steady_clock::now();
    return TickUntil(
        [&] {
            if (std::chrono::steady_clock::now() < next)
                return false;
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            // Blocks that are only archived at once ("deviceInfo") go when their flush time passes.
            m_Clock.Advance(301);
            return CollectedEvents(*m_Server).size() >= count;
        },
        seconds);
}

std::vector<std::string> ConnectTest::EventTypes()
{
    std::vector<std::string> types;
    for (const std::string& event : CollectedEvents(*m_Server))
        types.push_back(EventType(event));
    return types;
}
} // namespace ConnectTesting
