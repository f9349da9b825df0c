#include "Modules/OndrelWebRequest/CloudWebService/CloudServiceHandler.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Modules/OndrelWebRequest/CloudWebService/RestDownloader.h"
#include "Runtime/Files/ApplicationFolders.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace OndrelEngine::CloudWebService
{
namespace
{
// An entity tag goes back out as a header value: one with control bytes is not used.
bool IsCleanHeaderValue(const core::string& value)
{
    for (char c : value)
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
            return false;
    return true;
}
} // namespace

struct CloudServiceHandler::ConfigJob
{
    CloudServiceHandler* handler;
    DispatchConfig config;
    WebRequestRestHeaderMap headers;
};

struct CloudServiceHandler::ReadJob
{
    CloudServiceHandler* handler;
    core::string fileName{kMemCloudService};
};

// ---- tick list ----

void CloudServiceTickList::Add(CloudServiceHandler* handler)
{
    if (std::find(m_Handlers.begin(), m_Handlers.end(), handler) == m_Handlers.end())
        m_Handlers.push_back(handler);
}

void CloudServiceTickList::Remove(CloudServiceHandler* handler)
{
    CloudServiceHandler** found = std::find(m_Handlers.begin(), m_Handlers.end(), handler);
    if (found != m_Handlers.end())
        m_Handlers.erase(found);
}

void CloudServiceTickList::Tick()
{
    // A tick may remove handlers (its own or, through a listener, others): walk a copy.
    dynamic_array<CloudServiceHandler*> handlers(m_Handlers, kMemTempAlloc);
    for (CloudServiceHandler* handler : handlers)
    {
        if (std::find(m_Handlers.begin(), m_Handlers.end(), handler) == m_Handlers.end())
            continue;
        if (!handler->Tick())
            Remove(handler);
    }
}

// ---- handler ----

const char* CloudServiceHandler::KindName(int32_t kind)
{
    switch (kind)
    {
    case kKindUnknown:
        return "UnknownType";
    case kKindAnalytics:
        return "Analytics";
    case kKindEditor:
        return "Editor";
    default:
        return nullptr;
    }
}

bool CloudServiceHandler::IsValidIdentifier(std::string_view identifier)
{
    if (identifier.empty() || identifier.size() > 255 || identifier == "." || identifier == "..")
        return false;
    for (char c : identifier)
    {
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (!allowed)
            return false;
    }
    return true;
}

CloudServiceHandler::CloudServiceHandler(int32_t kind, CloudServiceTickList* tickList, ICloudClock* clock)
    : m_Kind(kind), m_TickList(tickList), m_Clock(clock != nullptr ? clock : &GetSystemCloudClock())
{
    if (const char* name = KindName(kind))
        m_KindName.assign(name);
}

CloudServiceHandler::~CloudServiceHandler()
{
    Shutdown();
}

void CloudServiceHandler::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    Shutdown();
    ONDREL_DELETE(this, kMemCloudService);
}

bool CloudServiceHandler::Initialise(const core::string& identifier, uint32_t flags)
{
    if (IsInitialised())
        return false;
    if (!IsValidIdentifier(View(identifier)))
    {
        ErrorString(Format("Online services: the identifier '%s' is refused: only letters, digits, '.', '_' and '-' may name a service folder",
            EventArchive::LoggableName(View(identifier)).c_str()));
        return false;
    }
    if (m_KindName.empty() || m_Kind == kKindUnknown)
        return false;
    core::string base = GetPersistentDataPath();
    if (base.empty())
        base = GetTemporaryCachePath();
    if (base.empty())
    {
        ErrorString("Online services: neither a persistent data folder nor a cache folder is available");
        return false;
    }
    m_Identifier = identifier;
    const core::string servicesRoot = Format("%s%c%s", base.c_str(), '/', "Ondrel");
    m_ServiceFolder = Format("%s%c%s%c%s%c%s", base.c_str(), '/', "Ondrel", '/', identifier.c_str(), '/', m_KindName.c_str());
    if ((flags & kInitialiseClearServiceFolder) != 0)
        EventArchive::DeleteInside(View(servicesRoot), m_ServiceFolder);
    m_ArchiveFolder = EventArchive::JoinPath(View(m_ServiceFolder), "ArchivedEvents");
    if ((flags & kInitialiseClearArchive) != 0)
        EventArchive::DeleteInside(View(m_ServiceFolder), m_ArchiveFolder);
    if (!EventArchive::CreateFolderWithParents(m_ArchiveFolder))
    {
        ErrorString(Format("Online services: the archive folder '%s' could not be created", m_ArchiveFolder.c_str()));
        return false;
    }
    m_Scheduler.Start();
    m_ReadBuffer = static_cast<char*>(ONDREL_MALLOC(kMemCloudService, kReadBufferSize));
    m_Producer.Initialise(m_ArchiveFolder, m_Scheduler, *m_Clock);
    m_Dispatcher.Initialise(m_ArchiveFolder, m_ReadBuffer, kReadBufferSize, m_Scheduler, *m_Clock, m_Producer);
    m_Producer.SetListener(&m_Dispatcher);
    if (m_TickList != nullptr)
        m_TickList->Add(this);
    m_Initialised.store(true, std::memory_order_release);
    return true;
}

