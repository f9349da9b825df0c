#include "Classes/Ondrel/WWWConnection.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Platform/Foundation/NSAssertionHandler.h"
#include "Platform/Foundation/NSClassRegistry.h"
#include "Platform/Foundation/NSLog.h"
#include "Platform/SystemInfo/SystemInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellInterface.h"

namespace
{
constexpr const char* kWWWConnectionFile = "Classes/Ondrel/WWWConnection.cpp";
constexpr const char* kDefaultDelegateClassName = "OndrelWWWConnectionDelegate";
constexpr const char* kDefaultProviderClassName = "OndrelWWWRequestDefaultProvider";

std::mutex g_WWWTransportMutex;
WWWTransportCallbacks g_WWWTransport = {};
bool g_WWWTransportSet = false;

std::mutex g_WWWSettingsMutex;
std::string g_WWWDelegateClassName = kDefaultDelegateClassName;
std::string g_WWWProviderClassName = kDefaultProviderClassName;
NSRef<NSOperationQueue> g_WWWQueue;

WWWTransportCallbacks CurrentWWWTransport()
{
    std::lock_guard<std::mutex> lock(g_WWWTransportMutex);
    return g_WWWTransportSet ? g_WWWTransport : WWWTransportCallbacks{};
}

NSRef<NSObject> MakeWWWConnectionDelegateObject()
{
    return MakeNSRef<OndrelWWWConnectionDelegate>();
}
NSRef<NSObject> MakeWWWSelfSignedCertDelegateObject()
{
    return MakeNSRef<OndrelWWWConnectionSelfSignedCertDelegate>();
}
NSRef<NSObject> MakeWWWDefaultProviderObject()
{
    return MakeNSRef<OndrelWWWRequestDefaultProvider>();
}

struct WWWClassRegistration
{
    WWWClassRegistration()
    {
        NSRegisterClass("OndrelWWWConnectionDelegate", &MakeWWWConnectionDelegateObject);
        NSRegisterClass("OndrelWWWConnectionSelfSignedCertDelegate", &MakeWWWSelfSignedCertDelegateObject);
        NSRegisterClass("OndrelWWWRequestDefaultProvider", &MakeWWWDefaultProviderObject);
    }
} g_WWWClassRegistration;
} // namespace

void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks)
{
    std::lock_guard<std::mutex> lock(g_WWWTransportMutex);
    g_WWWTransportSet = callbacks != nullptr;
    g_WWWTransport = callbacks ? *callbacks : WWWTransportCallbacks{};
}

void WWWSetResponseStatus(void* udata, int64_t status)
{
    if (auto call = CurrentWWWTransport().setResponseStatus)
        call(udata, status);
}
void WWWAddResponseHeader(void* udata, const char* name, const char* value)
{
    if (auto call = CurrentWWWTransport().addResponseHeader)
        call(udata, name, value);
}
void WWWHeadersReceived(void* udata, uint64_t estimatedLength)
{
    if (auto call = CurrentWWWTransport().headersReceived)
        call(udata, estimatedLength);
}
void WWWReceivedData(void* udata, const void* bytes, size_t length, uint64_t estimatedLength)
{
    if (auto call = CurrentWWWTransport().receivedData)
        call(udata, bytes, length, estimatedLength);
}
void WWWSetError(void* udata, int64_t code)
{
    if (auto call = CurrentWWWTransport().setError)
        call(udata, code);
}
void WWWFinished(void* udata)
{
    if (auto call = CurrentWWWTransport().finished)
        call(udata);
}
void WWWUploadProgress(void* udata, int64_t totalBytesWritten)
{
    if (auto call = CurrentWWWTransport().uploadProgress)
        call(udata, totalBytesWritten);
}
const void* WWWGetUploadData(void* udata, size_t* length)
{
    *length = 0;
    if (auto call = CurrentWWWTransport().getUploadData)
        return call(udata, length);
    return nullptr;
}
void WWWAdvanceUpload(void* udata, size_t count)
{
    if (auto call = CurrentWWWTransport().advanceUpload)
        call(udata, count);
}

const std::string& GetWWWConnectionDelegateClassName()
{
    return g_WWWDelegateClassName;
}
void SetWWWConnectionDelegateClassName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_WWWSettingsMutex);
    g_WWWDelegateClassName = name;
}
const std::string& GetWWWRequestProviderClassName()
{
    return g_WWWProviderClassName;
}
void SetWWWRequestProviderClassName(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_WWWSettingsMutex);
    g_WWWProviderClassName = name;
}

