/*
 * Drives a web request as a stack of step functions, popped and run by background jobs under the
 * request's mutex. Begin pushes prepare, send and finish; a null entry parks the stack until the
 * transport, the redirect resolver or the main thread has done its part and a new run is
 * scheduled. A redirect pushes another send on top, so the finish step stays below until the last
 * leg is over. The URL, method, headers and handlers can be set from outside only in state 1. The
 * pipeline holds its own reference, released by the job that finds the stack empty.
 */
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"

#include <chrono>
#include <thread>

#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestAsyncOperation.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestScriptingClasses.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestTransport.h"
#include "Modules/OndrelWebRequest/TransportVFS.h"
#include "Modules/OndrelWebRequest/TransportiPhone.h"
#include "Modules/OndrelWebRequest/UploadHandler.h"
#include "Modules/OndrelWebRequest/WebRequestUrl.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Jobs/JobSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingThreads.h"
#include "Runtime/Utilities/EngineVersion.h"

namespace
{
void ScheduleBackground(JobFunc* function, void* data)
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
    {
        queue->ScheduleJob(function, data, JobFence());
        return;
    }
    function(data); // no job system (tools): the caller's thread does the work
}

// For work bound to the main thread, such as completions that touch scripts; without a queue it
// runs at once on whichever thread calls.
void ScheduleMainThread(JobFunc* function, void* data)
{
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
    {
        queue->ScheduleMainThreadJob(function, data);
        return;
    }
    function(data);
}

// A redirect's URL, resolved away from the step runner.
struct RedirectResolution
{
    // Not retained here: the pipeline's reference keeps the request alive while its stack is
    // parked.
    OndrelWebRequest* request;
    core::string url;
    core::string location;
    // Set when the request has a scripting domain, to which the resolving thread is then attached
    // for the call.
    bool attach;
};
} // namespace

bool StatusHelper::IsRedirect() const
{
    return IsRedirectCode(GetStatusCode());
}

// Example: 200, 304 and 404 are final, 100 and 302 are not; 0, the code before any response, also
// counts as final.
bool StatusHelper::IsFinal() const
{
    // Read once, so that all the tests see the same value even if another thread stores a code in
    // between.
    const int64_t code = GetStatusCode();
    return !IsRedirectCode(code) && code != 100 && code != 101;
}

OndrelWebRequest* OndrelWebRequest::Create()
{
    return ONDREL_NEW(OndrelWebRequest, kMemWebRequest)();
}

OndrelWebRequest::OndrelWebRequest()
{
    // Accepted although the state is still kStateConstructing, because this setter checks no
    // state.
    SetRedirectLimit(kDefaultRedirectLimit);
    OndrelWebRequestManager* manager = GetOndrelWebRequestManager();
    // Without a manager the request still reaches state 1; m_Registered stays false, so the
    // destructor does not unregister it.
    if (manager == nullptr)
        ErrorString("Cannot create web request without initializing the system");
    else
        m_Registered = manager->Register(this);
    // Stored last, since state 1 is what opens the setters.
    m_State.store(kStateCreated, std::memory_order_release);
}

// Handlers and the async operation are shared, so only this request's reference is given up; the
// transport and the responses belong to the request and are deleted.
OndrelWebRequest::~OndrelWebRequest()
{
    if (m_Registered)
        if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
            manager->Unregister(this);
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    if (OndrelWebRequestTransport* transport = m_Transport.exchange(nullptr))
        ONDREL_DELETE(transport, kMemWebRequest);
    for (StatusHelper* response : m_Responses)
        ONDREL_DELETE(response, kMemWebRequest);
}

void OndrelWebRequest::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // Called while the handlers still exist, since Abort tells the download handler; on a finished
    // request it does nothing.
    Abort();
    ONDREL_DELETE(this, kMemWebRequest);
}

