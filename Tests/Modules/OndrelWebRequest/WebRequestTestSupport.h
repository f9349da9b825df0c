// Shared by the web-request tests: a fixture with the job system, the manager started and the
// shell's real web connections installed (or a recording stand-in), waits that pump the main
// thread's callbacks with a hard limit, a request runner and the engine log captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/UploadHandler.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/WWWTransportCallbacks.h"
#include "Tests/Support/ScriptHarness/ScriptHarness.h"
#include "Tests/Support/ScriptingTestHarness.h"

namespace WebRequestTesting
{
/// Runs the main thread's queued callbacks and the manager's tick until `done` holds or
/// `seconds` passed; false on the time-out.
bool PumpUntil(const std::function<bool()>& done, double seconds = 15.0);

/// What a finished request left.
struct Outcome
{
    int32_t state = 0;
    int32_t error = 0;
    int64_t status = 0;
    std::string body;
    std::string url;
    bool finished = false; // within the limit
};

/// A request's set-up for RunRequest.
struct RequestSpec
{
    std::string url;
    int32_t method = OndrelWebRequest::kMethodGet;
    std::string customMethod;
    std::string body;        // with an upload handler when `upload` is set
    bool upload = false;
    bool download = true;
    bool chunked = false;
    uint64_t timeoutMs = 0;
    std::vector<std::pair<std::string, std::string>> headers;
};

/// Creates, begins and waits for a request (the limit as PumpUntil); `inspect` sees the
/// request before it is released.
Outcome RunRequest(const RequestSpec& spec, const std::function<void(OndrelWebRequest&)>& inspect = {}, double seconds = 15.0);

/// The script harness with the web-request module and its test classes (the redirect
/// resolution and the script-defined handlers live in managed code).
std::unique_ptr<ScriptHarness::Harness> MakeWebRequestHarness();

/// The download handler's bytes as text.
std::string BodyOf(DownloadHandler& handler);

/// A stand-in for the shell's web connections: records each connection's method, URL, headers,
/// body and time-out, and keeps the callback table and the transport's user data so a test can
/// play the connection's side.
struct RecordedConnection
{
    void* udata = nullptr;
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    size_t length = 0;
    bool bodyGiven = false;
    uint32_t timeout = 0;
    bool started = false;
    bool aborted = false;
    bool destroyed = false;
};
/// Recorded connections are written by the request's threads: read them through these.
size_t RecordedCount();
RecordedConnection Recorded(size_t index);
void ClearRecorded();
/// Waits until connection `index` was started.
bool WaitForStartedConnection(size_t index = 0);
const WWWTransportCallbacks& RecordedCallbacks();
void InstallRecordingConnections(ShellInterface& shell);

class WebRequestTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    /// Replaces the real connections with the recording stand-in.
    void UseRecordingConnections();
    ScriptingTestHarness::LogEntryCapture& Log() { return *m_Log; }
    /// Fails the test when a log line holds the text (credentials must never be logged).
    void ExpectNoLogLineContaining(const std::string& text);

private:
    ShellInterface m_SavedShell;
    std::unique_ptr<ScriptingTestHarness::LogEntryCapture> m_Log;
    bool m_OwnsFileSystem = false;
};
} // namespace WebRequestTesting
