/*
 * Runs the legs of a web request over the iPhone shell's connection object. Send arms the
 * completion, creates the connection, prepares the body and starts it; the connection then calls
 * back through a table of plain functions that forward to the transport given as user data. Those
 * calls fill the response record and feed the download handler. A leg ends by finishing, by a
 * followed redirect, by a time-out or by an abort, and m_CompletionPending lets only one of them
 * report it. m_ConnectionMutex keeps the connection alive while another thread cancels it.
 */
#include "Modules/OndrelWebRequest/TransportiPhone.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "Modules/OndrelWebRequest/DownloadHandler.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/UploadHandler.h"
#include "Modules/OndrelWebRequest/WebErrors.h"
#include "Modules/OndrelWebRequest/WebRequestTimer.h"
#include "Platform/Foundation/NSURL.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"
#include "PlatformDependent/iPhonePlayer/WWWTransportCallbacks.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Utilities/TimeSinceStartup.h"

namespace
{
// Set while the connection thread is inside one of this transport's entry points: an abort
// from there cancels its own connection without the lock other threads take, which a cancel
// waiting for that very call would otherwise never get back.
thread_local const TransportiPhone* t_InsideCallback = nullptr;

// Marks the current thread as being inside a callback of this transport. The previous value is
// restored rather than cleared, so a nested callback does not wipe the mark of the outer one.
struct CallbackScope
{
    explicit CallbackScope(const TransportiPhone* transport) : m_Previous(t_InsideCallback) { t_InsideCallback = transport; }
    ~CallbackScope() { t_InsideCallback = m_Previous; }
    const TransportiPhone* m_Previous;
};

TransportiPhone* Of(void* udata)
{
    return static_cast<TransportiPhone*>(udata);
}

void CallbackResponse(void* udata, int64_t status)
{
    CallbackScope scope(Of(udata));
    Of(udata)->OnResponse(status);
}
void CallbackHeader(void* udata, const char* name, const char* value)
{
    CallbackScope scope(Of(udata));
    Of(udata)->OnResponseHeader(name, value);
}
void CallbackHeadersDone(void* udata, uint64_t expected)
{
    CallbackScope scope(Of(udata));
    Of(udata)->OnResponseHeadersDone(expected);
}
void CallbackData(void* udata, const void* bytes, size_t length, uint64_t expected)
{
    CallbackScope scope(Of(udata));
    Of(udata)->OnData(bytes, length, expected);
}
void CallbackFailure(void* udata, int64_t code)
{
    CallbackScope scope(Of(udata));
    Of(udata)->OnFailure(code);
}
void CallbackFinished(void* udata)
{
    CallbackScope scope(Of(udata));
    Of(udata)->OnFinished();
}
void CallbackBodySent(void* udata, int64_t total)
{
    CallbackScope scope(Of(udata));
    Of(udata)->OnBodyBytesSent(total);
}
const void* CallbackPeek(void* udata, size_t* length)
{
    CallbackScope scope(Of(udata));
    return Of(udata)->PeekUploadData(length);
}
void CallbackAdvance(void* udata, size_t count)
{
    CallbackScope scope(Of(udata));
    Of(udata)->AdvanceUploadData(count);
}

// The entries are matched to the struct's fields by position, so their order must follow its
// declaration.
const WWWTransportCallbacks kCallbacks = {&CallbackResponse, &CallbackHeader, &CallbackHeadersDone, &CallbackData, &CallbackFailure,
    &CallbackFinished, &CallbackBodySent, &CallbackPeek, &CallbackAdvance};

const char* MethodText(int32_t method, const core::string& custom)
{
    switch (method)
    {
        case OndrelWebRequest::kMethodGet: return "GET";
        case OndrelWebRequest::kMethodPost: return "POST";
        case OndrelWebRequest::kMethodPut: return "PUT";
        case OndrelWebRequest::kMethodHead: return "HEAD";
        // This pointer borrows the caller's string, so it is valid only while that string lives
        // unchanged.
        case OndrelWebRequest::kMethodCustom: return custom.c_str();
        default: return "unknown";
    }
}

// A folded header line (CR LF then SP or TAB) goes on the wire unfolded: no CR or LF ever
// reaches the connection.
std::string UnfoldedValue(const core::string& value)
{
    std::string result;
    result.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i)
    {
        // Only the line break is dropped and the blank after it stays: "a", CR, LF, space, "b"
        // becomes "a b".
        if (value[i] == '\r' || value[i] == '\n')
            continue;
        result.push_back(value[i]);
    }
    return result;
}
} // namespace

const WWWTransportCallbacks& TransportiPhone::GetCallbacks()
{
    return kCallbacks;
}

