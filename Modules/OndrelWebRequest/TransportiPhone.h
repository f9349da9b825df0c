// The network transport: one web connection of the shell per leg, which reports the response,
// its headers and body, upload progress, failures and the end through the callback table on the
// connection thread. The connection never follows redirects; the request does. Send runs in the
// request's step runner, Abort on any thread, the entry points on the connection thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Modules/OndrelWebRequest/OndrelWebRequestTransport.h"

class OndrelWWWConnectionDelegate;
struct WWWTransportCallbacks;

class TransportiPhone : public OndrelWebRequestTransport
{
public:
    TransportiPhone() = default;
    ~TransportiPhone() override;

    void Abort() override { AbortWithError(17); }
    void ReleaseConnection() override;
    void CancelConnection() override;
    int32_t GetError() override { return m_Error.load(std::memory_order_acquire); }
    int32_t Send(const WebRequestSendParameters& parameters) override;
    int32_t GetErrorForResponse() override;
    int64_t GetResponseCode() override;
    bool IsLocal() override { return false; }

    /// The web-request error of a connection error code.
    static int32_t MapConnectionError(int64_t code);
    /// The table the connections report through (udata: the transport).
    static const WWWTransportCallbacks& GetCallbacks();

    // The connection's reports, on the connection thread.
    void OnResponse(int64_t status);
    void OnResponseHeader(const char* name, const char* value);
    void OnResponseHeadersDone(uint64_t expectedLength);
    void OnData(const void* bytes, size_t length, uint64_t expectedLength);
    void OnFailure(int64_t code);
    void OnFinished();
    void OnBodyBytesSent(int64_t total);
    const void* PeekUploadData(size_t* length);
    void AdvanceUploadData(size_t count);

private:
    /// Ends the leg once with `code`: cancels the connection and tells the request.
    void AbortWithError(int32_t code);
    /// True (after aborting with 14) once the time-out has passed.
    bool CheckTimeout();
    bool IsFollowedRedirect();
    void NotifyCompletion();
    static void OnTimer(void* data);
    void DisarmTimer();

    OndrelWebRequest* m_Request = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    DownloadHandler* m_DownloadHandler = nullptr;
    StatusHelper* m_Response = nullptr;
    std::mutex m_ConnectionMutex; // the connection against cancels from other threads
    std::atomic<OndrelWWWConnectionDelegate*> m_Connection{nullptr};
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_CompletionPending{false};
    bool m_RedirectResponse = false; // the leg's response is a redirect the request follows (connection thread)
    std::atomic<int32_t> m_Error{0};
    double m_StartTime = 0.0;
    double m_Timeout = 0.0; // seconds, 0: none
    std::atomic<uint64_t> m_Timer{0};
};
