// One online service's path to the network: its folders below the persistent data folder
// ("Ondrel/<identifier>/<kind>" with the archive "ArchivedEvents"), its worker thread, its event
// queue, its dispatcher and its queue of file downloads. The online services client drives it
// from the main thread (downloads also from the worker); the manager's tick list ticks it once a
// frame on the main thread. Reference counted; the last release shuts it down.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "Modules/OndrelWebRequest/CloudWebService/CloudJobScheduler.h"
#include "Modules/OndrelWebRequest/CloudWebService/DataDispatcher.h"
#include "Modules/OndrelWebRequest/CloudWebService/DataProducer.h"
#include "Modules/OndrelWebRequest/CloudWebService/DispatchConfig.h"
#include "Modules/OndrelWebRequest/CloudWebService/WebRequestRestClient.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/String.h"

namespace OndrelEngine::CloudWebService
{
class CloudServiceHandler;
class ICloudClock;
class WebFileDownloader;

/// What the online services client hears from its handler.
class ICloudServiceHandlerListener
{
public:
    /// A download ended (main thread): the entity tag received ("" without one), whether the
    /// content changed, the status code (0 when no answer came).
    virtual void OnDownloadFinished(const core::string& fileName, const core::string& entityTag, bool changed, uint32_t status) = 0;
    /// ReadFileAsync's answer (worker thread).
    virtual void OnFileReadFinished(const core::string& fileName, const core::string& contents, bool ok) = 0;
    virtual ~ICloudServiceHandlerListener() = default;
};

/// The handlers that are ticked once a frame (main thread).
class CloudServiceTickList
{
public:
    void Add(CloudServiceHandler* handler);
    void Remove(CloudServiceHandler* handler);
    /// Ticks every handler; one whose tick says so leaves the list.
    void Tick();
    size_t Count() const { return m_Handlers.size(); }

private:
    dynamic_array<CloudServiceHandler*> m_Handlers{kMemCloudService};
};

class CloudServiceHandler
{
public:
    enum Kind : int32_t
    {
        kKindUnknown = 0, // never created
        kKindAnalytics = 1,
        kKindEditor = 2,
        kKindReserved = 3, // never created
    };
    enum InitialiseFlags : uint32_t
    {
        kInitialiseClearArchive = 1,
        kInitialiseClearServiceFolder = 2,
    };
    static constexpr size_t kReadBufferSize = 2048;
    /// Service files of more than this are not read.
    static constexpr uint64_t kMaxServiceFileSize = 16 * 1024 * 1024;

    /// The kind's name ("UnknownType", "Analytics", "Editor"), or null for kinds never created.
    static const char* KindName(int32_t kind);
    /// Non-empty, at most 255 characters of [A-Za-z0-9._-], not "." or "..".
    static bool IsValidIdentifier(std::string_view identifier);
    /// A file name of the service folder: an identifier, as above.
    static bool IsValidFileName(std::string_view name) { return IsValidIdentifier(name); }

    /// A handler with one reference; the clock defaults to the system's.
    CloudServiceHandler(int32_t kind, CloudServiceTickList* tickList, ICloudClock* clock = nullptr);
    CloudServiceHandler(const CloudServiceHandler&) = delete;
    CloudServiceHandler& operator=(const CloudServiceHandler&) = delete;
    ~CloudServiceHandler();

    /// Builds the folders (flags clear the archive or the whole service folder first), starts the
    /// worker and joins the tick list. False when already initialised or the identifier is refused.
    bool Initialise(const core::string& identifier, uint32_t flags);
    /// Stops the worker (queued jobs run first), aborts the request under way and every download.
    void Shutdown();
    bool IsInitialised() const { return m_Initialised.load(std::memory_order_acquire); }

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    /// The last release shuts the handler down and frees it.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // Every operation below is false while the handler is not initialised.
    bool SetListener(ICloudServiceHandlerListener* listener);
    bool StartSession(const core::string& sessionHeader, uint32_t maxEventsPerBlock, uint32_t flushSeconds);
    bool StopSession(bool flush);
    bool CloseSession();
    bool AddEvent(QueuedEvent* event);
    /// Copies the configuration, sets the headers on the dispatcher's client and starts it (on
    /// the worker, in order with the events).
    bool SetDispatchConfig(const DispatchConfig& config, const WebRequestRestHeaderMap& requestHeaders);
    bool StopDispatch();
    bool ResetRetry();
    /// Looks for an archived block to send and closes the block being filled.
    bool Flush();

    /// Downloads into the service folder's file (GET without a body, else POST); queued behind
    /// the downloads before it. Any thread.
    bool DownloadFile(const core::string& url, const core::string& fileName, const WebRequestRestHeaderMap& requestHeaders, const core::string& body);
    /// Writes the file whole (through a temporary file); true when every byte was written.
    bool SaveFile(const core::string& fileName, const void* bytes, size_t length);
    /// False for a missing or empty file (the text is then empty).
    bool ReadFile(const core::string& fileName, core::string& out);
    /// ReadFile on the worker, answered through the listener.
    bool ReadFileAsync(const core::string& fileName);

    /// Once a frame: the download queue, the flush timer and the retry waits. False: leave the
    /// tick list (not initialised, or the editor kind).
    bool Tick();

    int32_t GetKind() const { return m_Kind; }
    const core::string& GetIdentifier() const { return m_Identifier; }
    const core::string& GetServiceFolder() const { return m_ServiceFolder; }
    const core::string& GetArchiveFolder() const { return m_ArchiveFolder; }
    // For tests.
    DataProducer& GetProducer() { return m_Producer; }
    DataDispatcher& GetDispatcher() { return m_Dispatcher; }
    CloudJobScheduler& GetScheduler() { return m_Scheduler; }
    size_t GetDownloadCount();

private:
    struct ConfigJob;
    struct ReadJob;
    static void ConfigJobRun(void* data);
    static void ReadJobRun(void* data);
    static void ResetRetryJob(void* data);
    static void KickJob(void* data);
    void DownloadStep();
    bool ServiceFilePath(const core::string& fileName, core::string& path) const;

    int32_t m_Kind;
    core::string m_Identifier{kMemCloudService};
    core::string m_KindName{kMemCloudService};
    core::string m_ServiceFolder{kMemCloudService};
    core::string m_ArchiveFolder{kMemCloudService};
    DispatchConfig m_Config; // the worker's copy
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    DataDispatcher m_Dispatcher;
    char* m_ReadBuffer = nullptr;
    std::atomic<bool> m_Initialised{false};
    std::atomic<int32_t> m_RefCount{1};
    std::mutex m_DownloadMutex;
    dynamic_array<WebFileDownloader*> m_Downloads{kMemCloudService}; // only the first runs
    std::atomic<ICloudServiceHandlerListener*> m_Listener{nullptr};
    CloudServiceTickList* m_TickList;
    ICloudClock* m_Clock;
};
} // namespace OndrelEngine::CloudWebService