OndrelWebRequestTransport* OndrelWebRequest::CreateTransport()
{
    const core::string url = GetUrl();
    if (IsLocalFileUrl(std::string_view(url.c_str(), url.size())))
        return ONDREL_NEW(TransportVFS, kMemWebRequest)();
    return ONDREL_NEW(TransportiPhone, kMemWebRequest)();
}

// ---- modifiers ----

int32_t OndrelWebRequest::SetUrl(std::string_view url)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    std::lock_guard<std::mutex> lock(m_UrlMutex);
    m_Url.assign(url.data(), url.size());
    return kWebErrorOK;
}

int32_t OndrelWebRequest::SetMethod(int32_t method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    std::lock_guard<std::mutex> lock(m_UrlMutex);
    // The text of an earlier custom method goes too, so GetCustomMethod returns an empty string
    // after this call.
    m_CustomMethod.clear();
    m_Method.store(method, std::memory_order_release);
    return kWebErrorOK;
}

int32_t OndrelWebRequest::SetCustomMethod(std::string_view method)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    std::lock_guard<std::mutex> lock(m_UrlMutex);
    m_CustomMethod.assign(method.data(), method.size());
    // Stored after the text, so a thread that sees kMethodCustom finds the text already in place.
    m_Method.store(kMethodCustom, std::memory_order_release);
    return kWebErrorOK;
}

int32_t OndrelWebRequest::SetChunked(bool chunked)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Chunked = chunked;
    return kWebErrorOK;
}

int32_t OndrelWebRequest::SetRequestHeader(std::string_view name, std::string_view value)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    return m_Headers.SetChecked(name, value);
}

