// URLs, URL requests, HTTP responses and errors of the framework stand-in. A URL is parsed once
// into its parts (scheme, user information, host, port, path, query, fragment); text that is not a
// URL gives null. Requests and responses are plain records. Any thread: a URL and a response are
// never changed after they were made; a request belongs to one thread until it is handed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Platform/Foundation/NSObject.h"

#include "Platform/Foundation/BoundStreamPair.h"

class NSURL : public NSObject
{
public:
    const char* ClassName() const override { return "NSURL"; }

    /// Null when the text is empty, holds a character that no URL may hold (spaces, controls,
    /// non-ASCII, quotes, angle brackets, braces...), a malformed escape, or a malformed scheme,
    /// authority or port.
    static NSRef<NSURL> URLWithString(const std::string& text);
    /// A "file://" URL of an absolute path (escaped as needed); null for a relative path.
    static NSRef<NSURL> FileURLWithPath(const std::string& path);

    const std::string& AbsoluteString() const { return m_Text; }
    /// Lower-case scheme, or empty for a relative reference.
    const std::string& Scheme() const { return m_Scheme; }
    bool HasUser() const { return m_User.has_value(); }
    /// Decoded user and password (empty when absent).
    std::string User() const;
    std::string Password() const;
    bool HasPassword() const { return m_Password.has_value(); }
    const std::string& Host() const { return m_Host; }
    bool HasAuthority() const { return m_HasAuthority; }
    std::optional<int> Port() const { return m_Port; }
    /// The path as written (escaped).
    const std::string& Path() const { return m_Path; }
    bool HasQuery() const { return m_HasQuery; }
    const std::string& Query() const { return m_QueryText; }
    bool HasFragment() const { return m_HasFragment; }
    const std::string& Fragment() const { return m_FragmentText; }
    bool IsFileURL() const { return m_Scheme == "file"; }
    /// The decoded path of a file URL (empty for any other).
    std::string FilePath() const;
    /// The text without its user information: what may be shown or logged.
    std::string LoggableString() const;

private:
    std::string m_Text;
    std::string m_Scheme;
    bool m_HasAuthority = false;
    std::optional<std::string> m_User;
    std::optional<std::string> m_Password;
    std::string m_Host;
    std::optional<int> m_Port;
    std::string m_Path;
    bool m_HasQuery = false;
    std::string m_QueryText;
    bool m_HasFragment = false;
    std::string m_FragmentText;
};

/// Decodes "%XX" escapes; malformed ones are kept as written.
std::string PercentDecode(const std::string& text);

/// Header fields in the order they were set or received; names compare without case.
class HTTPHeaderFields
{
public:
    using Field = std::pair<std::string, std::string>;
    /// Replaces a field of the same name (keeping its place) or appends it.
    void Set(const std::string& name, const std::string& value);
    /// Appends to a field of the same name with ", " (as received fields combine), or adds it.
    void Add(const std::string& name, const std::string& value);
    /// Null when absent.
    const std::string* Find(const std::string& name) const;
    const std::vector<Field>& Fields() const { return m_Fields; }
    bool Empty() const { return m_Fields.empty(); }

private:
    std::vector<Field> m_Fields;
};

bool EqualsIgnoringCase(const std::string& a, const std::string& b);

enum NSURLRequestCachePolicy : int
{
    NSURLRequestUseProtocolCachePolicy = 0,
    NSURLRequestReloadIgnoringLocalCacheData = 1,
};

class NSMutableURLRequest : public NSObject
{
public:
    explicit NSMutableURLRequest(NSRef<NSURL> url) : m_URL(std::move(url)) {}
    const char* ClassName() const override { return "NSMutableURLRequest"; }
    NSRef<NSMutableURLRequest> Copy() const;