// Translates the connection's failure codes into web errors; a code without a case here becomes
// kWebErrorUnknown.
int32_t TransportiPhone::MapConnectionError(int64_t code)
{
    switch (code)
    {
        case -999: return kWebErrorAborted;
        case -1001: return kWebErrorTimeout;
        case -1003: return kWebErrorCannotResolveHost;
        case -1004: return kWebErrorCannotConnectToHost;
        case -1007: return kWebErrorTooManyRedirects;
        case -1009: return kWebErrorNoInternetConnection;
        case -1010: return kWebErrorInvalidRedirect;
        case -1015: case -1016: return kWebErrorUnrecognizedContentEncoding;
        case -1102: return kWebErrorReadError;
        case -1200: return kWebErrorSSLCannotConnect;
        case -1201: case -1202: case -1203: case -1204: case -1205: case -1206: return kWebErrorSSLCertificateError;
        case -3003: return kWebErrorWriteError;
        case -72007: return kWebErrorTimeout;
        case 122: return kWebErrorLoginFailed;
        case 300: return kWebErrorSSLNotSupported;
        case 303: return kWebErrorHeaderNameContainsInvalidCharacters;
        case 305: return kWebErrorMalformattedUrl;
        case 306: return kWebErrorCannotResolveProxy;
        default: return kWebErrorUnknown;
    }
}

TransportiPhone::~TransportiPhone()
{
    ReleaseConnection();
}

int64_t TransportiPhone::GetResponseCode()
{
    return m_Response != nullptr ? m_Response->GetStatusCode() : 0;
}

int32_t TransportiPhone::GetErrorForResponse()
{
    // A status of 400 or more takes precedence over whatever error the leg has stored.
    return GetResponseCode() >= 400 ? kWebErrorGenericHttpError : GetError();
}

void TransportiPhone::DisarmTimer()
{
    // The exchange hands the timer's handle to one caller only, so two threads cannot both disarm
    // the same one.
    WebRequestTimer::Disarm(m_Timer.exchange(0));
}

void TransportiPhone::ReleaseConnection()
{
    // The timer goes first and outside the lock: its callback can reach CancelConnection, which
    // takes the same mutex.
    DisarmTimer();
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    // Swapping in null makes a repeated release do nothing, so Send, its abort path and the
    // destructor can all call this.
    if (OndrelWWWConnectionDelegate* connection = m_Connection.exchange(nullptr))
        Shell::DestroyWWWConnection(connection);
}

void TransportiPhone::CancelConnection()
{
    // Holding the lock keeps ReleaseConnection from destroying the connection during the call. The
    // pointer stays in place, since a cancelled connection still has to be destroyed later.
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    if (OndrelWWWConnectionDelegate* connection = m_Connection.load(std::memory_order_acquire))
        Shell::AbortWWWConnection(connection);
}

void TransportiPhone::NotifyCompletion()
{
    // Whoever turns the flag from true to false makes the report; an abort, a time-out and the
    // finished callback may race here, and the losers do nothing.
    if (m_CompletionPending.exchange(false, std::memory_order_acq_rel) && m_Request != nullptr)
        m_Request->OnTransportComplete(GetError());
}

void TransportiPhone::AbortWithError(int32_t code)
{
    // The first abort wins: a time-out followed by a user abort does not replace the stored code
    // or cancel twice.
    if (m_Aborted.exchange(true, std::memory_order_acq_rel))
        return;
    m_Error.store(code, std::memory_order_release);
    if (t_InsideCallback == this)
    {
        // The connection stays alive for the call we are in; its cancel takes effect on return.
        if (OndrelWWWConnectionDelegate* connection = m_Connection.load(std::memory_order_acquire))
            Shell::AbortWWWConnection(connection);
    }
    else
        CancelConnection();
    NotifyCompletion();
}

bool TransportiPhone::CheckTimeout()
{
    // A limit of zero means none. With a start at 10.0 s and a limit of 2.5 s, a check at 12.4 s
    // passes and one at 12.5 s aborts the leg.
    if (m_Timeout <= 0.0 || GetTimeSinceStartup() - m_StartTime < m_Timeout)
        return false;
    AbortWithError(kWebErrorTimeout);
    return true;
}

void TransportiPhone::OnTimer(void* data)
{
    TransportiPhone* transport = static_cast<TransportiPhone*>(data);
    // A leg that has already reported its end is left alone, so a late timer does not mark the
    // transport as aborted.
    if (transport->m_CompletionPending.load(std::memory_order_acquire))
        transport->AbortWithError(kWebErrorTimeout);
}