int32_t OndrelWebRequest::SetUploadHandler(UploadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    // The release below comes before the retain, so setting the same handler again could otherwise
    // free it before it is retained.
    if (handler == m_UploadHandler)
        return kWebErrorOK;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->Release();
    m_UploadHandler = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

int32_t OndrelWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    if (handler == m_DownloadHandler)
        return kWebErrorOK;
    if (m_DownloadHandler != nullptr)
        m_DownloadHandler->Release();
    m_DownloadHandler = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

int32_t OndrelWebRequest::SetRedirectLimit(int32_t limit)
{
    // The unsigned comparison lets negative limits through: -1 becomes 4294967295, which no count
    // exceeds. After 3 redirects a limit of 2 is refused and 3 is accepted.
    if (limit > kMaxRedirectLimit || static_cast<uint32_t>(GetRedirectCount()) > static_cast<uint32_t>(limit))
        return kWebErrorRedirectLimitInvalid;
    m_RedirectLimit.store(limit < 0 ? -1 : limit, std::memory_order_relaxed);
    return kWebErrorOK;
}

int32_t OndrelWebRequest::SetTimeout(uint64_t milliseconds)
{
    if (!IsModifiable())
        return kWebErrorCannotModifyRequest;
    m_Timeout = milliseconds;
    return kWebErrorOK;
}

// ---- queries ----

core::string OndrelWebRequest::GetUrl() const
{
    // Copied under the lock because ResolveRedirect replaces the URL on another thread while the
    // request runs.
    std::lock_guard<std::mutex> lock(m_UrlMutex);
    return core::string(m_Url.c_str(), m_Url.size(), kMemWebRequest);
}

core::string OndrelWebRequest::GetCustomMethod() const
{
    std::lock_guard<std::mutex> lock(m_UrlMutex);
    return core::string(m_CustomMethod.c_str(), m_CustomMethod.size(), kMemWebRequest);
}

// The pointer outlives the lock, since responses are deleted only by the destructor; reading their
// headers still needs the lock.
StatusHelper* OndrelWebRequest::LastResponse() const
{
    std::lock_guard<std::mutex> lock(m_ResponseMutex);
    return m_Responses.empty() ? nullptr : m_Responses.back();
}

size_t OndrelWebRequest::GetResponseCount() const
{
    std::lock_guard<std::mutex> lock(m_ResponseMutex);
    return m_Responses.size();
}

int64_t OndrelWebRequest::GetResponseCode() const
{
    StatusHelper* last = LastResponse();
    return last != nullptr ? last->GetStatusCode() : 0;
}

bool OndrelWebRequest::GetResponseHeader(std::string_view name, core::string& value) const
{
    // While the request runs, headers may still be arriving, so they are readable only once the
    // download handler reports them received; without a handler nothing is readable before the
    // end.
    if (!IsDone() && (m_DownloadHandler == nullptr || !m_DownloadHandler->HasReceivedHeaders()))
        return false;
    std::lock_guard<std::mutex> lock(m_ResponseMutex);
    if (m_Responses.empty())
        return false;
    const core::string* found = m_Responses.back()->Headers().Find(name);
    if (found == nullptr)
        return false;
    // Copied while the lock is held, since the stored string may be changed from the transport's
    // thread.
    value.assign(found->c_str(), found->size());
    return true;
}

bool OndrelWebRequest::GetResponseHeaderKeys(dynamic_array<core::string>& keys) const
{
    // Cleared first, so a false return leaves the list empty.
    keys.clear();
    if (!IsDone() && (m_DownloadHandler == nullptr || !m_DownloadHandler->HasReceivedHeaders()))
        return false;
    std::lock_guard<std::mutex> lock(m_ResponseMutex);
    if (m_Responses.empty())
        return false;
    const HeaderHelper& headers = m_Responses.back()->Headers();
    for (size_t i = 0; i < headers.Count(); ++i)
        keys.push_back(core::string(headers.At(i).name.c_str(), headers.At(i).name.size(), kMemWebRequest));
    return true;
}

HeaderHelper OndrelWebRequest::GetRequestHeaders() const
{
    return m_Headers;
}

// Repeated headers are joined: values "a" and "b" under one name are stored as "a,b". A null name
// or value counts as empty text.
void OndrelWebRequest::AddResponseHeader(StatusHelper& response, const char* name, const char* value)
{
    std::lock_guard<std::mutex> lock(m_ResponseMutex);
    response.Headers().Set(name != nullptr ? name : "", value != nullptr ? value : "", HeaderHelper::kAppend);
}

bool OndrelWebRequest::FindResponseHeader(StatusHelper& response, std::string_view name, core::string& value) const
{
    std::lock_guard<std::mutex> lock(m_ResponseMutex);
    const core::string* found = response.Headers().Find(name);
    if (found == nullptr)
        return false;
    value.assign(found->c_str(), found->size());
    return true;
}

// Gives 1 for a finished request even if it failed; before that, a missing handler means 0.
float OndrelWebRequest::GetDownloadProgress()
{
    if (IsDone())
        return 1.0f;
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetProgress() : 0.0f;
}

uint64_t OndrelWebRequest::GetDownloadedBytes()
{
    return m_DownloadHandler != nullptr ? m_DownloadHandler->GetReceivedBytes() : 0;
}

float OndrelWebRequest::GetUploadProgress()
{
    if (IsDone())
        return 1.0f;
    return m_UploadHandler != nullptr ? m_UploadHandler->GetProgress() : 0.0f;
}

uint64_t OndrelWebRequest::GetUploadedBytes()
{
    return m_UploadHandler != nullptr ? m_UploadHandler->GetBytesSent() : 0;
}

bool OndrelWebRequest::SetError(int32_t code)
{
    // 0 is never stored, so a step that returns success cannot clear an earlier code.
    if (code == kWebErrorOK)
        return false;
    int32_t current = m_Error.load(std::memory_order_acquire);
    // A failed exchange reloads current, so the loop ends without storing once another thread has
    // put in an error. Example: 33 replaces 1, but a later 34 is dropped and the call returns
    // false.
    while (current == kWebErrorOK || current == kWebErrorOKCached)
    {
        if (m_Error.compare_exchange_weak(current, code, std::memory_order_acq_rel))
            return true;
    }
    return false;
}

void OndrelWebRequest::SetAsyncOperation(OndrelWebRequestAsyncOperation* operation)
{
    // Retained before the old one is released, so passing the operation already held cannot free
    // it.
    if (operation != nullptr)
        operation->Retain();
    if (m_AsyncOperation != nullptr)
        m_AsyncOperation->Release();
    m_AsyncOperation = operation;
}

void OndrelWebRequest::SetStateForError()
{
    // The state follows from the code held at this moment: no web error gives 3, the generic HTTP
    // error 5, any other error 4.
    const int32_t code = GetError();
    m_State.store(!IsWebError(code) ? kStateDone : code == kWebErrorGenericHttpError ? kStateHttpError : kStateNetworkError,
        std::memory_order_release);
}

// ---- sending ----

int32_t OndrelWebRequest::Begin()
{
    if (!IsModifiable())
        return kWebErrorAlreadySent;
    const int32_t code = GetError();
    // An error set before the start, for instance by Abort in state 1, ends the request here: no
    // step runs, and the async operation is dropped without a callback.
    if (IsWebError(code))
    {
        SetAsyncOperation(nullptr);
        SetStateForError();
        return code;
    }
    // Scripting counts as present while a script manager runs.
    m_Domain = GetMonoManagerPtr() != nullptr ? Scripting::GetRootDomain() : nullptr;
    if (m_Domain != nullptr)
        OndrelWebRequestScriptingClasses::Get(); // looked up here, on the caller's (main) thread
    {
        Mutex::AutoLock lock(m_Mutex);
        // Pushed in reverse, since steps are popped from the back: prepare runs first and finish
        // last.
        PushStep(&StepFinish);
        PushStep(&StepSend);
        PushStep(&StepPrepare);
    }
    // State and reference come before the scheduling. A fast run could otherwise have its final
    // state overwritten with 2, or release a reference not yet taken.
    m_State.store(kStateInProgress, std::memory_order_release);
    Retain(); // the pipeline's
    ScheduleStepRunner();
    return kWebErrorOK;
}

void OndrelWebRequest::Abort()
{
    // Once kWebErrorAborted is stored, a repeated abort does not tell the handler again.
    const int32_t code = GetError();
    const int32_t state = GetState();
    if (state != kStateCreated && state != kStateInProgress)
        return;
    // The handler hears first: a script handler then stops taking data, so a connection thread
    // waiting for its queue to drain goes on and the cancel below cannot wait for it forever.
    if (m_DownloadHandler != nullptr && code != kWebErrorAborted)
        m_DownloadHandler->OnAbort();
    // No step has been scheduled yet: the error is noted while the state stays 1, and a later
    // Begin turns it into the final state.
    if (state == kStateCreated)
    {
        SetError(kWebErrorAborted);
        return;
    }
    // Raised before the transport is looked up. StepPrepare publishes the transport first and then
    // reads the flag, so it can pass on an abort that came earlier.
    m_AbortRequested.store(true, std::memory_order_release);
    if (OndrelWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire))
        transport->Abort();
    else
        SetError(kWebErrorAborted); // before the transport exists: the prepare step sees it
}

