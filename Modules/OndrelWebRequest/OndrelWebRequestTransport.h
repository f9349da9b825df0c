// The network leg of a web request: the request makes one transport at its first send and
// calls Send once per attempt (the first send and each followed redirect). A remote transport
// reports the end of each leg through OndrelWebRequest::OnTransportComplete, once; a local one
// completes the leg before Send returns. Send runs in the request's step runner; Abort may come
// from any thread.
#pragma once

#include <cstdint>

#include "Runtime/Core/String.h"

class DownloadHandler;
class HeaderHelper;
class OndrelWebRequest;
class StatusHelper;
class UploadHandler;

struct WebRequestSendParameters
{
    const core::string* url;
    uint64_t timeoutMilliseconds; // 0: none
    int32_t method;               // OndrelWebRequest::Method
    const core::string* customMethod;
    bool chunked;
    const HeaderHelper* headers;
    UploadHandler* uploadHandler;     // null when the body does not go along
    DownloadHandler* downloadHandler; // may be null
    StatusHelper* response;           // the record of this attempt
    OndrelWebRequest* request;
};

class OndrelWebRequestTransport
{
public:
    OndrelWebRequestTransport() = default;
    OndrelWebRequestTransport(const OndrelWebRequestTransport&) = delete;
    OndrelWebRequestTransport& operator=(const OndrelWebRequestTransport&) = delete;
    virtual ~OndrelWebRequestTransport() = default;

    /// Ends the current leg with error 17.
    virtual void Abort() = 0;
    /// Frees the connection of the last leg.
    virtual void ReleaseConnection() = 0;
    /// Stops the connection.
    virtual void CancelConnection() = 0;
    virtual int32_t GetError() = 0;
    virtual int32_t Send(const WebRequestSendParameters& parameters) = 0;
    /// 10 for an HTTP error status, else the transport's own code.
    virtual int32_t GetErrorForResponse() = 0;
    virtual int64_t GetResponseCode() = 0;
    /// Whether Send completes the leg before it returns.
    virtual bool IsLocal() = 0;
};