void CloudServiceHandler::Shutdown()
{
    if (!m_Initialised.exchange(false, std::memory_order_acq_rel))
        return;
    if (m_TickList != nullptr)
        m_TickList->Remove(this);
    m_Producer.Shutdown();
    m_Dispatcher.Stop();
    m_Scheduler.Stop(); // jobs already queued run first: pending adds still reach the archive
    m_Dispatcher.Shutdown();
    m_Producer.ReleaseBlocks();
    if (m_ReadBuffer != nullptr)
        ONDREL_FREE(kMemCloudService, m_ReadBuffer);
    m_ReadBuffer = nullptr;
    dynamic_array<WebFileDownloader*> downloads(kMemCloudService);
    {
        std::lock_guard<std::mutex> lock(m_DownloadMutex);
        downloads.swap(m_Downloads);
    }
    for (WebFileDownloader* download : downloads)
    {
        download->Client().Abort();
        ONDREL_DELETE(download, kMemCloudService);
    }
}

bool CloudServiceHandler::SetListener(ICloudServiceHandlerListener* listener)
{
    if (!IsInitialised())
        return false;
    m_Listener.store(listener, std::memory_order_release);
    return true;
}

bool CloudServiceHandler::StartSession(const core::string& sessionHeader, uint32_t maxEventsPerBlock, uint32_t flushSeconds)
{
    return IsInitialised() && m_Producer.StartSession(sessionHeader, maxEventsPerBlock, flushSeconds);
}

bool CloudServiceHandler::StopSession(bool flush)
{
    return IsInitialised() && m_Producer.StopSession(flush);
}

bool CloudServiceHandler::CloseSession()
{
    return IsInitialised() && m_Producer.CloseSession();
}

bool CloudServiceHandler::AddEvent(QueuedEvent* event)
{
    return IsInitialised() && m_Producer.AddEvent(event);
}

bool CloudServiceHandler::SetDispatchConfig(const DispatchConfig& config, const WebRequestRestHeaderMap& requestHeaders)
{
    if (!IsInitialised())
        return false;
    ConfigJob* job = ONDREL_NEW(ConfigJob, kMemCloudService)(ConfigJob{this, config, requestHeaders});
    if (!m_Scheduler.Schedule(&ConfigJobRun, job))
    {
        ONDREL_DELETE(job, kMemCloudService);
        return false;
    }
    return true;
}

void CloudServiceHandler::ConfigJobRun(void* data)
{
    ConfigJob* job = static_cast<ConfigJob*>(data);
    CloudServiceHandler& handler = *job->handler;
    handler.m_Config = job->config;
    for (size_t i = 0; i < job->headers.Count(); ++i)
        handler.m_Dispatcher.SetRequestHeader(job->headers.NameAt(i), job->headers.ValueAt(i));
    ONDREL_DELETE(job, kMemCloudService);
    handler.m_Dispatcher.Start(handler.m_Config);
}

bool CloudServiceHandler::StopDispatch()
{
    if (!IsInitialised())
        return false;
    m_Dispatcher.Stop();
    return true;
}

bool CloudServiceHandler::ResetRetry()
{
    return IsInitialised() && m_Scheduler.Schedule(&ResetRetryJob, this);
}

void CloudServiceHandler::ResetRetryJob(void* data)
{
    static_cast<CloudServiceHandler*>(data)->m_Dispatcher.ResetRetry();
}

bool CloudServiceHandler::Flush()
{
    if (!IsInitialised() || !m_Scheduler.Schedule(&KickJob, this))
        return false;
    m_Producer.ScheduleCloseCurrent();
    return true;
}

void CloudServiceHandler::KickJob(void* data)
{
    static_cast<CloudServiceHandler*>(data)->m_Dispatcher.Kick();
}

bool CloudServiceHandler::ServiceFilePath(const core::string& fileName, core::string& path) const
{
    if (!IsValidFileName(View(fileName)))
    {
        ErrorString(Format("Online services: the file name '%s' is refused", EventArchive::LoggableName(View(fileName)).c_str()));
        return false;
    }
    path = EventArchive::JoinPath(View(m_ServiceFolder), View(fileName));
    return true;
}