void OndrelWebRequest::ScheduleStepRunner()
{
    ScheduleBackground(&StepRunnerJob, this);
}

bool OndrelWebRequest::RunStepsLocked()
{
    while (!m_Steps.empty())
    {
        Step step = m_Steps.back();
        // Popped before the call, so entries that a step pushes land on top and run before those
        // already waiting.
        m_Steps.pop_back();
        if (step == nullptr)
            return false;
        // An error does not stop the loop. Later steps look at the code themselves, so StepFinish
        // still runs and releases the connection.
        SetError(step(*this));
    }
    return true;
}

void OndrelWebRequest::StepRunnerJob(void* data)
{
    OndrelWebRequest* request = static_cast<OndrelWebRequest*>(data);
    bool empty;
    {
        Mutex::AutoLock lock(request->m_Mutex);
        empty = request->RunStepsLocked();
    }
    // Outside the lock's scope, because this release may be the last one and destroy the request
    // together with its mutex.
    if (empty)
        request->Release();
}

// One slot is enough for the code: a request has one leg under way at a time, as the next send
// waits for LegCompleteJob.
void OndrelWebRequest::OnTransportComplete(int32_t code)
{
    // Taken over by a job, so the transport's thread (or an aborting caller) never waits for
    // the request's mutex.
    m_PendingLegCode.store(code, std::memory_order_release);
    ScheduleBackground(&LegCompleteJob, this);
}

