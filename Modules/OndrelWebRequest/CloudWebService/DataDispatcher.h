// Posts a handler's data blocks: the block the producer just closed when the dispatcher is idle,
// else blocks read back from the archive, oldest name first. A block goes in parts of at most the
// configured number of events; each part is one request with the batch headers. A failed request
// (not a 4xx answer) is posted again after the next retry interval; after the configured number of
// requests in a row the next waits the pause. A sent block's folder is deleted; one that cannot be
// deleted is marked "d", reported once and never loaded again. The archive scan deletes only what
// is expired, marked, or malformed, and leaves the rest for later scans.
// Its work runs on the handler's worker; Tick on the main thread; completions arrive from the
// request's threads and are queued to the worker.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>

#include "Modules/OndrelWebRequest/CloudWebService/DataBlock.h"
#include "Modules/OndrelWebRequest/CloudWebService/DataProducer.h"
#include "Modules/OndrelWebRequest/CloudWebService/DispatchConfig.h"
#include "Modules/OndrelWebRequest/CloudWebService/RestDownloader.h"
#include "Modules/OndrelWebRequest/CloudWebService/WebRequestRestClient.h"
#include "Runtime/Core/String.h"

namespace OndrelEngine::CloudWebService
{
class ICloudClock;
class ICloudJobScheduler;

class DataDispatcher final : public IDataProducerListener, public IRestDownloaderListener
{
public:
    enum State : int32_t
    {
        kStateNone = 0,
        kStateRunning = 1,
        kStateStopped = 3,
    };

    DataDispatcher();
    ~DataDispatcher() override;

    /// From state 0: state 3.
    bool Initialise(const core::string& archiveFolder, char* readBuffer, size_t readBufferSize, ICloudJobScheduler& scheduler,
        ICloudClock& clock, DataProducer& producer);
    /// State 0; aborts the request under way (main thread, once the worker has stopped).
    void Shutdown();

    // Worker.
    /// Uses the configuration (the handler's copy); state 1; looks for archived blocks when none
    /// is being sent. True unchanged when running.
    bool Start(const DispatchConfig& config);
    /// Sets a header on the REST client (the configuration's extra headers).
    void SetRequestHeader(std::string_view name, std::string_view value) { m_Client.SetRequestHeader(name, value); }
    /// The retry index back to 0; a pending wait becomes the first interval.
    void ResetRetry();
    /// Looks for a block to send when idle.
    void Kick();

    /// State 1 to 3 (any thread).
    void Stop();
    /// Retry waits: once a frame on the main thread.
    void Tick();

    void OnBlockStarted(DataBlock& block) override;
    void OnBlockReady(DataBlock& block) override;
    void OnRequestDone(RestDownloader& downloader) override;

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    // For tests (read while the worker is idle).
    bool IsIdle() const { return m_Idle.load(std::memory_order_acquire); }
    uint32_t GetRetryWait() const { return m_RetryWait.load(std::memory_order_acquire); }
    uint32_t GetRetryIndex() const { return m_RetryIndex; }
    uint32_t GetAttemptCount() const { return m_Attempts; }
    uint32_t GetContinuousRequestCount() const { return m_ContinuousRequests; }
    size_t GetFailureMapSize() const { return m_DeleteFailures.size(); }
    WebRequestRestClient& GetClient() { return m_Client; }

private:
    struct RequestResult
    {
        DataDispatcher* dispatcher;
        uint32_t serial;
        bool failed;
    };
    enum Pending
    {
        kPendingNone,
        kPendingPart,   // a part of the current block
        kPendingReport, // the report of a folder that could not be deleted
    };
    static void RequestDoneJob(void* data);
    static void RetryJob(void* data);
    static void NextBlockJob(void* data);
    void ScheduleJob(void (*job)(void*));

    void HandleResult(bool failed, uint32_t code);
    void Advance();
    void FindNextBlock();
    /// Starts sending; false when the block had nothing to send and was finished.
    bool SendBlock(DataBlock& block);
    /// Prepares and posts the next part; false when nothing is left to send.
    bool SendPart();
    void PostPrepared();
    /// Deletes the current block's folder (marking and reporting it when that fails) and frees it.
    void FinishBlock();
    void FreeCurrent();
    bool ScanArchive();
    void DeleteScannedFolder(const core::string& name, const char* why);
    void PostDeleteReport(const DataBlock& block);
    int32_t BlockFormat(const DataBlock& block) const;
    core::string UrlFor(const DataBlock& block, int32_t format) const;
    bool IsExpired(uint32_t creationTime) const;
    void SetBatchHeaders(uint32_t eventCount);
    bool PostBody(const core::string& url);
    void StartRetryWait();

    std::atomic<int32_t> m_State{kStateNone};
    const DispatchConfig* m_Config = nullptr;
    core::string m_ArchiveFolder{kMemCloudService};
    core::string m_FillingFolder{kMemCloudService}; // the block being filled, already on disk
    std::atomic<bool> m_Idle{true};
    char* m_ReadBuffer = nullptr;
    size_t m_ReadBufferSize = 0;
    ICloudJobScheduler* m_Scheduler = nullptr;
    ICloudClock* m_Clock = nullptr;
    DataProducer* m_Producer = nullptr;
    uint32_t m_EventsInRequest = 0;
    uint32_t m_SkippedInRequest = 0;
    uint32_t m_Attempts = 0; // "data_retry_count"
    uint32_t m_RetryIndex = 0;
    std::atomic<uint32_t> m_RetryStart{0};
    std::atomic<uint32_t> m_RetryWait{0};
    uint32_t m_ContinuousRequests = 0;
    uint32_t m_ExpiredDropped = 0;
    WebRequestRestClient m_Client;
    RestDownloader m_Downloader;
    core::string m_RequestBody{kMemCloudService};
    core::string m_RequestUrl{kMemCloudService};
    int32_t m_RequestFormat = 1;
    DataBlock* m_Current = nullptr;
    DataBlock m_ArchivedBlock;
    std::map<core::string, uint32_t> m_DeleteFailures;
    Pending m_Pending = kPendingNone;
    std::atomic<uint32_t> m_Serial{0};
    core::string m_RefusedUrl{kMemCloudService}; // logged once
};
} // namespace OndrelEngine::CloudWebService