bool CloudServiceHandler::DownloadFile(const core::string& url, const core::string& fileName, const WebRequestRestHeaderMap& requestHeaders,
    const core::string& body)
{
    core::string path(kMemCloudService);
    if (!IsInitialised() || !ServiceFilePath(fileName, path))
        return false;
    WebFileDownloader* download = ONDREL_NEW(WebFileDownloader, kMemCloudService)();
    download->Client().SetUrl(View(url));
    download->m_FileName = fileName;
    if (!download->SetFilePath(path))
    {
        ONDREL_DELETE(download, kMemCloudService);
        return false;
    }
    for (size_t i = 0; i < requestHeaders.Count(); ++i)
        download->Client().SetRequestHeader(requestHeaders.NameAt(i), requestHeaders.ValueAt(i));
    download->m_Body = body;
    std::lock_guard<std::mutex> lock(m_DownloadMutex);
    m_Downloads.push_back(download);
    if (m_Downloads.size() == 1)
        download->Start();
    return true;
}

size_t CloudServiceHandler::GetDownloadCount()
{
    std::lock_guard<std::mutex> lock(m_DownloadMutex);
    return m_Downloads.size();
}

void CloudServiceHandler::DownloadStep()
{
    WebFileDownloader* done = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_DownloadMutex);
        // A file is done when its content is; the request settles its own state just after, and
        // its response headers (the entity tag) can be read only once it has. A download that
        // failed (one that never started among them) goes at once.
        if (m_Downloads.empty())
            return;
        WebFileDownloader* first = m_Downloads[0];
        if (!first->IsDone() || (!first->IsFailed() && !first->Client().IsDone()))
            return;
        done = m_Downloads[0];
        m_Downloads.erase(m_Downloads.begin());
    }
    bool changed = true;
    core::string entityTag(kMemCloudService);
    if (const core::string* received = done->Client().GetResponseHeader("ETag"))
    {
        if (IsCleanHeaderValue(*received))
        {
            entityTag = *received;
            if (const core::string* sent = done->Client().GetRequestHeader("If-None-Match"))
                changed = *sent != entityTag;
        }
        else
            WarningString(Format("Online services: the entity tag of the download into '%s' holds control characters; it is not used",
                done->m_FileName.c_str()));
    }
    done->m_EntityTag = entityTag;
    done->m_Changed = changed;
    if (ICloudServiceHandlerListener* listener = m_Listener.load(std::memory_order_acquire))
        listener->OnDownloadFinished(done->m_FileName, entityTag, changed, done->Client().GetResponseCode());
    ONDREL_DELETE(done, kMemCloudService);
    std::lock_guard<std::mutex> lock(m_DownloadMutex);
    if (!m_Downloads.empty())
        m_Downloads[0]->Start();
}

bool CloudServiceHandler::SaveFile(const core::string& fileName, const void* bytes, size_t length)
{
    core::string path(kMemCloudService);
    if (!IsInitialised() || !ServiceFilePath(fileName, path))
        return false;
    RestFileDownloader file(nullptr);
    if (!file.SetFilePath(path))
        return false;
    const bool written = length == 0 || file.OnData(bytes, length) == length;
    return file.Commit() && written;
}

bool CloudServiceHandler::ReadFile(const core::string& fileName, core::string& out)
{
    out.clear();
    core::string path(kMemCloudService);
    if (!IsInitialised() || !ServiceFilePath(fileName, path))
        return false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    bool good = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 &&
                static_cast<uint64_t>(info.st_size) <= kMaxServiceFileSize;
    if (good)
    {
        out.resize(static_cast<size_t>(info.st_size));
        ssize_t got;
        do
            got = ::read(fd, out.data(), out.size());
        while (got < 0 && errno == EINTR);
        good = got == static_cast<ssize_t>(out.size());
    }
    ::close(fd);
    if (!good)
        out.clear();
    return good;
}

bool CloudServiceHandler::ReadFileAsync(const core::string& fileName)
{
    if (!IsInitialised())
        return false;
    ReadJob* job = ONDREL_NEW(ReadJob, kMemCloudService)();
    job->handler = this;
    job->fileName = fileName;
    if (!m_Scheduler.Schedule(&ReadJobRun, job))
    {
        ONDREL_DELETE(job, kMemCloudService);
        return false;
    }
    return true;
}

void CloudServiceHandler::ReadJobRun(void* data)
{
    ReadJob* job = static_cast<ReadJob*>(data);
    CloudServiceHandler& handler = *job->handler;
    core::string contents(kMemCloudService);
    const bool ok = handler.ReadFile(job->fileName, contents);
    if (ICloudServiceHandlerListener* listener = handler.m_Listener.load(std::memory_order_acquire))
        listener->OnFileReadFinished(job->fileName, contents, ok);
    ONDREL_DELETE(job, kMemCloudService);
}

bool CloudServiceHandler::Tick()
{
    if (!IsInitialised() || m_Kind == kKindEditor)
        return false;
    DownloadStep();
    m_Producer.Tick();
    m_Dispatcher.Tick();
    return true;
}
} // namespace OndrelEngine::CloudWebService
