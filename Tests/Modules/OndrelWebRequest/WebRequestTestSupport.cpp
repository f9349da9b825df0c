/*
 * Drives web requests from a test's main thread and can swap the shell's connection entries for
 * functions that only write down what they were asked. Waits go through PumpUntil, which runs
 * queued main-thread jobs and the manager's tick between checks, because requests need both to
 * move on. The recording functions share one vector and one callback table under g_RecordedMutex.
 * The fixture saves the shell interface in SetUp and puts it back in TearDown, so a test may call
 * UseRecordingConnections at any time in between and needs no undo of its own.
 */
#include "Tests/Modules/OndrelWebRequest/WebRequestTestSupport.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "Classes/Ondrel/WWWConnection.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

namespace WebRequestTesting
{
bool PumpUntil(const std::function<bool()>& done, double seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (;;)
    {
        if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
            queue->ExecuteMainThreadJobs();
        if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
            manager->Tick();
        // Asked after the pumping and before the deadline, so even a limit of 0 seconds gives one
        // full round of jobs and one tick; TearDown relies on that.
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::unique_ptr<ScriptHarness::Harness> MakeWebRequestHarness()
{
    return std::make_unique<ScriptHarness::Harness>(
        std::vector<std::string>{"OndrelEngine.OndrelWebRequestModule.dll", "WebRequestFixture.dll"});
}

std::string BodyOf(DownloadHandler& handler)
{
    dynamic_array<uint8_t> bytes(kMemWebRequest);
    handler.CopyData(bytes);
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Outcome RunRequest(const RequestSpec& spec, const std::function<void(OndrelWebRequest&)>& inspect, double seconds)
{
    Outcome outcome;
    OndrelWebRequest* request = OndrelWebRequest::Create();
    request->SetUrl(spec.url);
    if (spec.method == OndrelWebRequest::kMethodCustom)
        request->SetCustomMethod(spec.customMethod);
    else
        request->SetMethod(spec.method);
    request->SetChunked(spec.chunked);
    request->SetTimeout(spec.timeoutMs);
    for (const auto& header : spec.headers)
        EXPECT_EQ(request->SetRequestHeader(header.first, header.second), 0) << header.first;
    if (spec.upload)
    {
        UploadHandlerRaw* upload = UploadHandlerRaw::Create(nullptr, spec.body.data(), spec.body.size());
        request->SetUploadHandler(upload);
        // The reference from Create is given up at once, as nothing below needs this handler; the
        // download handler's is kept until its bytes have been read.
        upload->Release();
    }
    DownloadHandlerBuffer* download = nullptr;
    if (spec.download)
    {
        download = DownloadHandlerBuffer::Create(nullptr);
        request->SetDownloadHandler(download);
    }
    // EXPECT and not ASSERT: this function returns a value, and a refused Begin must still reach
    // the releases below.
    EXPECT_EQ(request->Begin(), 0);
    outcome.finished = PumpUntil([&] { return request->IsDone(); }, seconds);
    // A request that ran out of time is aborted and gets up to ten more seconds to settle before
    // its state is read. outcome.finished stays false even when the abort completes in that time.
    if (!outcome.finished)
    {
        request->Abort();
        PumpUntil([&] { return request->IsDone(); }, 10.0);
    }
    outcome.state = request->GetState();
    outcome.error = request->GetError();
    outcome.status = request->GetResponseCode();
    const core::string url = request->GetUrl();
    outcome.url = url.c_str();
    if (download != nullptr)
    {
        outcome.body = BodyOf(*download);
        download->Release();
    }
    if (inspect)
        inspect(*request);
    request->Release();
    return outcome;
}

namespace
{
std::mutex g_RecordedMutex;
std::vector<RecordedConnection> g_Recorded;
WWWTransportCallbacks g_RecordedCallbacks = {};

std::vector<RecordedConnection>& RecordedConnections()
{
    return g_Recorded;
}

// The connection handle is its index + 1 in RecordedConnections().
RecordedConnection& Connection(OndrelWWWConnectionDelegate* handle)
{
    // The caller holds g_RecordedMutex, and the handle must come from a RecordCreate since the
    // last ClearRecorded, because clearing starts the numbering again.
    return g_Recorded[reinterpret_cast<uintptr_t>(handle) - 1];
}

OndrelWWWConnectionDelegate* RecordCreate(void* udata, const char* method, const HTTPHeaderFields& headers, const char* url)
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    RecordedConnection connection;
    connection.udata = udata;
    connection.method = method;
    connection.url = url;
    for (const auto& field : headers.Fields())
        connection.headers.push_back(field);
    RecordedConnections().push_back(connection);
    // The size is read after the push, so the first connection gets handle 1 and no handle is
    // null.
    return reinterpret_cast<OndrelWWWConnectionDelegate*>(static_cast<uintptr_t>(RecordedConnections().size()));
}

void RecordStart(OndrelWWWConnectionDelegate* handle, const void* body, size_t length, uint32_t timeout)
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    RecordedConnection& connection = Connection(handle);
    connection.started = true;
    connection.length = length;
    // Kept apart from the body text so a test can tell a null body from an empty one; the length
    // is recorded in both cases.
    connection.bodyGiven = body != nullptr;
    if (body != nullptr)
        connection.body.assign(static_cast<const char*>(body), length);
    connection.timeout = timeout;
}

void RecordAbort(OndrelWWWConnectionDelegate* handle)
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    Connection(handle).aborted = true;
}

void RecordDestroy(OndrelWWWConnectionDelegate* handle)
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    Connection(handle).destroyed = true;
}

void RecordCallbacks(const WWWTransportCallbacks* callbacks)
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    g_RecordedCallbacks = callbacks != nullptr ? *callbacks : WWWTransportCallbacks{};
}
} // namespace

