// Aborts at each stage of a request (before the send, during the headers, mid-body, during a
// deferred completion), with the connection played through the callback table from this thread
// while the request's steps run on the background queue: the request ends once, the handler
// hears of the abort, and the async operation completes exactly once. Also in the threaded
// (ThreadSanitizer) program.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Modules/OndrelWebRequest/OndrelWebRequestAsyncOperation.h"
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"

using namespace WebRequestTesting;

namespace
{
class CountedOperation : public OndrelWebRequestAsyncOperation
{
public:
    explicit CountedOperation(OndrelWebRequest* request, std::atomic<int>& completions)
        : OndrelWebRequestAsyncOperation(request), m_Completions(completions)
    {
    }
    void InvokeCoroutine() override
    {
        ++m_Completions;
        OndrelWebRequestAsyncOperation::InvokeCoroutine();
    }

private:
    std::atomic<int>& m_Completions;
};

// A buffer that counts aborts and may ask to be completed on the main thread.
class AbortCountingBuffer : public DownloadHandlerBuffer
{
public:
    std::atomic<int> aborts{0};
    bool deferred = false;
    void OnAbort() override { ++aborts; }
    bool CompletesDeferred() override { return deferred; }
};

enum class Stage
{
    kBeforeSend,
    kDuringHeaders,
    kMidBody,
    kDuringDeferredCompletion,
};

class WebRequestAbort : public WebRequestTest
{
};
} // namespace

TEST_F(WebRequestAbort, AnAbortAtEachStageEndsTheRequestOnceAndCompletesItsOperationOnce)
{
    UseRecordingConnections();
    for (Stage stage : {Stage::kBeforeSend, Stage::kDuringHeaders, Stage::kMidBody, Stage::kDuringDeferredCompletion})
    {
        SCOPED_TRACE(static_cast<int>(stage));
        ClearRecorded();
        std::atomic<int> completions{0};
        OndrelWebRequest* request = OndrelWebRequest::Create();
        request->SetUrl("http://127.0.0.1:1/abort");
        AbortCountingBuffer* handler = new (LabelledNewTag(), kMemWebRequest, 16, __FILE__, __LINE__) AbortCountingBuffer();
        handler->deferred = stage == Stage::kDuringDeferredCompletion;
        request->SetDownloadHandler(handler);
        CountedOperation* operation = new (LabelledNewTag(), kMemWebRequest, 16, __FILE__, __LINE__) CountedOperation(request, completions);
        request->SetAsyncOperation(operation);
        operation->Release(); // the request holds it now
        ASSERT_EQ(request->Begin(), 0);

        if (stage == Stage::kBeforeSend)
            request->Abort();
        else
        {
            ASSERT_TRUE(WaitForStartedConnection());
            void* udata = Recorded(0).udata;
            RecordedCallbacks().setResponseStatus(udata, 200);
            RecordedCallbacks().addResponseHeader(udata, "Content-Type", "text/plain");
            if (stage != Stage::kDuringHeaders)
            {
                RecordedCallbacks().headersReceived(udata, 100);
                RecordedCallbacks().receivedData(udata, "0123456789", 10, 100);
            }
            if (stage == Stage::kDuringDeferredCompletion)
            {
                RecordedCallbacks().finished(udata);
                // The finish step hands the handler's completion to the main thread, which does
                // not run it before the abort: wait without running main-thread callbacks.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                while (!Recorded(0).destroyed && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_TRUE(Recorded(0).destroyed);
                EXPECT_FALSE(handler->IsDone());
                request->Abort();
            }
            else
            {
                request->Abort();
                RecordedCallbacks().finished(udata); // a late end from the connection changes nothing
            }
        }
        ASSERT_TRUE(PumpUntil([&] { return request->IsDone() && completions.load() > 0; }));
        PumpUntil([] { return false; }, 0.05); // anything queued late would run now
        EXPECT_EQ(completions.load(), 1);
        if (stage == Stage::kDuringDeferredCompletion)
        {
            // The leg was over: the request completes as it would have.
            EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateDone);
            EXPECT_TRUE(handler->IsDone());
        }
        else
        {
            EXPECT_EQ(request->GetError(), 17);
            EXPECT_EQ(request->GetState(), OndrelWebRequest::kStateNetworkError);
            EXPECT_FALSE(handler->IsDone());
            EXPECT_GE(handler->aborts.load(), 1);
            if (stage != Stage::kBeforeSend)
            {
                EXPECT_TRUE(Recorded(0).aborted);
            }
        }
        if (stage == Stage::kMidBody)
        {
            EXPECT_EQ(handler->GetDataLength(), 10u);
        }
        handler->Release();
        request->Release();
    }
}

namespace
{
// The connection maker the recording shell installed, and the request to abort while it runs.
decltype(ShellInterface::CreateWWWConnection) g_RecordingCreate = nullptr;
OndrelWebRequest* g_AbortDuringCreate = nullptr;

OndrelWWWConnectionDelegate* CreateWhileAborting(void* udata, const char* method, const HTTPHeaderFields& headers, const char* url)
{
    g_AbortDuringCreate->Abort();
    return g_RecordingCreate(udata, method, headers, url);
}
} // namespace

// An abort that lands while the transport is making its connection finds none to cancel: the
// connection is never started, and the request still ends once, as aborted.
TEST_F(WebRequestAbort, AnAbortWhileTheConnectionIsMadeNeverStartsIt)
{
    UseRecordingConnections();
    ShellInterface shell = GetShellInterface();
    g_RecordingCreate = shell.CreateWWWConnection;
    shell.CreateWWWConnection = &CreateWhileAborting;
    SetShellInterface(shell);
    std::atomic<int> completions{0};
    OndrelWebRequest* request = OndrelWebRequest::Create();
    g_AbortDuringCreate = request;
    request->SetUrl("http://127.0.0.1:1/abort-during-create");
    CountedOperation* operation = new (LabelledNewTag(), kMemWebRequest, 16, __FILE__, __LINE__) CountedOperation(request, completions);
    request->SetAsyncOperation(operation);
    operation->Release();
    ASSERT_EQ(request->Begin(), 0);
    ASSERT_TRUE(PumpUntil([&] { return request->IsDone() && completions.load() > 0; }));
    PumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(request->GetError(), 17);
    ASSERT_EQ(RecordedCount(), 1u);
    EXPECT_FALSE(Recorded(0).started) << "an aborted request sends nothing";
    EXPECT_TRUE(Recorded(0).destroyed);
    g_AbortDuringCreate = nullptr;
    request->Release();
}
