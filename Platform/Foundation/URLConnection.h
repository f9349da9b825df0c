// URL connections of the framework stand-in, over libcurl. One process-wide connection thread
// drives a curl multi handle, woken when a connection starts, is cancelled or has upload data
// again. Only http and https are spoken; redirects are reported to the delegate, never followed
// by curl; peers and host names are always verified against the system's trust store; no signals
// and no .netrc are used. Credentials reach curl only after the server asked for them and the
// delegate answered the challenge with them, and never appear in a log or error text.
//
// A connection's delegate calls run on the connection thread, one at a time and in order. Once
// Cancel() returned, no further delegate call of that connection begins. Connections given a
// delegate queue with a maximum concurrent operation count keep at most that many transfers of
// that queue open; later ones wait, in the order they were started.
// Start, Cancel and SendSynchronousRequest may be called from any thread (the synchronous send
// never from the connection thread itself).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "Platform/Foundation/NSOperationQueue.h"
#include "Platform/Foundation/NSURL.h"

class NSURLConnection;

inline constexpr const char* NSURLAuthenticationMethodServerTrust = "NSURLAuthenticationMethodServerTrust";
inline constexpr const char* NSURLAuthenticationMethodHTTPBasic = "NSURLAuthenticationMethodHTTPBasic";
inline constexpr const char* NSURLAuthenticationMethodHTTPDigest = "NSURLAuthenticationMethodHTTPDigest";
inline constexpr const char* NSURLAuthenticationMethodDefault = "NSURLAuthenticationMethodDefault";

enum NSURLCredentialPersistence : int
{
    NSURLCredentialPersistenceNone = 0,
    NSURLCredentialPersistenceForSession = 1,
    NSURLCredentialPersistencePermanent = 2,
};

/// A request for credentials (or for a decision on the server's certificate). It is its own
/// sender: the delegate answers through one of the four calls; the first answer counts. A
/// challenge left unanswered is handled by default.
class NSURLAuthenticationChallenge : public NSObject
{
public:
    enum class Answer { kNone, kCredential, kCancel, kDefault, kContinueWithoutCredential };

    NSURLAuthenticationChallenge(std::string method, std::string host, int64_t previousFailureCount)
        : m_Method(std::move(method)), m_Host(std::move(host)), m_PreviousFailures(previousFailureCount)
    {
    }
    const char* ClassName() const override { return "NSURLAuthenticationChallenge"; }
    const std::string& AuthenticationMethod() const { return m_Method; }
    const std::string& Host() const { return m_Host; }
    int64_t PreviousFailureCount() const { return m_PreviousFailures; }

    void UseCredential(const std::string& user, const std::string& password, int persistence);
    void CancelAuthenticationChallenge() { Settle(Answer::kCancel); }
    void PerformDefaultHandling() { Settle(Answer::kDefault); }
    void ContinueWithoutCredential() { Settle(Answer::kContinueWithoutCredential); }

    Answer GetAnswer() const { return m_Answer; }
    const std::string& CredentialUser() const { return m_User; }
    const std::string& CredentialPassword() const { return m_Password; }
    int CredentialPersistence() const { return m_Persistence; }

private:
    bool Settle(Answer answer);
    std::string m_Method;
    std::string m_Host;
    int64_t m_PreviousFailures;
    Answer m_Answer = Answer::kNone;
    std::string m_User;
    std::string m_Password;
    int m_Persistence = NSURLCredentialPersistenceNone;
};

/// The delegate of a connection; every method has the system's default behaviour.
class NSURLConnectionDataDelegate : public NSObject
{
public:
    const char* ClassName() const override { return "NSURLConnectionDataDelegate"; }
    /// Before the first request (redirect response null) and at each redirect: the request to
    /// send, or null to send none (a redirect then ends with its own response and body).
    virtual NSRef<NSMutableURLRequest> ConnectionWillSendRequest(NSURLConnection*, NSMutableURLRequest* request, NSURLResponse*)
    {
        return NSRef<NSMutableURLRequest>(request);
    }
    virtual void ConnectionDidReceiveResponse(NSURLConnection*, NSURLResponse*) {}
    virtual void ConnectionDidReceiveData(NSURLConnection*, const uint8_t*, size_t) {}
    /// `totalExpected` is -1 for a streamed body.
    virtual void ConnectionDidSendBodyData(NSURLConnection*, int64_t /*written*/, int64_t /*totalWritten*/, int64_t /*totalExpected*/) {}
    virtual void ConnectionDidFailWithError(NSURLConnection*, NSError*) {}
    virtual void ConnectionDidFinishLoading(NSURLConnection*) {}
    /// By default the system handles it: the URL's own credentials once, else no credentials.
    virtual void ConnectionWillSendRequestForAuthenticationChallenge(NSURLConnection*, NSURLAuthenticationChallenge* challenge)
    {
        challenge->PerformDefaultHandling();
    }
};

struct URLConnectionState;

class NSURLConnection : public NSObject
{
public:
    /// A connection for the request (copied) with its delegate (retained until the connection
    /// ends); started at once when asked.
    static NSRef<NSURLConnection> Create(NSMutableURLRequest* request, NSURLConnectionDataDelegate* delegate, bool startImmediately);
    const char* ClassName() const override { return "NSURLConnection"; }

    /// Before Start: the queue whose maximum concurrent operation count caps this connection's transfers.
    void SetDelegateQueue(NSOperationQueue* queue);
    /// Starts once; nothing after a Cancel.
    void Start();
    /// Stops the transfer; no delegate call follows.
    void Cancel();
    bool IsCancelled() const;
    NSMutableURLRequest* OriginalRequest() const;

    /// Sends the request and waits for its end. False with `error` set on failure; `response`
    /// and `data` hold what arrived.
    static bool SendSynchronousRequest(NSMutableURLRequest* request, NSRef<NSURLResponse>& response, NSRef<NSError>& error,
        std::string& data);

    URLConnectionState& State() { return *m_State; }

private:
    NSURLConnection();
    ~NSURLConnection() override;
    std::unique_ptr<URLConnectionState> m_State;
};

/// The URL-loading error code of a libcurl result (the table of URLConnection.cpp).
int64_t URLErrorCodeForTransferResult(int curlResult);
/// The error's text for an error code.
const char* URLErrorDescription(int64_t code);

/// Tests only: certificates of this PEM file are trusted in place of the system's store (empty:
/// the system's store again). Verification itself can never be switched off.
void SetURLConnectionTrustedCAFileForTesting(const std::string& path);

