// Download and upload handlers: the buffer's progress with and without an announced length, the
// time left with its 0.1 s floor, the empty raw upload, the script-backed handler's pump with a
// managed handler, and the local-file transport (its URL rule, its statuses and its aborts).
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Modules/OndrelWebRequest/DownloadHandlerScript.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Modules/OndrelWebRequest/TransportVFS.h"
#include "Modules/OndrelWebRequest/WebRequestUrl.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"
#include "Tests/Platform/Foundation/TemporaryFolder.h"
#include "Tests/Support/Managed/WebRequestFixture/WebRequestFixture.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/WWWTestServer.h"

using namespace WebRequestTesting;

TEST(DownloadHandlerBuffer, ProgressFollowsTheAnnouncedLengthOrTheGrowingCapacity)
{
    DownloadHandlerBuffer* announced = DownloadHandlerBuffer::Create(nullptr);
    announced->ReceiveContentLength(1000);
    EXPECT_FLOAT_EQ(announced->GetProgress(), 0.0f);
    const std::string block(250, 'a');
    EXPECT_EQ(announced->ReceiveData(block.data(), block.size()), 250u);
    EXPECT_FLOAT_EQ(announced->GetProgress(), 0.25f);
    announced->CompleteContent();
    EXPECT_FLOAT_EQ(announced->GetProgress(), 1.0f);
    announced->Release();

    DownloadHandlerBuffer* unannounced = DownloadHandlerBuffer::Create(nullptr);
    EXPECT_FLOAT_EQ(unannounced->GetProgress(), 0.0f) << "nothing yet";
    EXPECT_EQ(unannounced->ReceiveData(block.data(), 100), 100u);
    EXPECT_FLOAT_EQ(unannounced->GetProgress(), 1.0f) << "the capacity is the first chunk";
    for (int i = 0; i < 20; ++i)
    {
        unannounced->ReceiveData(block.data(), 37);
        EXPECT_GE(unannounced->GetProgress(), 0.5f);
        EXPECT_LE(unannounced->GetProgress(), 1.0f);
    }
    EXPECT_EQ(unannounced->GetDataLength(), 100u + 20u * 37u);
    EXPECT_EQ(unannounced->GetReceivedBytes(), 100u + 20u * 37u);
    EXPECT_EQ(unannounced->ReceiveData(block.data(), 0), 0u);
    unannounced->Release();
}

TEST(DownloadHandler, TimeRemainingUsesTheRateWithATenthOfASecondFloor)
{
    // A handler that knows its whole length, so something is left to wait for.
    class Sized : public DownloadHandler
    {
    public:
        size_t ReceiveData(const void*, size_t length) override
        {
            AddReceivedBytes(length);
            return length;
        }
        void ReceiveContentLength(uint64_t) override {}
        void CompleteContent() override { SetDone(); }
        const uint8_t* GetData() override { return nullptr; }
        size_t GetCapacity() override { return 0; }
        size_t GetDataLength() override { return 1000; }
        float GetProgress() override { return 0.0f; }
    };
    Sized* handler = new (LabelledNewTag(), kMemWebRequest, 16, __FILE__, __LINE__) Sized();
    handler->OnStart();
    handler->ReceiveData(nullptr, 100);
    // Right after the start the elapsed time counts as 0.1 s: 1000 bytes/s, 900 bytes left.
    EXPECT_NEAR(handler->GetTimeRemaining(), 0.9, 0.05);
    handler->ReceiveData(nullptr, 900);
    EXPECT_EQ(handler->GetTimeRemaining(), 0.0);
    handler->Release();
}

