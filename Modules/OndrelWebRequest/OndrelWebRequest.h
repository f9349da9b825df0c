// OndrelWebRequest: the engine's HTTP request. Scripts (through their internal calls) and native
// clients set it up in state 1, begin it once, and read its state, error code, responses and
// handlers. Its steps (prepare, send, finish) run as background jobs under the request's mutex;
// the network leg runs in a transport chosen from the URL at the first send; completions that
// touch scripts run on the main thread. Reference counted (any thread).
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "Modules/OndrelWebRequest/HeaderHelper.h"
#include "Modules/OndrelWebRequest/WebErrors.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

class DownloadHandler;
class OndrelWebRequestAsyncOperation;
class OndrelWebRequestTransport;
class UploadHandler;

/// One response: its status code (0 until one arrives) and its headers.
class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual int64_t GetStatusCode() const { return m_StatusCode.load(std::memory_order_acquire); }
    virtual int32_t SetStatusCode(int64_t code)
    {
        m_StatusCode.store(code, std::memory_order_release);
        return 0;
    }
    virtual bool IsHttpError() const { return GetStatusCode() >= 400; }
    /// Neither a redirect that can be followed nor 100 or 101.
    virtual bool IsFinal() const;
    /// 300 to 308 except 304 and 306.
    virtual bool IsRedirect() const;
    static bool IsRedirectCode(int64_t code) { return code >= 300 && code <= 308 && code != 304 && code != 306; }

    /// Guarded by the request's response mutex.
    HeaderHelper& Headers() { return m_Headers; }

private:
    std::atomic<int64_t> m_StatusCode{0};
    HeaderHelper m_Headers;
};

class OndrelWebRequest
{
public:
    enum State : int32_t
    {
        kStateConstructing = 0,
        kStateCreated = 1,    // may be modified
        kStateInProgress = 2,
        kStateDone = 3,
        kStateNetworkError = 4,
        kStateHttpError = 5,
    };
    enum Method : int32_t
    {
        kMethodGet = 0,
        kMethodPost = 1,
        kMethodPut = 2,
        kMethodHead = 3,
        kMethodCustom = 4,
    };
    static constexpr int32_t kDefaultRedirectLimit = 32;
    static constexpr int32_t kMaxRedirectLimit = 128;

    /// A new request in state 1 with one reference, registered with the manager.
    static OndrelWebRequest* Create();

    OndrelWebRequest();
    OndrelWebRequest(const OndrelWebRequest&) = delete;
    OndrelWebRequest& operator=(const OndrelWebRequest&) = delete;

    /// TransportVFS for a local file URL, else TransportiPhone; called once, at the first send.
    virtual OndrelWebRequestTransport* CreateTransport();
    virtual ~OndrelWebRequest();
    /// 0 when the steps were scheduled; 35 unless in state 1; an error already set ends the
    /// request at once with that code.
    virtual int32_t Begin();
    virtual void Abort();
    virtual float GetDownloadProgress();
    virtual uint64_t GetDownloadedBytes();
    virtual float GetUploadProgress();
    virtual uint64_t GetUploadedBytes();

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// The last release aborts, destroys and frees the request.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Modifiers: 31 without effect unless in state 1.
    int32_t SetUrl(std::string_view url);
    int32_t SetMethod(int32_t method);
    int32_t SetCustomMethod(std::string_view method);
    int32_t SetChunked(bool chunked);
    int32_t SetRequestHeader(std::string_view name, std::string_view value);
    int32_t SetUploadHandler(UploadHandler* handler);
    int32_t SetDownloadHandler(DownloadHandler* handler);
    /// In any state: 29 above 128 or below the redirects already followed; a negative limit
    /// means none (stored as -1).
    int32_t SetRedirectLimit(int32_t limit);
    /// Milliseconds, 0 for none; 31 unless in state 1.
    int32_t SetTimeout(uint64_t milliseconds);

