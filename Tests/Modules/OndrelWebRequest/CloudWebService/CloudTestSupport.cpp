#include "Tests/Modules/OndrelWebRequest/CloudWebService/CloudTestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"

namespace CloudTesting
{
std::vector<CollectedRequest> CollectedRequests(const WWWTestServer& server)
{
    WebRequestTesting::RequestSpec spec;
    spec.url = server.URL("/v1/records");
    const WebRequestTesting::Outcome outcome = WebRequestTesting::RunRequest(spec);
    std::vector<CollectedRequest> requests;
    JsonDocument document;
    if (outcome.status != 200 || ParseJsonCopy(document, outcome.body.c_str()).IsError() || !document.IsArray())
    {
        ADD_FAILURE() << "the collector's records could not be read: " << outcome.status << " " << outcome.body;
        return requests;
    }
    for (const JsonValue& record : document.GetArray())
    {
        CollectedRequest request;
        request.path = record["path"].GetString();
        request.body = std::string(record["body"].GetString(), record["body"].GetStringLength());
        request.valid = record["valid"].GetBool();
        request.events = record["events"].GetInt();
        for (auto member = record["headers"].MemberBegin(); member != record["headers"].MemberEnd(); ++member)
        {
            request.headers[member->name.GetString()] = member->value.GetString();
            request.headerOrder.push_back(member->name.GetString());
        }
        requests.push_back(request);
    }
    return requests;
}

void ScriptCollector(const WWWTestServer& server, const std::string& actions)
{
    WebRequestTesting::RequestSpec spec;
    spec.url = server.URL("/v1/script");
    spec.method = OndrelWebRequest::kMethodPost;
    spec.upload = true;
    spec.body = actions;
    EXPECT_EQ(WebRequestTesting::RunRequest(spec).status, 200);
}

std::string EventText(int n, size_t size)
{
    std::string text = "{\"n\":" + std::to_string(n);
    if (text.size() + 1 < size)
        text += ",\"pad\":\"" + std::string(size > text.size() + 10 ? size - text.size() - 10 : 0, 'x') + "\"";
    return text + "}";
}

void CloudTest::SetUp()
{
    WebRequestTest::SetUp();
    PlatformSetUserDocumentsFolder(m_Documents.path.c_str());
    m_Server = std::make_unique<WWWTestServer>();
    ASSERT_TRUE(m_Server->Running());
}

void CloudTest::TearDown()
{
    if (m_Handler != nullptr)
        m_Handler->Release();
    m_Handler = nullptr;
    // An aborted request lets go of its last reference on its own thread.
    WebRequestTesting::PumpUntil([] { return GetOndrelWebRequestManager()->GetLiveRequestCount() == 0; }, 10.0);
    m_Server.reset();
    PlatformSetUserDocumentsFolder(nullptr);
    WebRequestTest::TearDown();
}

CloudServiceHandler& CloudTest::MakeHandler(const std::string& identifier, uint32_t flags)
{
    if (m_Handler != nullptr)
        m_Handler->Release();
    m_Handler = ONDREL_NEW(CloudServiceHandler, kMemCloudService)(CloudServiceHandler::kKindAnalytics, &m_TickList, &m_Clock);
    EXPECT_TRUE(m_Handler->Initialise(core::string(identifier.c_str()), flags));
    return *m_Handler;
}

DispatchConfig CloudTest::CollectorConfig() const
{
    DispatchConfig config;
    config.m_EventsUrl.assign(m_Server->URL("/v1/events").c_str());
    config.m_NewEventsUrl.assign(m_Server->URL("/v1/events?format=2").c_str());
    return config;
}

void CloudTest::Add(const std::string& text, uint32_t flags, int32_t type, const std::string& extra)
{
    QueuedEvent* event = QueuedEvent::Create(text, flags, type, extra);
    EXPECT_TRUE(m_Handler->AddEvent(event));
    event->Release();
}

bool CloudTest::TickUntil(const std::function<bool()>& done, double seconds)
{
    return WebRequestTesting::PumpUntil(
        [&] {
            WaitForWorker();
            m_TickList.Tick();
            return done();
        },
        seconds);
}

bool CloudTest::WaitForRequests(size_t count, double seconds)
{
    return TickUntil([&] { return CollectedRequests(*m_Server).size() >= count; }, seconds);
}

bool CloudTest::StillRequests(size_t count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    TickUntil([&] { return std::chrono::steady_clock::now() >= until; });
    return CollectedRequests(*m_Server).size() == count;
}

void CloudTest::Dispatch(const DispatchConfig& config)
{
    EXPECT_TRUE(m_Handler->SetDispatchConfig(config, WebRequestRestHeaderMap()));
    WaitForWorker();
}

void CloudTest::AdvanceAndTick(uint32_t seconds)
{
    m_Clock.Advance(seconds);
    WaitForWorker();
    m_TickList.Tick();
    WaitForWorker();
}

std::vector<std::string> CloudTest::ArchivedFolders() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(m_Handler->GetArchiveFolder().c_str(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace CloudTesting