NSOperationQueue* GetWWWConnectionQueue()
{
    std::lock_guard<std::mutex> lock(g_WWWSettingsMutex);
    if (!g_WWWQueue)
    {
        g_WWWQueue = MakeNSRef<NSOperationQueue>();
        g_WWWQueue->SetMaxConcurrentOperationCount(5 * std::max(1, GetHardwareProcessorCount()));
        g_WWWQueue->SetName("com.ondrel.www.connections");
    }
    return g_WWWQueue.Get();
}

void ResetWWWConnectionState()
{
    std::lock_guard<std::mutex> lock(g_WWWSettingsMutex);
    g_WWWQueue.Reset();
    g_WWWDelegateClassName = kDefaultDelegateClassName;
    g_WWWProviderClassName = kDefaultProviderClassName;
}

NSRef<NSMutableURLRequest> OndrelWWWRequestDefaultProvider::AllocRequestForHTTPMethod(const std::string& method, NSURL* url,
    const HTTPHeaderFields& headers)
{
    NSRef<NSMutableURLRequest> request = MakeNSRef<NSMutableURLRequest>(NSRef<NSURL>(url));
    request->SetHTTPMethod(method);
    for (const HTTPHeaderFields::Field& field : headers.Fields())
        request->SetValueForHTTPHeaderField(field.second, field.first);
    request->SetCachePolicy(NSURLRequestReloadIgnoringLocalCacheData);
    return request;
}

NSRef<OndrelWWWConnectionDelegate> OndrelWWWConnectionDelegate::NewDelegateWithURL(NSURL* url, void* udata)
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(g_WWWSettingsMutex);
        name = g_WWWDelegateClassName;
    }
    NSClassFactory factory = NSClassFromString(name);
    NSRef<NSObject> object = factory ? factory() : nullptr;
    auto* delegate = dynamic_cast<OndrelWWWConnectionDelegate*>(object.Get());
    if (delegate == nullptr)
    {
        NSAssertionHandler::CurrentHandler().HandleFailureInMethod("+[OndrelWWWConnectionDelegate newDelegateWithURL:udata:]", nullptr,
            kWWWConnectionFile, 94, "You MUST subclass OndrelWWWConnectionDelegate");
        return nullptr;
    }
    NSRef<OndrelWWWConnectionDelegate> result(delegate);
    result->InitWithURL(url, udata);
    return result;
}

NSRef<OndrelWWWConnectionDelegate> OndrelWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url, void* udata)
{
    NSRef<NSURL> parsed = NSURL::URLWithString(url ? url : "");
    return NewDelegateWithURL(parsed.Get(), udata);
}

NSRef<NSMutableURLRequest> OndrelWWWConnectionDelegate::NewRequestForHTTPMethod(const std::string& method, NSURL* url, const HTTPHeaderFields& headers)
{
    std::string name;
    {
        std::lock_guard<std::mutex> lock(g_WWWSettingsMutex);
        name = g_WWWProviderClassName;
    }
    NSClassFactory factory = NSClassFromString(name);
    NSRef<NSObject> object = factory ? factory() : nullptr;
    auto* provider = dynamic_cast<OndrelWWWRequestProvider*>(object.Get());
    if (provider == nullptr)
    {
        NSAssertionHandler::CurrentHandler().HandleFailureInMethod("+[OndrelWWWConnectionDelegate newRequestForHTTPMethod:url:headers:]", nullptr,
            kWWWConnectionFile, 107, "You MUST implement OndrelWWWRequestProvider protocol");
        return nullptr;
    }
    return provider->AllocRequestForHTTPMethod(method, url, headers);
}

void OndrelWWWConnectionDelegate::InitWithURL(NSURL* url, void* udata)
{
    _retryCount = 0;
    _url = url && url->HasUser() ? ExtractUserPassFromUrl(url) : NSRef<NSURL>(url);
    _udata = udata;
    if (url && EqualsIgnoringCase(url->Scheme(), "http"))
        NSLog("%s", kWWWHttpWarning);
}

NSRef<NSURL> OndrelWWWConnectionDelegate::ExtractUserPassFromUrl(NSURL* url)
{
    _user = url->User();
    _password = url->Password();
    return NSURL::URLWithString(url->LoggableString());
}

NSURLConnection* OndrelWWWConnectionDelegate::connection() const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    return _connection.Get();
}

void OndrelWWWConnectionDelegate::setConnection(NSRef<NSURLConnection> connection)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _connection = std::move(connection);
}