    int32_t GetError() const { return m_Error.load(std::memory_order_acquire); }
    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    bool IsModifiable() const { return GetState() == kStateCreated; }
    bool IsDone() const { return GetState() >= kStateDone; }
    bool IsNetworkError() const { return GetState() == kStateNetworkError; }
    bool IsHttpError() const { return GetState() == kStateHttpError; }
    core::string GetUrl() const;
    int32_t GetMethod() const { return m_Method.load(std::memory_order_acquire); }
    core::string GetCustomMethod() const;
    bool GetChunked() const { return m_Chunked; }
    uint64_t GetTimeout() const { return m_Timeout; }
    int32_t GetRedirectLimit() const { return m_RedirectLimit.load(std::memory_order_relaxed); }
    int32_t GetRedirectCount() const { return m_RedirectCount.load(std::memory_order_relaxed); }
    /// The status code of the last response, 0 before any.
    int64_t GetResponseCode() const;
    /// Reads the last response's headers: once done, or before when the download handler has
    /// received them; false otherwise (and for a missing header).
    bool GetResponseHeader(std::string_view name, core::string& value) const;
    bool GetResponseHeaderKeys(dynamic_array<core::string>& keys) const;
    size_t GetResponseCount() const;
    UploadHandler* GetUploadHandler() const { return m_UploadHandler; }
    DownloadHandler* GetDownloadHandler() const { return m_DownloadHandler; }
    /// A copy of the request headers (for tests and the REST client).
    HeaderHelper GetRequestHeaders() const;

    /// Stores a code by the first-error-wins rule: only over 0 or 1. True when stored.
    bool SetError(int32_t code);

    /// The async operation of a script's BeginWebRequest (the request holds one reference).
    void SetAsyncOperation(OndrelWebRequestAsyncOperation* operation);
    OndrelWebRequestAsyncOperation* GetAsyncOperation() const { return m_AsyncOperation; }

    /// A transport's end of a leg, with its error code; once per leg, any thread.
    void OnTransportComplete(int32_t code);
    /// Response headers arriving on the transport's thread (append mode).
    void AddResponseHeader(StatusHelper& response, const char* name, const char* value);
    bool FindResponseHeader(StatusHelper& response, std::string_view name, core::string& value) const;

private:
    using Step = int32_t (*)(OndrelWebRequest& request);

    static int32_t StepPrepare(OndrelWebRequest& request);
    static int32_t StepSend(OndrelWebRequest& request);
    static int32_t StepFinish(OndrelWebRequest& request);
    static int32_t StepFinishTail(OndrelWebRequest& request);
    static int32_t StepRedirectMethod(OndrelWebRequest& request);
    int32_t RedirectDecision();
    void ScheduleRedirectResolution(const core::string& location);
    static void ResolveRedirect(void* data);

    void PushStep(Step step) { m_Steps.push_back(step); }
    // Pops and runs steps with the mutex held; true when the stack ran empty (the pipeline's
    // reference is then the caller's to release), false at a wait entry.
    bool RunStepsLocked();
    void ScheduleStepRunner();
    static void StepRunnerJob(void* data);
    static void LegCompleteJob(void* data);
    static void DeferredCompleteJob(void* data);
    static void AsyncCompletionJob(void* data);
    void SetStateForError();
    StatusHelper* LastResponse() const;

    std::atomic<int32_t> m_RefCount{1};
    std::atomic<OndrelWebRequestTransport*> m_Transport{nullptr};
    std::atomic<int32_t> m_RedirectLimit{kDefaultRedirectLimit}; // set in any state
    std::atomic<int32_t> m_RedirectCount{0};
    int64_t m_LastRedirectCode = 0;
    HeaderHelper m_Headers;
    mutable std::mutex m_ResponseMutex; // the responses and their headers
    dynamic_array<StatusHelper*> m_Responses{kMemWebRequest};
    DownloadHandler* m_DownloadHandler = nullptr;
    UploadHandler* m_UploadHandler = nullptr;
    mutable std::mutex m_UrlMutex; // the URL and custom method, replaced by redirects
    core::string m_Url{kMemWebRequest};
    std::atomic<int32_t> m_Method{kMethodGet};
    core::string m_CustomMethod{kMemWebRequest};
    std::atomic<int32_t> m_Error{kWebErrorOK};
    std::atomic<int32_t> m_State{kStateConstructing};
    dynamic_array<Step> m_Steps{kMemWebRequest};
    Mutex m_Mutex;
    ScriptingDomainPtr m_Domain = nullptr;
    OndrelWebRequestAsyncOperation* m_AsyncOperation = nullptr;
    uint64_t m_Timeout = 0;
    bool m_Chunked = false;
    bool m_Registered = false;
    std::atomic<bool> m_AbortRequested{false};
    std::atomic<int32_t> m_PendingLegCode{0};
    core::string m_PendingLocation{kMemWebRequest};
};