    NSURL* URL() const { return m_URL.Get(); }
    void SetURL(NSRef<NSURL> url) { m_URL = std::move(url); }
    const std::string& HTTPMethod() const { return m_Method; }
    void SetHTTPMethod(const std::string& method) { m_Method = method; }
    const HTTPHeaderFields& AllHTTPHeaderFields() const { return m_Headers; }
    void SetValueForHTTPHeaderField(const std::string& value, const std::string& name) { m_Headers.Set(name, value); }
    const std::string* ValueForHTTPHeaderField(const std::string& name) const { return m_Headers.Find(name); }
    const std::string& HTTPBody() const { return m_Body; }
    void SetHTTPBody(std::string body) { m_Body = std::move(body); }
    NSInputStream* HTTPBodyStream() const { return m_BodyStream.Get(); }
    void SetHTTPBodyStream(NSInputStream* stream);
    /// Seconds; the connection and idle limit. Infinite (or above a year) means none.
    double TimeoutInterval() const { return m_Timeout; }
    void SetTimeoutInterval(double seconds) { m_Timeout = seconds; }
    int CachePolicy() const { return m_CachePolicy; }
    void SetCachePolicy(int policy) { m_CachePolicy = policy; }

private:
    ~NSMutableURLRequest() override;
    NSRef<NSURL> m_URL;
    std::string m_Method = "GET";
    HTTPHeaderFields m_Headers;
    std::string m_Body;
    NSRef<NSInputStream> m_BodyStream;
    double m_Timeout = 60.0;
    int m_CachePolicy = NSURLRequestUseProtocolCachePolicy;
};

class NSURLResponse : public NSObject
{
public:
    const char* ClassName() const override { return "NSURLResponse"; }
    NSURL* URL() const { return m_URL.Get(); }
    /// -1 when unknown.
    int64_t ExpectedContentLength() const { return m_ExpectedLength; }
    virtual bool IsHTTPResponse() const { return false; }

protected:
    NSRef<NSURL> m_URL;
    int64_t m_ExpectedLength = -1;
};

class NSHTTPURLResponse : public NSURLResponse
{
public:
    /// The expected length comes from "Content-Length" (-1 when absent or malformed).
    NSHTTPURLResponse(NSRef<NSURL> url, int64_t statusCode, HTTPHeaderFields headers);
    const char* ClassName() const override { return "NSHTTPURLResponse"; }
    bool IsHTTPResponse() const override { return true; }
    int64_t StatusCode() const { return m_Status; }
    const HTTPHeaderFields& AllHeaderFields() const { return m_Headers; }

private:
    int64_t m_Status;
    HTTPHeaderFields m_Headers;
};

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";

/// URL-loading error codes.
enum NSURLErrorCode : int64_t
{
    NSURLErrorUnknown = -1,
    NSURLErrorCancelled = -999,
    NSURLErrorBadURL = -1000,
    NSURLErrorTimedOut = -1001,
    NSURLErrorUnsupportedURL = -1002,
    NSURLErrorCannotFindHost = -1003,
    NSURLErrorCannotConnectToHost = -1004,
    NSURLErrorNetworkConnectionLost = -1005,
    NSURLErrorBadServerResponse = -1011,
    NSURLErrorUserCancelledAuthentication = -1012,
    NSURLErrorDataLengthExceedsMaximum = -1103,
    NSURLErrorSecureConnectionFailed = -1200,
    NSURLErrorServerCertificateUntrusted = -1202,
};

class NSError : public NSObject
{
public:
    NSError(std::string domain, int64_t code, std::string description, std::string failureReason = std::string())
        : m_Domain(std::move(domain)), m_Code(code), m_Description(std::move(description)), m_Reason(std::move(failureReason))
    {
    }
    const char* ClassName() const override { return "NSError"; }
    const std::string& Domain() const { return m_Domain; }
    int64_t Code() const { return m_Code; }
    const std::string& LocalizedDescription() const { return m_Description; }
    /// Empty when there is none.
    const std::string& LocalizedFailureReason() const { return m_Reason; }

private:
    std::string m_Domain;
    int64_t m_Code;
    std::string m_Description;
    std::string m_Reason;
};