// Starts one leg. kWebErrorOK means that the end is reported through OnTransportComplete; the
// failures found after arming clear m_CompletionPending before they return, so the leg is not
// reported again later.
int32_t TransportiPhone::Send(const WebRequestSendParameters& parameters)
{
    if (m_Aborted.load(std::memory_order_acquire))
        return kWebErrorAborted;
    // The previous leg's connection (a followed redirect) goes first.
    ReleaseConnection();
    m_Request = parameters.request;
    const char* method = MethodText(parameters.method, *parameters.customMethod);
    // A custom method goes on the request line as it is: it must be an HTTP token, or spaces and
    // line breaks in it would rewrite the request.
    if (parameters.method == OndrelWebRequest::kMethodCustom && !HeaderHelper::IsValidName(method))
        return kWebErrorInvalidMethod;
    m_StartTime = GetTimeSinceStartup();
    m_Timeout = static_cast<double>(parameters.timeoutMilliseconds) / 1000.0;

    HTTPHeaderFields headers;
    for (size_t i = 0; i < parameters.headers->Count(); ++i)
    {
        const HeaderHelper::Header& header = parameters.headers->At(i);
        headers.Set(std::string(header.name.c_str(), header.name.size()), UnfoldedValue(header.value));
    }
    // The callbacks read these fields, so they are set before a connection exists that could call
    // back.
    m_UploadHandler = parameters.uploadHandler;
    m_DownloadHandler = parameters.downloadHandler;
    m_Response = parameters.response;
    m_RedirectResponse = false;
    // Armed before the connection is created, so that an abort from another thread during the
    // set-up can already report the end.
    m_CompletionPending.store(true, std::memory_order_release);

    Shell::SetWWWTransportCallbacks(&kCallbacks);
    OndrelWWWConnectionDelegate* connection = Shell::CreateWWWConnection(this, method, headers, parameters.url->c_str());
    if (connection == nullptr)
    {
        m_CompletionPending.store(false, std::memory_order_release);
        return kWebErrorSDKError;
    }
    bool aborted;
    {
        // An abort from another thread sets m_Aborted before it takes this mutex. Either it comes
        // second and finds the connection to cancel, or it came first and the flag read here shows
        // it.
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        m_Connection.store(connection, std::memory_order_release);
        aborted = m_Aborted.load(std::memory_order_acquire);
    }
    if (aborted)
    {
        // An abort that came after the check above found no connection to cancel, and if it came
        // before this leg's completion was armed it reported nothing: the leg ends here, unsent,
        // or (when the abort did report it) the request goes on to that completion.
        ReleaseConnection();
        return m_CompletionPending.exchange(false, std::memory_order_acq_rel) ? kWebErrorAborted : kWebErrorOK;
    }

    dynamic_array<uint8_t> body(kMemWebRequest);
    const void* bodyBytes = nullptr;
    size_t bodyLength = 0;
    if (m_UploadHandler != nullptr)
    {
        // A chunked body passes only its length and no bytes, while any other body is copied into
        // one buffer first.
        const size_t total = m_UploadHandler->GetRemaining();
        if (parameters.chunked)
            bodyLength = total; // streamed by the connection through PeekUploadData
        else
        {
            // Reserving first turns a failed allocation into an error code before the buffer is
            // resized and written.
            if (total > 0 && !body.reserve(total))
            {
                m_CompletionPending.store(false, std::memory_order_release);
                return kWebErrorOutOfMemory;
            }
            body.resize_uninitialized(total);
            size_t done = 0;
            // An empty body (a raw handler made without bytes) is sent as such: nothing is read.
            while (done < total)
            {
                const size_t read = m_UploadHandler->Read(body.data() + done, 1, total - done);
                if (read == UploadHandler::kReadError)
                {
                    m_CompletionPending.store(false, std::memory_order_release);
                    return kWebErrorAborted;
                }
                // A handler that runs dry early ends the loop; the buffer is then cut to the bytes
                // really read, so the length sent matches the data.
                if (read == 0)
                    break;
                done += read;
            }
            body.resize_uninitialized(done);
            bodyBytes = body.data();
            bodyLength = done;
        }
    }

    // Whole seconds for the connection, rounded up (a time-out below a second is still one);
    // the timer below holds the exact limit.
    uint32_t seconds = std::numeric_limits<uint32_t>::max();
    if (parameters.timeoutMilliseconds > 0)
    {
        // 1 ms gives 1 s, 1500 ms gives 2499 / 1000 = 2 s, and 2000 ms stays at 2 s.
        const uint64_t rounded = std::max<uint64_t>(1, (parameters.timeoutMilliseconds + 999) / 1000);
        // The cap stops one below the maximum because the maximum itself is what is passed when
        // there is no limit.
        seconds = static_cast<uint32_t>(std::min<uint64_t>(rounded, std::numeric_limits<uint32_t>::max() - 1));
        m_Timer.store(WebRequestTimer::Arm(m_Timeout, &OnTimer, this), std::memory_order_release);
    }
    // Started last, when the body is ready and any timer is armed. Null bytes with a length above
    // zero mark the chunked case.
    Shell::StartWWWConnection(connection, bodyLength > 0 ? bodyBytes : nullptr, bodyLength, seconds);
    return kWebErrorOK;
}

