// The web-request transport's HTTP connections: one OndrelWWWConnectionDelegate per request wraps
// a URL connection, builds its request through a replaceable request provider, sends or streams
// the upload body, and reports the response status, headers, body, upload progress, errors and
// the end back to the transport through the request's opaque user data. Redirects are reported,
// never followed; credentials written in the URL answer the first authentication challenge.
// The delegate and provider classes are looked up by name, so an application can put its own in.
//
// The transport's callbacks (the table below) are called on the connection thread, one at a time
// and in order for each request; the C functions may be called from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "Platform/Foundation/BoundStreamPair.h"
#include "Platform/Foundation/URLConnection.h"
#include "PlatformDependent/iPhonePlayer/WWWTransportCallbacks.h"

struct ShellInterface;

/// Copies the table; null removes it (the calls then do nothing).
void SetWWWTransportCallbacks(const WWWTransportCallbacks* callbacks);

void WWWSetResponseStatus(void* udata, int64_t status);
void WWWAddResponseHeader(void* udata, const char* name, const char* value);
void WWWHeadersReceived(void* udata, uint64_t estimatedLength);
void WWWReceivedData(void* udata, const void* bytes, size_t length, uint64_t estimatedLength);
void WWWSetError(void* udata, int64_t code);
void WWWFinished(void* udata);
void WWWUploadProgress(void* udata, int64_t totalBytesWritten);
const void* WWWGetUploadData(void* udata, size_t* length);
void WWWAdvanceUpload(void* udata, size_t count);

/// Makes the requests of the connections.
class OndrelWWWRequestProvider
{
public:
    virtual ~OndrelWWWRequestProvider() = default;
    virtual NSRef<NSMutableURLRequest> AllocRequestForHTTPMethod(const std::string& method, NSURL* url, const HTTPHeaderFields& headers) = 0;
};

/// A request with the URL, method and header fields, reloading past any local cache.
class OndrelWWWRequestDefaultProvider : public NSObject, public OndrelWWWRequestProvider
{
public:
    const char* ClassName() const override { return "OndrelWWWRequestDefaultProvider"; }
    NSRef<NSMutableURLRequest> AllocRequestForHTTPMethod(const std::string& method, NSURL* url, const HTTPHeaderFields& headers) override;
};

/// The size of the pipe a streamed upload body goes through.
inline constexpr size_t kWWWUploadPipeSize = 1024;
inline constexpr const char* kWWWHttpWarning =
    "You are using download over http. Currently Ondrel adds NSAllowsArbitraryLoads to Info.plist to simplify transition, but it "
    "will be removed soon. Please consider updating to https.";

class OndrelWWWConnectionDelegate : public NSURLConnectionDataDelegate
{
public:
    const char* ClassName() const override { return "OndrelWWWConnectionDelegate"; }

    /// A new delegate of the class named by the delegate class name, initialised; null (with the
    /// assertion "You MUST subclass OndrelWWWConnectionDelegate") when that class is not one.
    static NSRef<OndrelWWWConnectionDelegate> NewDelegateWithURL(NSURL* url, void* udata);
    static NSRef<OndrelWWWConnectionDelegate> NewDelegateWithCStringURL(const char* url, void* udata);
    /// The request of the provider class named by the provider class name; null (with the
    /// assertion "You MUST implement OndrelWWWRequestProvider protocol") when it is not one.
    static NSRef<NSMutableURLRequest> NewRequestForHTTPMethod(const std::string& method, NSURL* url, const HTTPHeaderFields& headers);

    void InitWithURL(NSURL* url, void* udata);
    /// Keeps the URL's user and password; answers the URL without them.
    NSRef<NSURL> ExtractUserPassFromUrl(NSURL* url);
    void StartConnection();
    void CancelConnection();
    void Abort() { CancelConnection(); }
    void Cleanup();
    /// A subclass's hook for a challenge that is not about the server's certificate; YES when it took it.
    virtual bool ConnectionHandleAuthenticationChallenge(NSURLConnection*, NSURLAuthenticationChallenge*) { return false; }
    void HandleResponse(NSURLResponse* response);
    /// Writes what the pipe takes of the transport's pending upload data; closes the pipe once all went.
    void WritePendingUpload();

