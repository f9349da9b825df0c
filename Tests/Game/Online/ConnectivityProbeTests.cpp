// The connectivity probe against a loopback server of the test's own (answers by path: no
// body, a redirect, short and long pages, a page sent in pieces, an endless page, a server that
// never answers) and a refused port; the member-lookup helpers' searches by flag set; the
// store-review request on either side of system version 10.3.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "Game/Online/MemberLookup.h"
#include "Game/Online/RequestStoreReview.h"
#include "Game/World/LayerTable.h"
#include "Platform/StoreKit/SKStoreReviewController.h"
#include "Platform/UIKit/DeviceProfile.h"
#include "Tests/Game/Online/OnlineTestSupport.h"

namespace ConnectivityProbeTests
{
using namespace Brelloq;
using OnlineTestSupport::OnlineTest;

// One thread per connection; each reads the request line and answers by path.
class ProbeServer
{
public:
    // Binding with port 0 lets the system pick a free loopback port, and getsockname reads it back
    // into m_Port. If bind, listen or getsockname fails, m_Port stays 0 and no acceptor starts;
    // Running() reports that.
    ProbeServer()
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || listen(m_Listener, 16) != 0 ||
            getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Acceptor = std::thread([this] { Accept(); });
    }
    // The order matters. Once the acceptor is joined, m_Clients and m_Threads can no longer grow.
    // Shutting down each client socket then ends a recv or send a serving thread is blocked in, so
    // the joins return. The client descriptors are closed last, because a number closed earlier
    // could be given to another socket while a thread still used it.
    ~ProbeServer()
    {
        m_Stopping = true;
        shutdown(m_Listener, SHUT_RDWR);
        close(m_Listener);
        if (m_Acceptor.joinable())
            m_Acceptor.join();
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (int client : m_Clients)
            shutdown(client, SHUT_RDWR);
        for (std::thread& thread : m_Threads)
            thread.join();
        for (int client : m_Clients)
            close(client);
    }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_Port) + path; }
    bool Running() const { return m_Port > 0; }