void OndrelWebRequest::LegCompleteJob(void* data)
{
    OndrelWebRequest* request = static_cast<OndrelWebRequest*>(data);
    bool empty;
    {
        // If the leg ends while StepSend is still running, this waits until the runner has popped
        // the wait entry and let go of the mutex, so the steps resume at the right entry.
        Mutex::AutoLock lock(request->m_Mutex);
        request->SetError(request->m_PendingLegCode.load(std::memory_order_acquire));
        OndrelWebRequestTransport* transport = request->m_Transport.load(std::memory_order_acquire);
        if (IsWebError(request->GetError()))
        {
            // A failed leg follows no redirect, but the transport's status code is still recorded
            // for GetResponseCode.
            if (StatusHelper* last = request->LastResponse(); last != nullptr && transport != nullptr)
                last->SetStatusCode(transport->GetResponseCode());
        }
        else
            request->SetError(request->RedirectDecision());
        // After a redirect the top entry is null and this stops at once, leaving the pipeline's
        // reference in place; otherwise StepFinish is next.
        empty = request->RunStepsLocked();
    }
    if (empty)
        request->Release();
}

int32_t OndrelWebRequest::StepPrepare(OndrelWebRequest& request)
{
    // No transport is made for a request that has already failed; StepFinish copes with a null
    // one.
    if (IsWebError(request.GetError()))
        return request.GetError();
    if (UploadHandler* upload = request.m_UploadHandler)
    {
        upload->Rewind();
        // Names compare without case, so a script's "content-type" is kept; the handler's type, or
        // the default, only fills a gap.
        if (!request.m_Headers.Has("Content-Type"))
        {
            const core::string type = upload->GetContentType();
            request.m_Headers.Set("Content-Type", type.empty() ? std::string_view("application/octet-stream")
                                                               : std::string_view(type.c_str(), type.size()),
                HeaderHelper::kReplace);
        }
    }
    request.m_Headers.Set("X-Ondrel-Version", ONDREL_VERSION_TEXT, HeaderHelper::kReplace);
    if (DownloadHandler* download = request.m_DownloadHandler)
        request.SetError(download->OnStart());
    OndrelWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire);
    if (transport == nullptr)
    {
        transport = request.CreateTransport();
        request.m_Transport.store(transport, std::memory_order_release);
    }
    // The transport is told of a failed OnStart or an early abort. Its own code is returned below,
    // but SetError keeps an error stored earlier.
    if (IsWebError(request.GetError()) || request.m_AbortRequested.load(std::memory_order_acquire))
        transport->Abort();
    return transport->GetError();
}