NSOutputStream* OndrelWWWConnectionDelegate::outputStream() const
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    return _outputStream.Get();
}

void OndrelWWWConnectionDelegate::setOutputStream(NSRef<NSOutputStream> stream)
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    _outputStream = std::move(stream);
}

void OndrelWWWConnectionDelegate::StartConnection()
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (!_connectionCancelled && _connection)
        _connection->Start();
    _connectionStarted = true;
}

void OndrelWWWConnectionDelegate::CancelConnection()
{
    NSRef<NSURLConnection> connection;
    {
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        if (_connectionStarted)
            connection = _connection;
        _connectionCancelled = true;
    }
    if (connection)
        connection->Cancel();
}

void OndrelWWWConnectionDelegate::Cleanup()
{
    CancelConnection();
    NSRef<NSURLConnection> connection;
    NSRef<NSOutputStream> stream;
    {
        std::lock_guard<std::recursive_mutex> lock(_stateMutex);
        connection.Swap(_connection);
        stream.Swap(_outputStream);
        _request.Reset();
    }
    if (connection)
        connection->Cancel(); // a connection that was never started lets go of this delegate too
}

void OndrelWWWConnectionDelegate::HandleResponse(NSURLResponse* response)
{
    int64_t expected = response ? response->ExpectedContentLength() : -1;
    _status = response && response->IsHTTPResponse() ? static_cast<NSHTTPURLResponse*>(response)->StatusCode() : 0;
    WWWSetResponseStatus(_udata, _status);
    if (response && response->IsHTTPResponse())
        for (const HTTPHeaderFields::Field& field : static_cast<NSHTTPURLResponse*>(response)->AllHeaderFields().Fields())
            WWWAddResponseHeader(_udata, field.first.c_str(), field.second.c_str());
    _estimatedLength = expected >= 1 && !(_status >= 300 && _status <= 399) ? static_cast<uint64_t>(expected) : 0;
    WWWHeadersReceived(_udata, _estimatedLength);
}

NSRef<NSMutableURLRequest> OndrelWWWConnectionDelegate::ConnectionWillSendRequest(NSURLConnection*, NSMutableURLRequest* request,
    NSURLResponse* redirectResponse)
{
    if (redirectResponse == nullptr || !_manuallyHandleRedirect)
        return NSRef<NSMutableURLRequest>(request);
    if (redirectResponse->IsHTTPResponse())
    {
        auto* http = static_cast<NSHTTPURLResponse*>(redirectResponse);
        HTTPHeaderFields headers = http->AllHeaderFields();
        headers.Set("Location", request->URL() ? request->URL()->AbsoluteString() : std::string());
        NSRef<NSHTTPURLResponse> copy = MakeNSRef<NSHTTPURLResponse>(NSRef<NSURL>(http->URL()), http->StatusCode(), headers);
        HandleResponse(copy.Get());
    }
    else
    {
        HandleResponse(redirectResponse);
    }
    CancelConnection();
    return nullptr;
}

void OndrelWWWConnectionDelegate::ConnectionDidReceiveResponse(NSURLConnection*, NSURLResponse* response)
{
    HandleResponse(response);
}

void OndrelWWWConnectionDelegate::ConnectionDidReceiveData(NSURLConnection*, const uint8_t* bytes, size_t length)
{
    WWWReceivedData(_udata, bytes, length, _estimatedLength);
}

void OndrelWWWConnectionDelegate::ConnectionDidFailWithError(NSURLConnection*, NSError* error)
{
    WWWSetError(_udata, error ? error->Code() : NSURLErrorUnknown);
    WWWFinished(_udata);
}

void OndrelWWWConnectionDelegate::ConnectionDidFinishLoading(NSURLConnection*)
{
    WWWFinished(_udata);
}

void OndrelWWWConnectionDelegate::WritePendingUpload()
{
    std::lock_guard<std::recursive_mutex> lock(_stateMutex);
    if (!_outputStream)
        return;
    size_t length = 0;
    const void* data = WWWGetUploadData(_udata, &length);
    long written = 0;
    if (data && length > 0)
        written = _outputStream->Write(static_cast<const uint8_t*>(data), length);
    if (written > 0)
        WWWAdvanceUpload(_udata, static_cast<size_t>(written));
    if (written < 0 || static_cast<size_t>(written) >= length)
    {
        _outputStream->Close();
        _outputStream.Reset();
    }
}

void OndrelWWWConnectionDelegate::ConnectionDidSendBodyData(NSURLConnection*, int64_t, int64_t totalWritten, int64_t)
{
    WWWUploadProgress(_udata, totalWritten);
    WritePendingUpload();
}

