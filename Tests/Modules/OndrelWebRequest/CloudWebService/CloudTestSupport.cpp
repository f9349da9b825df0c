/*
 * Drives a cloud service handler against a loopback HTTP collector and reads back what the
 * collector received. The fixture owns the server, the fake clock, the tick list and one handler
 * reference, and its helpers share that state. Events go in through Add, Dispatch hands over the
 * configuration, and ticking moves the work on until the wanted records appear. CollectedRequests
 * and ScriptCollector reach the collector by PlainRequest, so polling adds no engine requests.
 * MakeHandler has to come before the helpers that use the handler, since several dereference it
 * without a null check.
 */
#include "Tests/Modules/OndrelWebRequest/CloudWebService/CloudTestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <chrono>
#include <filesystem>

#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Platform/Folders/UserDomainFolders.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/Json/JsonTextReader.h"

namespace CloudTesting
{
namespace
{
// One HTTP/1.0 exchange with the loopback server over a plain socket: the collector is read and
// scripted without the engine's own requests, so the checks do not lean on what they check.
// The body of the answer, or "" with *status 0 on failure.
std::string PlainRequest(int port, const std::string& method, const std::string& path, const std::string& body, int* status)
{
    *status = 0;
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
        const std::string request = method + " " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\nContent-Length: " + std::to_string(body.size()) +
                                    "\r\n\r\n" + body;
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the test process. A short send counts as failure: nothing is read and the answer
        // stays empty.
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size()))
        {
            char buffer[16384];
            // The loop reads until the server closes the connection, which is what ends an
            // HTTP/1.0 answer here; the answer's own length header is not looked at.
            for (ssize_t got; (got = ::recv(fd, buffer, sizeof(buffer), 0)) > 0;)
                answer.append(buffer, static_cast<size_t>(got));
        }
    }
    ::close(fd);
    const size_t end = answer.find("\r\n\r\n");
    // Both prefixes are nine characters long, so a match also guarantees that the status digits
    // are looked for inside the string. For "HTTP/1.0 200 OK" atoi starts at "200" and stops at
    // the space.
    if (answer.compare(0, 9, "HTTP/1.1 ") != 0 && answer.compare(0, 9, "HTTP/1.0 ") != 0)
        return std::string();
    if (end == std::string::npos)
        return std::string();
    *status = std::atoi(answer.c_str() + 9);
    return answer.substr(end + 4);
}
} // namespace

std::vector<CollectedRequest> CollectedRequests(const WWWTestServer& server)
{
    int status = 0;
    const std::string body = PlainRequest(server.Port(), "GET", "/v1/records", "", &status);
    std::vector<CollectedRequest> requests;
    JsonDocument document;
    // The failure is recorded without ending the test, and the caller gets an empty list, the same
    // value as for a collector with no records.
    if (status != 200 || ParseJsonCopy(document, body.c_str()).IsError() || !document.IsArray())
    {
        ADD_FAILURE() << "the collector's records could not be read: " << status << " " << body;
        return requests;
    }
    for (const JsonValue& record : document.GetArray())
    {
        CollectedRequest request;
        request.path = record["path"].GetString();
        // The explicit length keeps a body with embedded zero bytes whole.
        request.body = std::string(record["body"].GetString(), record["body"].GetStringLength());
        request.valid = record["valid"].GetBool();
        request.events = record["events"].GetInt();
        for (auto member = record["headers"].MemberBegin(); member != record["headers"].MemberEnd(); ++member)
        {
            // A repeated header name leaves one map entry with its last value, while headerOrder
            // gets an entry for each occurrence.
            request.headers[member->name.GetString()] = member->value.GetString();
            request.headerOrder.push_back(member->name.GetString());
        }
        requests.push_back(request);
    }
    return requests;
}

void ScriptCollector(const WWWTestServer& server, const std::string& actions)
{
    int status = 0;
    PlainRequest(server.Port(), "POST", "/v1/script", actions, &status);
    EXPECT_EQ(status, 200);
}

std::string EventText(int n, size_t size)
{
    std::string text = "{\"n\":" + std::to_string(n);
    // The 10 covers the eight characters that open the pad member, its closing quote and the final
    // brace. With n 5 and size 20 the text so far has 6 characters, so 4 x's bring the result to
    // exactly 20. With size 10 the pad is empty and the result is 16, longer than asked.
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
    // The handler goes first and live requests drain while the server still runs. The pump gives
    // up after 10 seconds without failing the test.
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
    // A second call drops the fixture's reference to the earlier handler, so a reference returned
    // before should not be used afterwards.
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
    // Drops the reference held since Create, whether or not the handler accepted the event.
    event->Release();
}

bool CloudTest::TickUntil(const std::function<bool()>& done, double seconds)
{
    return WebRequestTesting::PumpUntil(
        [&] {
            // Waiting before the tick lets it see finished worker results, and `done` is judged
            // only after the tick.
            WaitForWorker();
            m_TickList.Tick();
            return done();
        },
        seconds);
}

bool CloudTest::WaitForRequests(size_t count, double seconds)
{
    // The records are asked for every 50 ms: each look is a request of its own.
    auto next = std::chrono::steady_clock::now();
    // The first look happens at once because `next` starts at the current time. Extra records also
    // satisfy the wait; StillRequests is the exact check.
    return TickUntil(
        [&] {
            if (std::chrono::steady_clock::now() < next)
                return false;
            next = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
            return CollectedRequests(*m_Server).size() >= count;
        },
        seconds);
}

bool CloudTest::StillRequests(size_t count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    // The condition is purely a 300 ms timer, far below TickUntil's default limit, so its result
    // is not needed.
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
    // The clock moves before the tick so that the tick sees the new time. The last wait lets
    // worker jobs started by the tick finish before the caller checks anything.
    m_Clock.Advance(seconds);
    WaitForWorker();
    m_TickList.Tick();
    WaitForWorker();
}

std::vector<std::string> CloudTest::ArchivedFolders() const
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error_code overload a missing folder gives an empty list instead of an exception.
    // Directory order is unspecified, hence the sort.
    for (const auto& entry : std::filesystem::directory_iterator(m_Handler->GetArchiveFolder().c_str(), error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
} // namespace CloudTesting