    NSRef<NSMutableURLRequest> ConnectionWillSendRequest(NSURLConnection*, NSMutableURLRequest* request, NSURLResponse* redirectResponse) override;
    void ConnectionDidReceiveResponse(NSURLConnection*, NSURLResponse* response) override;
    void ConnectionDidReceiveData(NSURLConnection*, const uint8_t* bytes, size_t length) override;
    void ConnectionDidSendBodyData(NSURLConnection*, int64_t written, int64_t totalWritten, int64_t totalExpected) override;
    void ConnectionDidFailWithError(NSURLConnection*, NSError* error) override;
    void ConnectionDidFinishLoading(NSURLConnection*) override;
    void ConnectionWillSendRequestForAuthenticationChallenge(NSURLConnection* connection, NSURLAuthenticationChallenge* challenge) override;

    void* udata() const { return _udata; }
    NSURL* url() const { return _url.Get(); }
    const std::string& user() const { return _user; }
    const std::string& password() const { return _password; }
    NSMutableURLRequest* request() const { return _request.Get(); }
    void setRequest(NSRef<NSMutableURLRequest> request) { _request = std::move(request); }
    NSURLConnection* connection() const;
    void setConnection(NSRef<NSURLConnection> connection);
    bool manuallyHandleRedirect() const { return _manuallyHandleRedirect; }
    void setManuallyHandleRedirect(bool value) { _manuallyHandleRedirect = value; }
    NSOutputStream* outputStream() const;
    void setOutputStream(NSRef<NSOutputStream> stream);
    int32_t retryCount() const { return _retryCount; }
    uint64_t estimatedLength() const { return _estimatedLength; }

private:
    void* _udata = nullptr;
    NSRef<NSMutableURLRequest> _request;
    NSRef<NSURLConnection> _connection;
    NSRef<NSURL> _url;
    std::string _user;
    std::string _password;
    int64_t _status = 0;
    uint64_t _estimatedLength = 0;
    int32_t _retryCount = 0;
    NSRef<NSOutputStream> _outputStream;
    bool _connectionStarted = false;
    bool _connectionCancelled = false;
    bool _manuallyHandleRedirect = false;
    mutable std::recursive_mutex _stateMutex; // the connection and stream: main thread and connection thread
};

/// Server-trust challenges are settled before the hook is asked, so this behaves as its base.
class OndrelWWWConnectionSelfSignedCertDelegate : public OndrelWWWConnectionDelegate
{
public:
    const char* ClassName() const override { return "OndrelWWWConnectionSelfSignedCertDelegate"; }
    bool ConnectionHandleAuthenticationChallenge(NSURLConnection*, NSURLAuthenticationChallenge* challenge) override;
};

/// The names the delegate and provider classes are looked up by (by default the two above).
const std::string& GetWWWConnectionDelegateClassName();
void SetWWWConnectionDelegateClassName(const std::string& name);
const std::string& GetWWWRequestProviderClassName();
void SetWWWRequestProviderClassName(const std::string& name);

/// The queue all connections share: at most 5 transfers per active processor. Made on first use.
NSOperationQueue* GetWWWConnectionQueue();
/// Forgets the shared queue and the class names, as in a new process (tests).
void ResetWWWConnectionState();

// The transport's operations. The delegate returned by CreateWWWConnection is the caller's
// reference, given back by DestroyWWWConnection.
OndrelWWWConnectionDelegate* CreateWWWConnection(void* udata, const char* method, const HTTPHeaderFields& headers, const char* url);
/// `timeout` in seconds; UINT32_MAX means none.
void StartWWWConnection(OndrelWWWConnectionDelegate* delegate, const void* body, size_t length, uint32_t timeout);
void AbortWWWConnection(OndrelWWWConnectionDelegate* delegate);
void DestroyWWWConnection(OndrelWWWConnectionDelegate* delegate);

/// Puts the five connection operations and SetWWWTransportCallbacks into the shell's table for the engine.
void InstallWWWConnectionShellEntries(ShellInterface& shell);
