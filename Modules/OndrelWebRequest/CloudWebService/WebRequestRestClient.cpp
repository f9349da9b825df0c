#include "Modules/OndrelWebRequest/CloudWebService/WebRequestRestClient.h"

#include "Modules/OndrelWebRequest/CloudWebService/WebRequestRestHandlers.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Modules/OndrelWebRequest/WebRequestUrl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"

namespace OndrelEngine::CloudWebService
{
bool WebRequestRestClient::IsAllowedEndpoint(std::string_view url)
{
    bool secure;
    if (StartsWithIgnoringAsciiCase(url, "https://"))
        secure = true;
    else if (StartsWithIgnoringAsciiCase(url, "http://"))
        secure = false;
    else
        return false;
    const size_t start = url.find("://") + 3;
    size_t end = url.find_first_of("/?#", start);
    if (end == std::string_view::npos)
        end = url.size();
    const std::string_view authority = url.substr(start, end - start);
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return false;
    for (char c : authority)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '\\')
            return false;
    if (secure)
        return true;
    // The host without its port; "[::1]" keeps its brackets.
    std::string_view host = authority;
    if (host.front() == '[')
    {
        const size_t close = host.find(']');
        if (close == std::string_view::npos)
            return false;
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':')
            return false;
        host = host.substr(0, close + 1);
    }
    else if (const size_t colon = host.find(':'); colon != std::string_view::npos)
        host = host.substr(0, colon);
    return host == "127.0.0.1" || host == "[::1]" || EqualsIgnoringAsciiCase(host, "localhost");
}

void WebRequestRestClient::Reset()
{
    if (m_DownloadHandler != nullptr)
    {
        m_DownloadHandler->Detach();
        m_DownloadHandler->Release();
        m_DownloadHandler = nullptr;
    }
    if (m_UploadHandler != nullptr)
    {
        m_UploadHandler->Release();
        m_UploadHandler = nullptr;
    }
    if (m_Request != nullptr)
    {
        m_Request->Release();
        m_Request = nullptr;
    }
}

bool WebRequestRestClient::Get()
{
    return Send(OndrelWebRequest::kMethodGet);
}

bool WebRequestRestClient::Post()
{
    return Send(OndrelWebRequest::kMethodPost);
}

bool WebRequestRestClient::Send(int32_t method)
{
    Reset();
    m_CachedResponseCode.store(0, std::memory_order_relaxed);
    m_ResponseHeaders.Clear();
    const std::string_view url(m_Url.c_str(), m_Url.size());
    if (url.empty())
        return true; // nothing configured: nothing is requested, and that is no error
    if (!IsAllowedEndpoint(url))
    {
        ErrorString(Format("Online services: refusing the endpoint '%s': only https, or http to this device, is used",
            LoggableUrl(url).c_str()));
        return true;
    }
    m_Request = OndrelWebRequest::Create();
    m_Request->SetUrl(url);
    if (m_Body != nullptr && m_BodyLength != 0)
    {
        m_UploadHandler = WebRequestUploadHandler::Create(m_Body, m_BodyLength);
        if (m_UploadHandler == nullptr)
            return true;
        m_UploadHandler->SetContentType(m_ContentType.c_str(), m_ContentType.size());
        m_Request->SetUploadHandler(m_UploadHandler);
    }
    if (m_Listener != nullptr)
    {
        m_DownloadHandler = WebRequestDownloadHandler::Create(m_Listener);
        m_Request->SetDownloadHandler(m_DownloadHandler);
    }
    m_Request->SetMethod(method);
    m_Request->SetRedirectLimit(0);
    m_Request->SetTimeout(kTimeoutMilliseconds);
    // The checked path: headers a request may not carry ("Host" and the others) are dropped.
    for (size_t i = 0; i < m_RequestHeaders.Count(); ++i)
        m_Request->SetRequestHeader(m_RequestHeaders.NameAt(i), m_RequestHeaders.ValueAt(i));
    return m_Request->Begin() != 0;
}

bool WebRequestRestClient::IsDone()
{
    if (m_Request == nullptr)
        return false;
    const int32_t state = m_Request->GetState();
    return state == OndrelWebRequest::kStateDone || state == OndrelWebRequest::kStateNetworkError || state == OndrelWebRequest::kStateHttpError;
}

void WebRequestRestClient::Abort()
{
    if (m_Request != nullptr && m_Request->GetState() == OndrelWebRequest::kStateInProgress)
        m_Request->Abort();
    Reset();
}

uint32_t WebRequestRestClient::GetResponseCode()
{
    const uint32_t cached = m_CachedResponseCode.load(std::memory_order_relaxed);
    if (cached != 0 || m_Request == nullptr)
        return cached;
    const int64_t code = m_Request->GetResponseCode();
    const uint32_t value = code > 0 && code <= UINT32_MAX ? static_cast<uint32_t>(code) : 0;
    if (value != 0)
        m_CachedResponseCode.store(value, std::memory_order_relaxed);
    return value;
}

const core::string* WebRequestRestClient::GetResponseHeader(std::string_view name)
{
    if (m_ResponseHeaders.Count() == 0 && IsDone())
    {
        dynamic_array<core::string> keys(kMemTempAlloc);
        m_Request->GetResponseHeaderKeys(keys);
        core::string value(kMemTempAlloc);
        for (const core::string& key : keys)
            if (m_Request->GetResponseHeader(std::string_view(key.c_str(), key.size()), value))
                m_ResponseHeaders.Set(std::string_view(key.c_str(), key.size()), std::string_view(value.c_str(), value.size()));
    }
    return m_ResponseHeaders.Find(name);
}
} // namespace OndrelEngine::CloudWebService