private:
    void Accept()
    {
        for (;;)
        {
            const int client = accept(m_Listener, nullptr, nullptr);
            if (client < 0)
                return;
            // The socket and its thread are stored under one lock, so the two lists stay the same
            // length. The loop ends when accept fails, which the shutdown of the listener brings
            // about.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Clients.push_back(client);
            m_Threads.emplace_back([this, client] { Serve(client); });
        }
    }
    // MSG_NOSIGNAL turns a write to a connection the client has left into an error result instead
    // of a SIGPIPE that would end the test process; /endless stops that way. A partial send counts
    // as a failure too.
    static bool Send(int client, const std::string& bytes) { return send(client, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size()); }
    static std::string Page(const std::string& body)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
    }
    // The socket stays open when this returns, since the destructor closes it. A reply that ends
    // must therefore show its end by Content-Length or, like the 204, by having no body; otherwise
    // the client would wait for a close that comes only at teardown.
    void Serve(int client)
    {
        std::string request;
        char buffer[1024];
        // A request may arrive in several parts, so reading goes on up to the blank line that ends
        // the headers.
        while (request.find("\r\n\r\n") == std::string::npos)
        {
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return;
            request.append(buffer, static_cast<size_t>(got));
        }
        // Skips the four characters of "GET " and stops at the next space: in "GET /short
        // HTTP/1.1" that space is at 10, so 10 - 4 = 6 characters give "/short".
        const std::string path = request.substr(4, request.find(' ', 4) - 4);
        if (path == "/empty")
            Send(client, "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n");
        else if (path == "/moved")
            Send(client, "HTTP/1.1 301 Moved Permanently\r\nLocation: /short\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        else if (path == "/short")
            Send(client, Page("<b>Brelloq online</b"));
        else if (path == "/late")
            Send(client, Page(std::string(81, '.') + "Brelloq online" + std::string(100, '.')));
        else if (path == "/pieces")
        {
            // The 40 characters go out as 14 + 5 + 5 + 16. The expected text starts at index 10
            // and is spread over three sends, so a reader that judged the first part alone would
            // miss it.
            Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 40\r\nConnection: close\r\n\r\n0123456789Brel");
            for (const char* piece : {"loq o", "nline", "0123456789012345"})
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
                Send(client, piece);
            }
        }
        else if (path == "/endless")
        {
            // Without a Content-Length the body lasts until the connection closes, so the probe
            // has to stop by itself once it has enough characters.
            Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nBrelloq online");
            while (!m_Stopping && Send(client, std::string(512, 'x')))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        else if (path == "/silent")
        {
            // Accepts the request and sends nothing back. recv returns 0 or less once the client
            // gives up or the destructor shuts the socket down.
            while (!m_Stopping && recv(client, buffer, sizeof(buffer), 0) > 0)
            {
            }
        }
        else
            Send(client, "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }

    int m_Listener = -1;
    int m_Port = 0;
    // Set by the destructor and read by the serving threads without the mutex, hence atomic.
    std::atomic<bool> m_Stopping{false};
    std::thread m_Acceptor;
    std::mutex m_Mutex;
    std::vector<int> m_Clients;
    std::vector<std::thread> m_Threads;
};

// A loopback port nobody listens on.
int RefusedPort()
{
    // Binding port 0 finds a free number. The socket is closed without ever listening, so a
    // connection to that port is refused at once instead of running into the time limit.
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

// The test framework builds a new fixture for each test, so each test has a server and port of its
// own.
class ConnectivityProbeTest : public OnlineTest
{
protected:
    ProbeServer server;
};

// Check answers 0 when the expected text is in the first 80 characters, 2 when something else was
// read and 1 when no page was had.
TEST_F(ConnectivityProbeTest, AnswersTellTheExpectedPageFromOthersAndFromNothing)
{
    ASSERT_TRUE(server.Running());
    ConnectivityProbe::set_expectedText(u"Brelloq online"_ms);
    ConnectivityProbe::set_timeoutSeconds(2.0);
    struct Row
    {
        std::string url;
        int32_t result;
    };
    // The /late page puts 81 dots first, so its text starts at index 81, while the characters
    // looked at are 0 to 79.
    const Row rows[] = {
        {server.URL("/empty"), 2}, // 80 NUL characters: not empty, not the page
        {server.URL("/moved"), 1}, // not read, not followed
        {server.URL("/short"), 0},
        {server.URL("/late"), 2},   // the text starts after the first 80 characters
        {server.URL("/pieces"), 0}, // read on until 80 characters or the end
        {server.URL("/endless"), 0},
        {server.URL("/missing"), 1},
        {server.URL("/silent"), 1}, // the time limit
        {"http://127.0.0.1:" + std::to_string(RefusedPort()) + "/", 1},
        {"ftp://127.0.0.1/", 1},
        {"not a url", 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.url);
        ConnectivityProbe::set_probeUrl(mr::String::FromUtf8(row.url.c_str()));
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(ConnectivityProbe::Check(), row.result);
        // Nothing waits longer than the limit by much (a generous bound for loaded machines).
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), 8.0);
    }
    // FetchStart fills up to the length asked for: the page has 3 + 14 + 3 = 20 characters, so 20
    // to 79 are NUL. An empty body thus becomes 80 NULs and counts as a different page.
    ConnectivityProbe::set_probeUrl(mr::String::FromUtf8(server.URL("/short").c_str()));
    mr::String fetched = ConnectivityProbe::FetchStart(ConnectivityProbe::get_probeUrl(), 80);
    ASSERT_EQ(fetched.get_Length(), 80);
    EXPECT_EQ(fetched.Substring(0, 20).ToUtf8(), "<b>Brelloq online</b");
    EXPECT_EQ(fetched.get_Chars(79), u'\0');
}

TEST_F(ConnectivityProbeTest, MemberLookupFindsPublicStaticMembersByTheirFlagSets)
{
    using Flags = MemberLookup::Flags;
    // 8 | 16 is 0x18. WithGetField adds 0x400 and WithGetProperty 0x1000, which gives the 0x418
    // and 0x1018 below.
    const Flags publicStatic = MemberLookup::Combine(static_cast<Flags>(8), static_cast<Flags>(16));
    EXPECT_EQ(static_cast<int32_t>(MemberLookup::NoFlags()), 0);
    EXPECT_EQ(static_cast<int32_t>(MemberLookup::WithGetField(publicStatic)), 0x418);
    EXPECT_EQ(static_cast<int32_t>(MemberLookup::WithGetProperty(publicStatic)), 0x1018);
    EXPECT_TRUE(MemberLookup::FindMethod(mr::TypeOf<ConnectivityProbe>(), u"Check"_ms, publicStatic));
    // This set lacks the 8 of publicStatic, and the same name is no longer found: the flags decide
    // along with the name.
    EXPECT_FALSE(MemberLookup::FindMethod(mr::TypeOf<ConnectivityProbe>(), u"Check"_ms, static_cast<Flags>(4 | 16)));
    EXPECT_TRUE(MemberLookup::FindProperty(mr::TypeOf<AchievementCatalog>(), u"LanternLit"_ms, MemberLookup::WithGetProperty(publicStatic)));
    EXPECT_FALSE(MemberLookup::FindProperty(mr::TypeOf<AchievementCatalog>(), u"lanternLit"_ms, publicStatic));
    EXPECT_TRUE(MemberLookup::FindField(mr::TypeOf<LayerTable>(), u"pickMask"_ms, MemberLookup::WithGetField(publicStatic)));
    EXPECT_FALSE(MemberLookup::FindField(mr::TypeOf<AchievementCatalog>(), u"lanternLit"_ms, publicStatic)); // private
    // A null type gives "not found", not an exception.
    EXPECT_FALSE(MemberLookup::FindMethod(nullptr, u"Check"_ms, publicStatic));
    EXPECT_EQ(MemberLookup::ListMembers(mr::TypeOf<AchievementCatalog>(), MemberLookup::WithGetProperty(publicStatic)).get_Length(), 16);
}

TEST_F(ConnectivityProbeTest, TheStoreReviewIsRequestedFromSystemTenPointThree)
{
    // The request count and the device profile are global. Each row starts from a count of 0, and
    // both are reset after the loop so that no later test runs as version 10.2.
    for (const auto& [version, asked] : {std::pair<const char*, bool>{"10.3", true}, std::pair<const char*, bool>{"10.2", false}})
    {
        SCOPED_TRACE(version);
        SKStoreReviewController::Reset();
        DeviceProfile profile = DeviceProfile::Defaults();
        profile.systemVersion = version;
        SetDeviceProfile(profile);
        EXPECT_EQ(RequestStoreReview::Request(), asked);
        EXPECT_EQ(SKStoreReviewController::RequestCount(), asked ? 1 : 0);
    }
    ResetDeviceProfile();
    SKStoreReviewController::Reset();
}
} // namespace ConnectivityProbeTests
