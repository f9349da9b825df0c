// The receivers of REST response bodies: RestDownloader tells its listener when a request ended
// (completed or failed); RestFileDownloader writes the body into a file; WebFileDownloader is a
// queued download with its own client that keeps the entity tag it received. A file body goes to
// a temporary file beside the target and replaces the target only after a complete 2xx answer,
// so a failed or partial download never spoils a good file. OnData, OnContentLength, OnComplete
// and OnAbort come from a request's threads; the rest from the owner's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Modules/OndrelWebRequest/CloudWebService/WebRequestRestClient.h"
#include "Runtime/Core/String.h"

namespace OndrelEngine::CloudWebService
{
class RestDownloader;

class IRestDownloaderListener
{
public:
    /// The request of the downloader ended; IsFailed says how.
    virtual void OnRequestDone(RestDownloader& downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;
    virtual ~RestDownloader() = default;

    /// Bytes taken (fewer than given ends the request).
    virtual size_t OnData(const void*, size_t length) { return length; }
    virtual void OnContentLength(uint64_t) {}
    /// Done, not failed, then the listener; a second end of the same request is ignored.
    virtual void OnComplete();
    /// Done and failed, then the listener; ignored after an end.
    virtual void OnAbort();
    bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    /// Ready for the next request.
    virtual void Reset();

protected:
    /// True for the first end of a request.
    bool MarkDone(bool failed);
    void NotifyListener();

private:
    IRestDownloaderListener* m_Listener;
    std::atomic<bool> m_Done{false};
    std::atomic<bool> m_Failed{false};
};

class RestFileDownloader : public RestDownloader
{
public:
    /// No file of the services comes near this; a larger body is refused.
    static constexpr uint64_t kMaxFileSize = 16 * 1024 * 1024;

    using RestDownloader::RestDownloader;
    ~RestFileDownloader() override;

    /// Closes an open file, zeroes the count and keeps the path; creates the parent folder with
    /// its missing parents and the (empty) temporary file. False when that fails.
    bool SetFilePath(const core::string& path);
    /// Writes into the temporary file; 0 once a write failed or the size limit was passed.
    size_t OnData(const void* data, size_t length) override;
    void OnContentLength(uint64_t length) override { m_Announced = length; }
    /// Syncs the temporary file and renames it over the target; false (the target untouched)
    /// when a write failed or the rename did.
    bool Commit();
    /// Deletes the temporary file; the target stays as it was.
    void Abandon();
    uint64_t GetBytesWritten() const { return m_Written; }
    const core::string& GetFilePath() const { return m_Path; }

private:
    void CloseFile();

    bool m_FileCreated = false;
    bool m_FileOpen = false;
    bool m_OpenFailed = false; // or a write failed: nothing more is taken
    core::string m_Path{kMemCloudService};
    core::string m_TemporaryPath{kMemCloudService};
    int m_Descriptor = -1;
    uint64_t m_Announced = 0;
    uint64_t m_Written = 0;
};

/// A queued download into a service file, with its own client.
class WebFileDownloader final : public RestFileDownloader
{
public:
    WebFileDownloader();

    /// Sends the request: GET without a body, else POST with it. False when it could not begin
    /// (the downloader then counts as done and failed).
    bool Start();
    /// The file replaces the old one only after a 2xx answer.
    void OnComplete() override;
    void OnAbort() override;

    WebRequestRestClient& Client() { return m_Client; }
    core::string m_EntityTag{kMemCloudService};
    bool m_Changed = false;
    core::string m_FileName{kMemCloudService};
    core::string m_Body{kMemCloudService};

private:
    WebRequestRestClient m_Client;
};
} // namespace OndrelEngine::CloudWebService