int32_t OndrelWebRequest::StepSend(OndrelWebRequest& request)
{
    const int32_t error = request.GetError();
    // Returns 0 because the code is already stored; the runner then goes on to StepFinish.
    if (error == kWebErrorOKCached || IsWebError(error))
        return kWebErrorOK;
    StatusHelper* last = request.LastResponse();
    if (last != nullptr && last->IsFinal())
        return kWebErrorOK;
    OndrelWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire);
    // A body that is sent again after a redirect has to start from its first byte.
    if (request.m_UploadHandler != nullptr)
        request.m_UploadHandler->Rewind();
    // The body goes on the first attempt, and again only after a redirect that keeps it.
    const bool bodyGoes = last == nullptr || request.m_LastRedirectCode == 307 || request.m_LastRedirectCode == 308;
    StatusHelper* response = ONDREL_NEW(StatusHelper, kMemWebRequest)();
    {
        std::lock_guard<std::mutex> lock(request.m_ResponseMutex);
        // Added before Send, so headers that arrive during the leg are found through the newest
        // response. Earlier ones stay: two redirects and a 200 leave three.
        request.m_Responses.push_back(response);
    }
    const core::string url = request.GetUrl();
    const core::string customMethod = request.GetCustomMethod();
    // The URL and custom method point at locals, so those pointers are valid only until this
    // function returns. After a 303 the upload handler is passed as null, after a 307 it is passed
    // again.
    WebRequestSendParameters parameters{&url, request.m_Timeout, request.GetMethod(), &customMethod, request.m_Chunked,
        &request.m_Headers, bodyGoes ? request.m_UploadHandler : nullptr, request.m_DownloadHandler, response, &request};
    const int32_t code = transport->Send(parameters);
    if (code > kWebErrorOKCached)
    {
        response->SetStatusCode(transport->GetResponseCode());
        return code;
    }
    if (!transport->IsLocal())
    {
        request.PushStep(nullptr); // the transport's completion goes on
        return kWebErrorOK;
    }
    // A local transport pushes no wait entry, so the decision is taken here and not in
    // LegCompleteJob.
    return request.RedirectDecision();
}

int32_t OndrelWebRequest::RedirectDecision()
{
    OndrelWebRequestTransport* transport = m_Transport.load(std::memory_order_acquire);
    StatusHelper* last = LastResponse();
    if (transport == nullptr || last == nullptr)
        return kWebErrorOK;
    const int64_t code = transport->GetResponseCode();
    last->SetStatusCode(code);
    core::string location(kMemWebRequest);
    const bool hasLocation = FindResponseHeader(*last, "Location", location);
    // A 300 without a Location is an ordinary response; other redirect codes without one end in an
    // error.
    if (StatusHelper::IsRedirectCode(code) && (code != 300 || hasLocation))
    {
        // The count includes this redirect: with a limit of 32 the 33rd fails, and with 0 the
        // first does.
        const int32_t count = m_RedirectCount.fetch_add(1, std::memory_order_relaxed) + 1;
        const int32_t limit = GetRedirectLimit();
        if (limit != -1 && count > limit)
            return kWebErrorTooManyRedirects;
        if (!hasLocation)
            return kWebErrorInvalidRedirect;
        m_LastRedirectCode = code;
        // The null entry on top holds the runner until ResolveRedirect has stored the new URL;
        // then the method is changed, then the next leg is sent.
        PushStep(&StepSend);
        PushStep(&StepRedirectMethod);
        PushStep(nullptr);
        ScheduleRedirectResolution(location);
        return kWebErrorOK;
    }
    return transport->GetErrorForResponse();
}

void OndrelWebRequest::ScheduleRedirectResolution(const core::string& location)
{
    RedirectResolution* resolution = ONDREL_NEW(RedirectResolution, kMemWebRequest)(
        RedirectResolution{this, GetUrl(), core::string(location.c_str(), location.size(), kMemWebRequest), m_Domain != nullptr});
    // With a domain the work goes to a background thread that attaches itself; without one it goes
    // to the main thread unattached.
    if (m_Domain != nullptr)
        ScheduleBackground(&ResolveRedirect, resolution);
    else
        ScheduleMainThread(&ResolveRedirect, resolution);
}

void OndrelWebRequest::ResolveRedirect(void* data)
{
    RedirectResolution* resolution = static_cast<RedirectResolution*>(data);
    OndrelWebRequest* request = resolution->request;
    if (resolution->attach)
        Scripting::AttachCurrentThread(request->m_Domain);
    const core::string url = WebRequestScripting::RedirectTo(resolution->url, resolution->location);
    if (resolution->attach)
        Scripting::DetachCurrentThread();
    ONDREL_DELETE(resolution, kMemWebRequest);
    {
        std::lock_guard<std::mutex> lock(request->m_UrlMutex);
        // Written directly, since SetUrl refuses a request in progress.
        request->m_Url.assign(url.c_str(), url.size());
    }
    // Must stay last: the resumed steps read the new URL, and the request may be destroyed when
    // they end.
    request->ScheduleStepRunner();
}