bool TransportiPhone::IsFollowedRedirect()
{
    if (m_Response == nullptr || m_Request == nullptr)
        return false;
    const int64_t code = m_Response->GetStatusCode();
    if (!StatusHelper::IsRedirectCode(code))
        return false;
    // Status 300 counts as a redirect only when a Location header came with it; without one its
    // body is delivered as a normal response.
    if (code != 300)
        return true;
    core::string location(kMemWebRequest);
    return m_Request->FindResponseHeader(*m_Response, "Location", location);
}

void TransportiPhone::OnResponse(int64_t status)
{
    if (m_Response != nullptr)
        m_Response->SetStatusCode(status);
    // An HTTP error does not end the leg: the error is stored and the body still reaches the
    // download handler.
    if (status >= 400)
        m_Error.store(kWebErrorGenericHttpError, std::memory_order_release);
}

void TransportiPhone::OnResponseHeader(const char* name, const char* value)
{
    if (m_Request != nullptr && m_Response != nullptr)
        m_Request->AddResponseHeader(*m_Response, name, value);
}

void TransportiPhone::OnResponseHeadersDone(uint64_t expectedLength)
{
    if (m_DownloadHandler != nullptr && m_Request != nullptr && m_Response != nullptr)
    {
        core::string type(kMemWebRequest);
        // The content type is handed over before the handler is told that the headers are
        // complete, so it is known by then.
        if (m_Request->FindResponseHeader(*m_Response, "Content-Type", type))
            m_DownloadHandler->SetContentType(type.c_str(), type.size());
        m_DownloadHandler->SetHeadersReceived();
    }
    if (IsFollowedRedirect())
    {
        // The leg is reported at once, without waiting for the body. The flag makes OnData drop
        // what still arrives, so the redirect's own body does not end up in the download.
        m_RedirectResponse = true;
        NotifyCompletion();
        return;
    }
    if (expectedLength > 0 && m_DownloadHandler != nullptr)
        m_DownloadHandler->ReceiveContentLength(expectedLength);
}

void TransportiPhone::OnData(const void* bytes, size_t length, uint64_t expectedLength)
{
    // CheckTimeout aborts the leg itself when the limit has passed, so the block is dropped and
    // nothing more is needed here.
    if (m_Aborted.load(std::memory_order_acquire) || CheckTimeout() || m_RedirectResponse)
        return;
    if (m_DownloadHandler == nullptr)
        return;
    if (expectedLength > 0)
        m_DownloadHandler->ReceiveContentLength(expectedLength);
    if (m_DownloadHandler->ReceiveData(bytes, length) < length)
    {
        // The handler could not keep the data: end the leg rather than lose part of the body.
        const int32_t handlerError = m_DownloadHandler->GetFinalError();
        // The handler's own error is used if it is a web error; any other value is replaced by
        // kWebErrorWriteError.
        AbortWithError(IsWebError(handlerError) ? handlerError : kWebErrorWriteError);
    }
}

void TransportiPhone::OnFailure(int64_t code)
{
    // Only the code is kept here; the leg is reported by OnFinished or an abort.
    m_Error.store(MapConnectionError(code), std::memory_order_release);
}

void TransportiPhone::OnFinished()
{
    // The handler is let go before the report, so later data is ignored. If a redirect or an abort
    // has already reported the leg, NotifyCompletion does nothing.
    m_DownloadHandler = nullptr;
    NotifyCompletion();
}

void TransportiPhone::OnBodyBytesSent(int64_t total)
{
    // The limit is checked here as well, since a long upload may run for a while before any
    // response data brings OnData in.
    if (CheckTimeout())
        return;
    if (m_UploadHandler != nullptr)
        m_UploadHandler->OnBytesSent(total);
}

const void* TransportiPhone::PeekUploadData(size_t* length)
{
    if (m_UploadHandler == nullptr)
    {
        *length = 0;
        return nullptr;
    }
    // Looks at the next bytes of a streamed body; the position is moved separately through
    // AdvanceUploadData, by the count the connection gives.
    return m_UploadHandler->Peek(length);
}

void TransportiPhone::AdvanceUploadData(size_t count)
{
    if (m_UploadHandler != nullptr)
        m_UploadHandler->AdvancePosition(count);
}