const WWWTransportCallbacks& RecordedCallbacks()
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    return g_RecordedCallbacks;
}

size_t RecordedCount()
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    return g_Recorded.size();
}

RecordedConnection Recorded(size_t index)
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    // Returns a copy, so the caller reads it without the lock. An index past the end gives a
    // default record whose started is false, which lets WaitForStartedConnection wait for a
    // connection not yet created.
    return index < g_Recorded.size() ? g_Recorded[index] : RecordedConnection();
}

void ClearRecorded()
{
    std::lock_guard<std::mutex> lock(g_RecordedMutex);
    g_Recorded.clear();
}

bool WaitForStartedConnection(size_t index)
{
    return PumpUntil([index] { return Recorded(index).started; });
}

void InstallRecordingConnections(ShellInterface& shell)
{
    // Old records go first, so index 0 is the first connection made after the installation.
    ClearRecorded();
    shell.CreateWWWConnection = &RecordCreate;
    shell.StartWWWConnection = &RecordStart;
    shell.AbortWWWConnection = &RecordAbort;
    shell.DestroyWWWConnection = &RecordDestroy;
    shell.SetWWWTransportCallbacks = &RecordCallbacks;
}

void WebRequestTest::SetUp()
{
    m_Log = std::make_unique<ScriptingTestHarness::LogEntryCapture>();
    if (GetFileSystemPtr() == nullptr)
    {
        CreateFileSystem(); // the local-file transport reads through it
        // Remembered so that TearDown destroys only a file system created here, not one that was
        // already present.
        m_OwnsFileSystem = true;
    }
    CreateJobSystem();
    m_SavedShell = GetShellInterface();
    // The entries are changed in a copy; m_SavedShell keeps the untouched table for TearDown.
    ShellInterface shell = m_SavedShell;
    InstallWWWConnectionShellEntries(shell);
    SetShellInterface(shell);
    GetOrCreateOndrelWebRequestManager().Start();
}

void WebRequestTest::UseRecordingConnections()
{
    ShellInterface shell = GetShellInterface();
    InstallRecordingConnections(shell);
    SetShellInterface(shell);
}

void WebRequestTest::TearDown()
{
    if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
    {
        // A disposed request leaves the manager once its last step has run on the background
        // queue, which may be a moment after the test's own checks on a loaded machine.
        PumpUntil([manager] { return manager->GetLiveRequestCount() == 0; }, 10.0);
        EXPECT_EQ(manager->GetLiveRequestCount(), 0u) << "a request outlived its test";
        manager->Shutdown();
    }
    // The condition never holds and the limit is zero, so this is exactly one more round of queued
    // jobs, run after the manager's Shutdown while the job system still exists.
    PumpUntil([] { return false; }, 0.0);
    ShutdownJobSystem();
    DestroyJobSystem();
    DestroyOndrelWebRequestManager();
    SetURLConnectionTrustedCAFileForTesting(std::string());
    SetShellInterface(m_SavedShell);
    if (m_OwnsFileSystem)
        DestroyFileSystem();
    // Released last, so the capture is still in place during the shutdown steps above.
    m_Log.reset();
}

void WebRequestTest::ExpectNoLogLineContaining(const std::string& text)
{
    for (const auto& entry : m_Log->Entries())
        EXPECT_EQ(entry.message.find(text), std::string::npos) << entry.message;
}
} // namespace WebRequestTesting
