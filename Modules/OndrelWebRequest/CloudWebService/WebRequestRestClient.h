// The REST client of the cloud web services: one URL, request headers, an optional body, GET or
// POST over an OndrelWebRequest, the body handed to a RestDownloader. Requests follow no
// redirects (an endpoint cannot move a post elsewhere) and give up after a time-out. Only https
// endpoints are used, or plain http to this device's loopback; anything else is refused with a
// log. One client is used by one thread at a time; its downloader hears from the request's threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Modules/OndrelWebRequest/HeaderHelper.h"
#include "Runtime/Core/String.h"

class OndrelWebRequest;

namespace OndrelEngine::CloudWebService
{
class RestDownloader;
class WebRequestDownloadHandler;
class WebRequestUploadHandler;

/// An ordered list of (name, value) pairs whose names compare without regard to ASCII case.
class WebRequestRestHeaderMap
{
public:
    void Set(std::string_view name, std::string_view value) { m_Headers.Set(name, value, HeaderHelper::kReplace); }
    const core::string* Find(std::string_view name) const { return m_Headers.Find(name); }
    size_t Count() const { return m_Headers.Count(); }
    std::string_view NameAt(size_t index) const { return View(m_Headers.At(index).name); }
    std::string_view ValueAt(size_t index) const { return View(m_Headers.At(index).value); }
    void Clear() { m_Headers.Clear(); }

private:
    static std::string_view View(const core::string& text) { return std::string_view(text.c_str(), text.size()); }
    HeaderHelper m_Headers;
};

class IRestClient
{
public:
    virtual void SetUrl(std::string_view url) = 0;
    /// The caller keeps the bytes alive until the request is prepared (Get or Post).
    virtual void SetBody(const void* data, size_t length) = 0;
    /// Releases the request; the download handler is detached first, so late data is refused.
    virtual void Reset() = 0;
    /// True when the request could not be made or begun (the downloader then hears nothing).
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    virtual void Abort() = 0;
    virtual bool NeedsPoll() { return false; }
    virtual void Poll() {}
    virtual uint32_t GetResponseCode() = 0;
    virtual void SetDownloadListener(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(std::string_view name, std::string_view value) = 0;
    /// Null when not set.
    virtual const core::string* GetRequestHeader(std::string_view name) = 0;
    /// Null when the response (once done) has no such header.
    virtual const core::string* GetResponseHeader(std::string_view name) = 0;
    virtual ~IRestClient() = default;
};

/// What every REST client keeps: the URL, the body, the listener and both header maps.
template<class HeaderMap>
class RestClient : public IRestClient
{
public:
    void SetUrl(std::string_view url) override { m_Url.assign(url.data(), url.size()); }
    void SetBody(const void* data, size_t length) override
    {
        m_Body = data;
        m_BodyLength = length;
    }
    void SetDownloadListener(RestDownloader* downloader) override { m_Listener = downloader; }
    /// A "Content-Type" value is also kept as the body's content type.
    void SetRequestHeader(std::string_view name, std::string_view value) override
    {
        m_RequestHeaders.Set(name, value);
        if (name == "Content-Type")
            m_ContentType.assign(value.data(), value.size());
    }
    const core::string* GetRequestHeader(std::string_view name) override { return m_RequestHeaders.Find(name); }
    const core::string& GetUrl() const { return m_Url; }

protected:
    core::string m_Url{kMemCloudService};
    const void* m_Body = nullptr;
    size_t m_BodyLength = 0;
    RestDownloader* m_Listener = nullptr;
    HeaderMap m_RequestHeaders;
    HeaderMap m_ResponseHeaders;
    core::string m_ContentType{kMemCloudService};
};

class WebRequestRestClient final : public RestClient<WebRequestRestHeaderMap>
{
public:
    /// A stalled endpoint must not hold a block forever: the request fails and is retried.
    static constexpr uint64_t kTimeoutMilliseconds = 60000;

    WebRequestRestClient() = default;
    WebRequestRestClient(const WebRequestRestClient&) = delete;
    WebRequestRestClient& operator=(const WebRequestRestClient&) = delete;
    ~WebRequestRestClient() override { Reset(); }

    void Reset() override;
    bool Get() override;
    bool Post() override;
    bool IsDone() override;
    void Abort() override;
    uint32_t GetResponseCode() override;
    const core::string* GetResponseHeader(std::string_view name) override;

    /// https to any host, or http to 127.0.0.1, [::1] or localhost; no user or password in the
    /// authority, no other scheme.
    static bool IsAllowedEndpoint(std::string_view url);
    /// The request of the last Get or Post (tests).
    OndrelWebRequest* GetRequest() const { return m_Request; }

private:
    bool Send(int32_t method);

    OndrelWebRequest* m_Request = nullptr;
    WebRequestUploadHandler* m_UploadHandler = nullptr;
    WebRequestDownloadHandler* m_DownloadHandler = nullptr;
    std::atomic<uint32_t> m_CachedResponseCode{0};
};
} // namespace OndrelEngine::CloudWebService