void OndrelWWWConnectionDelegate::ConnectionWillSendRequestForAuthenticationChallenge(NSURLConnection* connection,
    NSURLAuthenticationChallenge* challenge)
{
    if (challenge->AuthenticationMethod() == NSURLAuthenticationMethodServerTrust)
    {
        challenge->PerformDefaultHandling(); // the system checks the certificate
        return;
    }
    if (ConnectionHandleAuthenticationChallenge(connection, challenge))
        return;
    ++_retryCount;
    if (_retryCount == 1 && !_user.empty() && !_password.empty())
    {
        challenge->UseCredential(_user, _password, NSURLCredentialPersistenceNone);
        return;
    }
    challenge->CancelAuthenticationChallenge();
}

bool OndrelWWWConnectionSelfSignedCertDelegate::ConnectionHandleAuthenticationChallenge(NSURLConnection*, NSURLAuthenticationChallenge* challenge)
{
    // Only a server-trust challenge would be taken here, and those never reach the hook; it still
    // leaves the certificate to the system's check rather than accepting it.
    if (challenge->AuthenticationMethod() != NSURLAuthenticationMethodServerTrust)
        return false;
    challenge->PerformDefaultHandling();
    return true;
}

OndrelWWWConnectionDelegate* CreateWWWConnection(void* udata, const char* method, const HTTPHeaderFields& headers, const char* url)
{
    NSRef<OndrelWWWConnectionDelegate> delegate = OndrelWWWConnectionDelegate::NewDelegateWithCStringURL(url, udata);
    if (!delegate)
        return nullptr;
    delegate->setRequest(OndrelWWWConnectionDelegate::NewRequestForHTTPMethod(method ? method : "GET", delegate->url(), headers));
    OndrelWWWConnectionDelegate* raw = delegate.Get();
    raw->Retain(); // the caller's reference
    return raw;
}

void StartWWWConnection(OndrelWWWConnectionDelegate* delegate, const void* body, size_t length, uint32_t timeout)
{
    if (delegate == nullptr)
        return;
    NSMutableURLRequest* request = delegate->request();
    if (request == nullptr)
    {
        // No request could be made (an unusable URL or provider): the transport still hears the end.
        WWWSetError(delegate->udata(), NSURLErrorBadURL);
        WWWFinished(delegate->udata());
        return;
    }
    if (length != 0)
    {
        if (body != nullptr)
        {
            request->SetHTTPBody(std::string(static_cast<const char*>(body), length));
            char text[32];
            if (length <= static_cast<size_t>(INT_MAX))
                std::snprintf(text, sizeof(text), "%d", static_cast<int>(length));
            else
                std::snprintf(text, sizeof(text), "%zu", length);
            request->SetValueForHTTPHeaderField(text, "Content-Length");
        }
        else
        {
            NSRef<NSInputStream> input;
            NSRef<NSOutputStream> output;
            CreateBoundStreamPair(kWWWUploadPipeSize, input, output);
            request->SetHTTPBodyStream(input.Get());
            request->SetValueForHTTPHeaderField("chunked", "Transfer-Encoding");
            output->Open();
            delegate->setOutputStream(output);
            delegate->WritePendingUpload();
        }
    }
    request->SetTimeoutInterval(timeout == std::numeric_limits<uint32_t>::max() ? std::numeric_limits<double>::infinity()
                                                                                : static_cast<double>(timeout));
    NSOperationQueue* queue = GetWWWConnectionQueue();
    NSRef<NSURLConnection> connection = NSURLConnection::Create(request, delegate, false);
    delegate->setManuallyHandleRedirect(true);
    connection->SetDelegateQueue(queue);
    delegate->setConnection(connection);
    delegate->StartConnection();
}

void AbortWWWConnection(OndrelWWWConnectionDelegate* delegate)
{
    if (delegate)
        delegate->CancelConnection();
}

void DestroyWWWConnection(OndrelWWWConnectionDelegate* delegate)
{
    if (delegate == nullptr)
        return;
    delegate->Cleanup();
    delegate->Release();
}

void InstallWWWConnectionShellEntries(ShellInterface& shell)
{
    shell.CreateWWWConnection = &CreateWWWConnection;
    shell.StartWWWConnection = &StartWWWConnection;
    shell.AbortWWWConnection = &AbortWWWConnection;
    shell.DestroyWWWConnection = &DestroyWWWConnection;
    shell.SetWWWTransportCallbacks = &SetWWWTransportCallbacks;
}