TEST(UploadHandlerRaw, AnEmptyHandlerIsCompleteButCannotBeRead)
{
    UploadHandlerRaw* empty = UploadHandlerRaw::Create(nullptr, nullptr, 0);
    EXPECT_FLOAT_EQ(empty->GetProgress(), 1.0f);
    EXPECT_EQ(empty->GetRemaining(), 0u);
    char buffer[4];
    EXPECT_EQ(empty->Read(buffer, 1, sizeof(buffer)), UploadHandler::kReadError);
    size_t length = 7;
    EXPECT_EQ(empty->Peek(&length), nullptr);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(empty->GetData(), nullptr);
    empty->Release();

    UploadHandlerRaw* raw = UploadHandlerRaw::Create(nullptr, "abcdef", 6);
    EXPECT_EQ(raw->Read(buffer, 1, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_FLOAT_EQ(raw->GetProgress(), 4.0f / 6.0f);
    const void* rest = raw->Peek(&length);
    EXPECT_EQ(std::string(static_cast<const char*>(rest), length), "ef");
    raw->AdvancePosition(2);
    EXPECT_EQ(raw->Read(buffer, 1, 4), 0u) << "the end";
    raw->Rewind();
    EXPECT_EQ(raw->GetRemaining(), 6u);
    raw->Release();
}

class WebRequestHandlers : public WebRequestTest
{
};

TEST_F(WebRequestHandlers, AnEmptyRawUploadIsSentAsAnEmptyBody)
{
    UseRecordingConnections();
    OndrelWebRequest* request = OndrelWebRequest::Create();
    request->SetUrl("http://127.0.0.1:1/post");
    request->SetMethod(OndrelWebRequest::kMethodPost);
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, nullptr, 0);
    request->SetUploadHandler(upload);
    upload->Release();
    EXPECT_EQ(request->Begin(), 0);
    ASSERT_TRUE(WaitForStartedConnection(0));
    EXPECT_EQ(Recorded(0).length, 0u);
    EXPECT_EQ(Recorded(0).body, "");
    // Nobody answers the recorded connection: the request is aborted once it went out.
    request->Abort();
    EXPECT_TRUE(PumpUntil([&] { return request->IsDone(); }, 10.0));
    request->Release();
}

namespace
{
ScriptingObjectPtr NewRecordingHandler()
{
    return Scripting::NewObject(mr::ClassOf<WebRequestFixture::RecordingDownloadHandler>());
}

ScriptingArrayPtr NewByteArray(size_t length)
{
    return Scripting::NewArray(GetCommonScriptingClasses().byteType, 1, length);
}
} // namespace

TEST_F(WebRequestHandlers, TheScriptHandlerPumpHandsTheLengthThenBoundedPiecesThenTheEnd)
{
    ScriptHarness::Harness harness({"OndrelEngine.OndrelWebRequestModule.dll", "WebRequestFixture.dll"});
    WebRequestFixture::HandlerCalls().clear();
    WebRequestFixture::HandlerAnswer() = nullptr;
    OndrelWebRequestManager& manager = *GetOndrelWebRequestManager();
    ScriptingObjectPtr managed = NewRecordingHandler();
    DownloadHandlerScript* handler = DownloadHandlerScript::Create(managed, NewByteArray(4));
    handler->OnStart();
    EXPECT_EQ(manager.GetScriptHandlerCount(), 1u);
    manager.Tick();
    EXPECT_TRUE(WebRequestFixture::HandlerCalls().empty()) << "nothing queued: no call";
    handler->ReceiveContentLength(10);
    handler->ReceiveContentLength(10); // the transport repeats it: heard once
    EXPECT_EQ(handler->ReceiveData("abcdefghij", 10), 10u);
    EXPECT_TRUE(handler->IsBusy());
    manager.Tick();
    EXPECT_FALSE(handler->IsBusy());
    handler->CompleteContent();
    manager.Tick();
    const std::vector<std::string> expected = {"length 10", "data 4 abcd of 4", "data 4 efgh of 4", "data 2 ij of 4", "complete"};
    EXPECT_EQ(WebRequestFixture::HandlerCalls(), expected);
    EXPECT_EQ(manager.GetScriptHandlerCount(), 0u) << "done: the pump let it go";
    handler->Release();
}

TEST_F(WebRequestHandlers, AFalseAnswerOrAnExceptionStopsTheScriptHandler)
{
    ScriptHarness::Harness harness({"OndrelEngine.OndrelWebRequestModule.dll", "WebRequestFixture.dll"});
    OndrelWebRequestManager& manager = *GetOndrelWebRequestManager();
    for (bool throws : {false, true})
    {
        SCOPED_TRACE(throws ? "exception" : "false");
        WebRequestFixture::HandlerCalls().clear();
        WebRequestFixture::HandlerAnswer() = [throws](int index) {
            if (index == 1 && throws)
                WebRequestFixture::ThrowFromHandler();
            return index != 1;
        };
        DownloadHandlerScript* handler = DownloadHandlerScript::Create(NewRecordingHandler(), nullptr);
        handler->OnStart();
        handler->ReceiveData("first", 5);
        handler->ReceiveData("second", 6);
        handler->ReceiveData("third", 5);
        manager.Tick();
        EXPECT_EQ(WebRequestFixture::HandlerCalls(), (std::vector<std::string>{"data 5 first of 5", "data 6 second of 6"}));
        EXPECT_EQ(manager.GetScriptHandlerCount(), 0u);
        EXPECT_EQ(handler->ReceiveData("late", 4), 0u) << "a stopped handler takes nothing";
        EXPECT_FALSE(handler->IsBusy());
        handler->Release();
    }
    WebRequestFixture::HandlerAnswer() = nullptr;
    EXPECT_EQ(harness.Log().Count("handler failed"), 1u);
}

TEST_F(WebRequestHandlers, AScriptHandlerReceivesARealResponseAndCompletesOnTheMainThread)
{
    ScriptHarness::Harness harness({"OndrelEngine.OndrelWebRequestModule.dll", "WebRequestFixture.dll"});
    WebRequestFixture::HandlerCalls().clear();
    WebRequestFixture::HandlerAnswer() = nullptr;
    WWWTestServer server;
    ASSERT_TRUE(server.Running());
    OndrelWebRequest* request = OndrelWebRequest::Create();
    request->SetUrl(server.URL("/echo"));
    request->SetMethod(OndrelWebRequest::kMethodPost);
    UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, "script", 6);
    request->SetUploadHandler(upload);
    upload->Release();
    DownloadHandlerScript* handler = DownloadHandlerScript::Create(NewRecordingHandler(), nullptr);
    request->SetDownloadHandler(handler);
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
    EXPECT_EQ(request->GetError(), 0);
    EXPECT_EQ(WebRequestFixture::HandlerCalls(), (std::vector<std::string>{"length 6", "data 6 script of 6", "complete"}));
    EXPECT_FLOAT_EQ(handler->GetProgress(), 0.25f) << "the managed handler answers its progress";
    handler->Release();
    request->Release();
}