int32_t OndrelWebRequest::StepRedirectMethod(OndrelWebRequest& request)
{
    OndrelWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire);
    // Still the code of the redirect, since StepSend has not started the next leg.
    const int64_t code = transport->GetResponseCode();
    const int32_t method = request.GetMethod();
    // 302 and 303 continue as GET, and so does a POST answered with 301 (as browsers and curl
    // do); a HEAD stays a HEAD. 307 and 308 keep the method and the body.
    const bool toGet = method != kMethodHead && (code == 302 || code == 303 || (code == 301 && method == kMethodPost));
    // Example: a 301 turns a POST into a GET but leaves a PUT as it is, while a 303 turns both
    // into a GET.
    if (toGet && method != kMethodGet)
    {
        request.m_Method.store(kMethodGet, std::memory_order_release);
        if (request.m_DownloadHandler == nullptr)
        {
            const core::string current = request.GetUrl();
            const core::string url = LoggableUrl(std::string_view(current.c_str(), current.size()));
            core::string message("Redirect to ", kMemWebRequest);
            message.append(url.c_str(), url.size());
            message.append(" expects a GET, but DownloadHandler is not set");
            WarningString(message);
        }
    }
    return transport->GetErrorForResponse();
}

int32_t OndrelWebRequest::StepFinish(OndrelWebRequest& request)
{
    if (OndrelWebRequestTransport* transport = request.m_Transport.load(std::memory_order_acquire))
    {
        if (!IsWebError(request.GetError()))
            transport->CancelConnection();
        transport->ReleaseConnection();
    }
    if (DownloadHandler* download = request.m_DownloadHandler)
    {
        // Polls every 10 ms with the request's mutex held, so other jobs of this request wait as
        // well.
        while (download->IsBusy())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (IsWebError(request.GetError()))
            download->OnAbort();
        else
        {
            download->OnBeforeComplete();
            if (download->CompletesDeferred())
            {
                // The tail goes below the wait entry: DeferredCompleteJob completes the content on
                // the main thread, and the run it schedules picks up the tail.
                request.PushStep(&StepFinishTail);
                request.PushStep(nullptr);
                ScheduleMainThread(&DeferredCompleteJob, &request);
                return kWebErrorOK;
            }
            download->CompleteContent();
        }
    }
    return StepFinishTail(request);
}

void OndrelWebRequest::DeferredCompleteJob(void* data)
{
    OndrelWebRequest* request = static_cast<OndrelWebRequest*>(data);
    // Needs no mutex for the handler, which cannot be replaced once the state has left 1.
    request->m_DownloadHandler->CompleteContent();
    request->ScheduleStepRunner();
}

int32_t OndrelWebRequest::StepFinishTail(OndrelWebRequest& request)
{
    // The handler's error is taken in first, because the final state is chosen from the stored
    // code.
    if (DownloadHandler* download = request.m_DownloadHandler)
        request.SetError(download->GetFinalError());
    request.SetStateForError();
    if (OndrelWebRequestAsyncOperation* operation = request.m_AsyncOperation)
    {
        request.m_AsyncOperation = nullptr; // the callback takes over the request's reference
        // Scheduled after the final state is stored, so a coroutine resumed by it finds the
        // request done.
        ScheduleMainThread(&AsyncCompletionJob, operation);
    }
    return kWebErrorOK;
}

// Gets the operation and not the request, whose pipeline reference may be released before this
// runs.
void OndrelWebRequest::AsyncCompletionJob(void* data)
{
    OndrelWebRequestAsyncOperation* operation = static_cast<OndrelWebRequestAsyncOperation*>(data);
    operation->InvokeCoroutine();
    operation->Release();
}