TEST(WebRequestUrl, LocalFileURLsAndTheirPaths)
{
    const std::pair<const char*, bool> rule[] = {
        {"file:///a/b", true}, {"FILE:///a", true}, {"file://localhost/a", true}, {"file://LOCALHOST/a", true},
        {"file://127.0.0.1/a", true}, {"file:////a", false}, {"file://host/a", false}, {"file:/a", false},
        {"http://localhost/a", false}, {"file://", false}, {"file:///", true},
    };
    for (const auto& [url, local] : rule)
        EXPECT_EQ(IsLocalFileUrl(url), local) << url;
    EXPECT_STREQ(LocalFilePathOfUrl("file://localhost/x").c_str(), "/x");
    EXPECT_STREQ(LocalFilePathOfUrl("file://127.0.0.1/x/y").c_str(), "/x/y");
    EXPECT_STREQ(LocalFilePathOfUrl("file:///x").c_str(), "/x");
    EXPECT_STREQ(LoggableUrl("https://user:pw@example.com:8/p?q=a@b").c_str(), "https://example.com:8/p?q=a@b");
    EXPECT_STREQ(LoggableUrl("http://example.com/a@b").c_str(), "http://example.com/a@b");
}

namespace
{
// Takes `limit` bytes of each block at most, and aborts its request after the first block.
class LimitedBuffer : public DownloadHandlerBuffer
{
public:
    size_t limit = SIZE_MAX;
    OndrelWebRequest* abortAfterFirst = nullptr;
    size_t ReceiveData(const void* data, size_t length) override
    {
        const size_t taken = DownloadHandlerBuffer::ReceiveData(data, std::min(length, limit));
        if (abortAfterFirst != nullptr)
            std::exchange(abortAfterFirst, nullptr)->Abort();
        return taken;
    }
};
} // namespace

TEST_F(WebRequestHandlers, TheLocalFileTransportReadsMissesAndStops)
{
    TemporaryFolder folder;
    const std::string contents(100000, 'f'); // four blocks
    folder.Write("data.bin", contents);
    struct Case
    {
        std::string url;
        int32_t method;
        int64_t status;
        int32_t error;
        int32_t state;
        size_t received;
    };
    const Case cases[] = {
        {"file://localhost" + folder / "data.bin", OndrelWebRequest::kMethodGet, 200, 0, 3, contents.size()},
        {"file://" + folder / "data.bin", OndrelWebRequest::kMethodGet, 200, 0, 3, contents.size()},
        {"file://" + folder / "missing.bin", OndrelWebRequest::kMethodGet, 404, 10, 5, 0},
        {"file://" + folder / "data.bin", OndrelWebRequest::kMethodPost, 0, 36, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        RequestSpec spec;
        spec.url = c.url;
        spec.method = c.method;
        const Outcome outcome = RunRequest(spec);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_EQ(outcome.error, c.error);
        EXPECT_EQ(outcome.state, c.state);
        EXPECT_EQ(outcome.body.size(), c.received);
    }

    for (bool abort : {true, false})
    {
        SCOPED_TRACE(abort ? "aborted between blocks" : "a block not taken whole");
        OndrelWebRequest* request = OndrelWebRequest::Create();
        request->SetUrl("file://" + folder / "data.bin");
        LimitedBuffer* handler = new (LabelledNewTag(), kMemWebRequest, 16, __FILE__, __LINE__) LimitedBuffer();
        if (abort)
            handler->abortAfterFirst = request;
        else
            handler->limit = 1000;
        request->SetDownloadHandler(handler);
        ASSERT_EQ(request->Begin(), 0);
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone(); }));
        EXPECT_EQ(request->GetError(), abort ? 17 : 11);
        EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateNetworkError);
        EXPECT_EQ(handler->GetDataLength(), abort ? size_t(TransportVFS::kBlockSize) : 1000u);
        handler->Release();
        request->Release();
    }
}
