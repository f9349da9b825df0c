/*
 * Sends blocks of events one request at a time and deletes their archive folders once they are
 * dealt with. A block comes either straight from the producer through OnBlockReady or from the
 * archive through ScanArchive; SendBlock makes it m_Current and SendPart turns its first events
 * into a request. The end of the request returns as a scheduled job to HandleResult, which either
 * starts a retry wait or lets Advance drop the sent events and go on. Tick ends a wait by
 * scheduling RetryJob. Nothing new starts while m_Current or m_Pending is set, and Initialise must
 * come before Start.
 */
#include "Modules/OndrelWebRequest/CloudWebService/DataDispatcher.h"

#include <cstdio>

#include "Modules/OndrelWebRequest/CloudWebService/CloudClock.h"
#include "Modules/OndrelWebRequest/CloudWebService/CloudJobScheduler.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventArchive.h"
#include "Modules/OndrelWebRequest/CloudWebService/EventFormats.h"
#include "Modules/OndrelWebRequest/WebRequestUrl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Utilities/Format.h"

namespace OndrelEngine::CloudWebService
{
namespace
{
void SetNumberHeader(WebRequestRestClient& client, const char* name, uint32_t value)
{
    // The largest value, 4294967295, has ten digits, so it fits with its terminator.
    char text[16];
    const int length = std::snprintf(text, sizeof(text), "%u", value);
    client.SetRequestHeader(name, std::string_view(text, static_cast<size_t>(length)));
}
} // namespace

DataDispatcher::DataDispatcher() : m_Downloader(this)
{
    m_Client.SetDownloadListener(&m_Downloader);
}

DataDispatcher::~DataDispatcher()
{
    m_Client.Reset();
}

bool DataDispatcher::Initialise(const core::string& archiveFolder, char* readBuffer, size_t readBufferSize, ICloudJobScheduler& scheduler,
    ICloudClock& clock, DataProducer& producer)
{
    if (GetState() != kStateNone)
        return false;
    m_ArchiveFolder = archiveFolder;
    m_ReadBuffer = readBuffer;
    m_ReadBufferSize = readBufferSize;
    m_Scheduler = &scheduler;
    m_Clock = &clock;
    m_Producer = &producer;
    m_ArchivedBlock.Reset();
    m_ArchivedBlock.m_ArchiveFolder = archiveFolder;
    m_Current = nullptr;
    m_Pending = kPendingNone;
    m_Idle.store(true, std::memory_order_release);
    // Stored last with release order, so a thread that reads this state with acquire also sees the
    // fields set above.
    m_State.store(kStateStopped, std::memory_order_release);
    return true;
}

void DataDispatcher::Shutdown()
{
    // Cleared before the abort, so that a RequestDoneJob still queued for the old request finds no
    // state and does nothing.
    m_State.store(kStateNone, std::memory_order_release);
    m_Client.Abort();
    m_Current = nullptr;
    m_ArchivedBlock.Reset();
    m_Pending = kPendingNone;
    m_RetryWait.store(0, std::memory_order_release);
}

// Keeps a pointer to the configuration, not a copy, so the caller's object must outlive the
// dispatcher's use of it. With a block still in hand no job is scheduled, since FindNextBlock does
// nothing until that block is freed.
bool DataDispatcher::Start(const DispatchConfig& config)
{
    const int32_t state = GetState();
    if (state == kStateRunning)
        return true;
    if (state == kStateNone)
        return false;
    m_Config = &config;
    m_State.store(kStateRunning, std::memory_order_release);
    if (m_Current == nullptr)
        ScheduleJob(&NextBlockJob);
    return true;
}

// The exchange changes the running state only; a plain store would make a dispatcher that was shut
// down look initialised. A request under way is not aborted: Advance archives what is left when
// its answer comes.
void DataDispatcher::Stop()
{
    int32_t expected = kStateRunning;
    m_State.compare_exchange_strong(expected, kStateStopped, std::memory_order_acq_rel);
}

void DataDispatcher::ResetRetry()
{
    m_RetryIndex = 0;
    uint32_t wait = m_RetryWait.load(std::memory_order_acquire);
    if (wait == 0 || m_Config == nullptr)
        return;
    const uint32_t first = m_Config->m_RetryIntervals.empty() ? DispatchConfig::kDefaultRetryInterval : m_Config->m_RetryIntervals[0];
    // m_RetryStart stays as it is, so time already waited counts: 10 seconds into a wait of 60, a
    // first interval of 5 makes the next Tick retry at once. The exchange fails when Tick has just
    // cleared the wait, which keeps a finished wait from being set again.
    m_RetryWait.compare_exchange_strong(wait, first < 1 ? 1 : first, std::memory_order_acq_rel);
}

void DataDispatcher::Kick()
{
    if (GetState() == kStateRunning && m_Idle.load(std::memory_order_acquire) && m_Current == nullptr)
        FindNextBlock();
}

void DataDispatcher::Tick()
{
    if (GetState() != kStateRunning)
        return;
    uint32_t wait = m_RetryWait.load(std::memory_order_acquire);
    if (wait == 0 || m_Clock->MonotonicSeconds() - m_RetryStart.load(std::memory_order_acquire) < wait)
        return;
    // Whoever clears the wait schedules the retry, so one wait gives one RetryJob. If ResetRetry
    // changed the value in between, the exchange fails and the next Tick looks at the new one.
    if (m_RetryWait.compare_exchange_strong(wait, 0, std::memory_order_acq_rel))
        ScheduleJob(&RetryJob);
}

void DataDispatcher::ScheduleJob(void (*job)(void*))
{
    m_Scheduler->Schedule(job, this);
}

void DataDispatcher::OnBlockStarted(DataBlock& block)
{
    m_FillingFolder = block.m_FolderName;
}

void DataDispatcher::OnBlockReady(DataBlock& block)
{
    // From here on ScanArchive no longer skips this block's folder, so a block that cannot be sent
    // now can be found there later.
    m_FillingFolder.clear();
    if (GetState() != kStateRunning || !m_Idle.load(std::memory_order_acquire) || m_Current != nullptr || m_Pending != kPendingNone)
        return;
    if (!SendBlock(block))
        FindNextBlock();
}

void DataDispatcher::OnRequestDone(RestDownloader& downloader)
{
    // Carries the outcome to the scheduler's job together with the serial of the request, by which
    // RequestDoneJob tells a current end from an outdated one. The job owns the result and frees
    // it; if it cannot be scheduled, it is freed here.
    RequestResult* result = ONDREL_NEW(RequestResult, kMemCloudService)(RequestResult{this, m_Serial.load(std::memory_order_acquire), downloader.IsFailed()});
    if (!m_Scheduler->Schedule(&RequestDoneJob, result))
        ONDREL_DELETE(result, kMemCloudService);
}

void DataDispatcher::RequestDoneJob(void* data)
{
    RequestResult* result = static_cast<RequestResult*>(data);
    DataDispatcher& dispatcher = *result->dispatcher;
    const uint32_t serial = result->serial;
    const bool failed = result->failed;
    ONDREL_DELETE(result, kMemCloudService);
    if (serial != dispatcher.m_Serial.load(std::memory_order_acquire) || dispatcher.GetState() == kStateNone)
        return; // the end of a request that was replaced
    dispatcher.HandleResult(failed, dispatcher.m_Client.GetResponseCode());
}

// A 4xx code counts as a final answer even for a failed request, so events the server refuses, say
// with 400, are dropped and cannot hold up the rest. A failure with 503, or with 0 for no answer,
// keeps the block in m_Current and waits for a retry.
void DataDispatcher::HandleResult(bool failed, uint32_t code)
{
    if (m_Pending == kPendingReport)
    {
        m_Pending = kPendingNone; // a report is sent once, whatever the answer
        FindNextBlock();
        return;
    }
    m_Pending = kPendingNone;
    if (failed && !(code >= 400 && code <= 499))
    {
        StartRetryWait();
        return;
    }
    m_RetryWait.store(0, std::memory_order_release);
    m_RetryIndex = 0;
    Advance();
}

void DataDispatcher::StartRetryWait()
{
    const dynamic_array<uint32_t>& intervals = m_Config->m_RetryIntervals;
    // The index moves on before the wait is read and stops at the last entry. Starting from index
    // 0, intervals of 10, 30 and 60 give waits of 30, 60 and 60.
    if (!intervals.empty() && m_RetryIndex + 1 < intervals.size())
        ++m_RetryIndex;
    uint32_t wait = intervals.empty() ? DispatchConfig::kDefaultRetryInterval : intervals[m_RetryIndex];
    if (wait == 0)
        wait = 1; // 0 means no wait is set: the request would never go again
    // The start is stored before the wait, so a Tick that sees the new wait also sees its start
    // and not that of an earlier one.
    m_RetryStart.store(m_Clock->MonotonicSeconds(), std::memory_order_release);
    m_RetryWait.store(wait, std::memory_order_release);
}

// Runs after a retry wait and also after the pause between requests in a row, as both use
// m_RetryWait. The body prepared by SendPart is posted again as it stands.
void DataDispatcher::RetryJob(void* data)
{
    DataDispatcher& dispatcher = *static_cast<DataDispatcher*>(data);
    if (dispatcher.GetState() != kStateRunning || dispatcher.m_Current == nullptr || dispatcher.m_Pending == kPendingReport)
        return;
    // The block may have grown too old while waiting; it is then dropped with its folder and
    // counted for the header of the next batch.
    if (dispatcher.IsExpired(dispatcher.m_Current->m_CreationTime))
    {
        ++dispatcher.m_ExpiredDropped;
        dispatcher.FinishBlock();
        dispatcher.FindNextBlock();
        return;
    }
    // An endpoint that was missing or refused may have been configured since.
    if (dispatcher.m_RequestUrl.empty() || !WebRequestRestClient::IsAllowedEndpoint(View(dispatcher.m_RequestUrl)))
        dispatcher.m_RequestUrl = dispatcher.UrlFor(*dispatcher.m_Current, dispatcher.m_RequestFormat);
    dispatcher.PostPrepared();
}

void DataDispatcher::NextBlockJob(void* data)
{
    static_cast<DataDispatcher*>(data)->FindNextBlock();
}

void DataDispatcher::Advance()
{
    DataBlock* block = m_Current;
    if (block == nullptr)
    {
        FindNextBlock();
        return;
    }
    // Skipped events must be counted too: if 50 were taken and 3 of them were invalid, 47 + 3
    // leave the front of the block. Events stay in the block until this point so that a failed
    // request loses none.
    block->RemoveFirst(m_EventsInRequest + m_SkippedInRequest);
    m_EventsInRequest = m_SkippedInRequest = 0;
    const int32_t state = GetState();
    if (state == kStateStopped)
    {
        // Stopped meanwhile: the archive keeps exactly what is left.
        if (block->m_Events.empty())
        {
            if (!block->m_FolderName.empty())
                EventArchive::DeleteBlockFolder(m_ArchiveFolder, block->m_FolderName, *block);
        }
        else
        {
            block->m_NeedsArchive = true;
            EventArchive::WriteBlock(*block, *m_Clock);
        }
        FreeCurrent();
        m_Idle.store(true, std::memory_order_release);
        return;
    }
    if (state != kStateRunning)
        return;
    if (SendPart())
        return;
    FinishBlock();
    FindNextBlock();
}

// Repeats because SendBlock returns false for a block with nothing sendable, which is then already
// finished. Its folder is deleted or noted as a failed deletion, so the next scan does not load it
// again. Only an empty-handed scan makes the dispatcher idle, which OnBlockReady and Kick require.
void DataDispatcher::FindNextBlock()
{
    while (m_Current == nullptr && m_Pending == kPendingNone && GetState() == kStateRunning)
    {
        if (!ScanArchive())
        {
            m_Idle.store(true, std::memory_order_release);
            m_ContinuousRequests = 0;
            return;
        }
        if (SendBlock(m_ArchivedBlock))
            return;
    }
}

// True means that the block stays in m_Current with a request, a retry wait or a pause ahead of
// it. False means that it held nothing to send and has already been freed, so the caller must not
// use it further.
bool DataDispatcher::SendBlock(DataBlock& block)
{
    m_Idle.store(false, std::memory_order_release);
    block.m_InFlight = true;
    block.m_InUse = true;
    m_Current = &block;
    if (SendPart())
        return true;
    FinishBlock();
    return false;
}

// Reads the number at the start of the group tag: "2|x" gives 2, while an empty tag or "x" gives
// the configured format. At most nine digits are read, so the largest result, 999999999, fits in
// 32 bits.
int32_t DataDispatcher::BlockFormat(const DataBlock& block) const
{
    if (block.m_GroupTag.empty())
        return static_cast<int32_t>(m_Config->m_EventFormat);
    int32_t format = 0;
    size_t i = 0;
    for (; i < block.m_GroupTag.size() && i < 9 && block.m_GroupTag[i] >= '0' && block.m_GroupTag[i] <= '9'; ++i)
        format = format * 10 + (block.m_GroupTag[i] - '0');
    return i == 0 ? static_cast<int32_t>(m_Config->m_EventFormat) : format;
}

core::string DataDispatcher::UrlFor(const DataBlock& block, int32_t format) const
{
    if (format == 3)
    {
        const size_t bar = block.m_GroupTag.find('|');
        // With "3|ab" the bar is at 1 and "ab" is returned; without a bar, or with nothing after
        // it, the whole tag is the address.
        if (bar == core::string::npos || bar + 1 >= block.m_GroupTag.size())
            return block.m_GroupTag;
        return block.m_GroupTag.substr(bar + 1);
    }
    return format == 1 ? m_Config->m_EventsUrl : m_Config->m_NewEventsUrl;
}

bool DataDispatcher::IsExpired(uint32_t creationTime) const
{
    const uint32_t expiry = m_Config != nullptr ? m_Config->m_ArchivedBlockExpiry : 0;
    if (expiry == 0 || creationTime == 0)
        return false;
    const uint32_t now = m_Clock->WallSeconds();
    // A creation time ahead of the clock is not expired, and testing it first keeps the unsigned
    // subtraction from wrapping. With an expiry of 100, a block made at 1000 is kept at 1099 and
    // expired at 1100.
    return creationTime <= now && now - creationTime >= expiry;
}

// Prepares one request from the front of m_Current and returns false once no events are left. With
// a maximum of 50, a block of 120 valid events takes requests of 50, 50 and 20; a maximum of 0
// sets no limit. Raw posts take one event each.
bool DataDispatcher::SendPart()
{
    DataBlock& block = *m_Current;
    dynamic_array<EventTextView> views(kMemTempAlloc);
    for (;;)
    {
        size_t count = block.m_Events.size();
        const uint32_t maximum = m_Config->m_MaxEventsPerRequest;
        if (maximum != 0 && count > maximum)
            count = maximum;
        if (count == 0)
            return false;
        const int32_t format = BlockFormat(block);
        m_RequestBody.clear();
        BodyCounts counts;
        if (format == 3)
        {
            count = 1;
            const core::string& text = block.m_Events[0]->m_Text;
            if (IsValidEventText(View(text)))
            {
                m_RequestBody = text;
                counts.written = 1;
            }
            else
                counts.skipped = 1;
        }
        else
        {
            views.resize_uninitialized(count);
            for (size_t i = 0; i < count; ++i)
                views[i] = EventTextView{block.m_Events[i]->m_Text.c_str(), block.m_Events[i]->m_Text.size()};
            counts = format == 1 ? AppendFormat1Body(m_RequestBody, View(block.m_SessionHeader), View(m_Config->m_HeaderKey),
                                       View(m_Config->m_EventsKey), views.data(), count)
                                 : AppendFormat2Body(m_RequestBody, View(block.m_SessionHeader), View(m_Config->m_CommonKey), views.data(), count);
        }
        if (counts.written == 0)
        {
            block.RemoveFirst(count); // every one of them was invalid
            continue;
        }
        m_EventsInRequest = counts.written;
        m_SkippedInRequest = static_cast<uint32_t>(count) - counts.written;
        m_RequestFormat = format;
        m_RequestUrl = UrlFor(block, format);
        SetBatchHeaders(counts.written);
        m_Attempts = 0;
        ++m_ContinuousRequests;
        m_Pending = kPendingPart;
        const uint32_t maximumInRow = m_Config->m_MaxContinuousRequests;
        const uint32_t pause = m_Config->m_ContinuousRequestPause;
        // With a maximum of 10, the eleventh request in a row is prepared but not posted; Tick
        // lets RetryJob post it after the pause. The count restarts at 1 because that request is
        // the first of the new row.
        if (maximumInRow != 0 && m_ContinuousRequests > maximumInRow && pause != 0)
        {
            m_ContinuousRequests = 1;
            m_RetryStart.store(m_Clock->MonotonicSeconds(), std::memory_order_release);
            m_RetryWait.store(pause, std::memory_order_release);
            return true;
        }
        PostPrepared();
        return true;
    }
}

// Runs once per body and not per attempt, so the block id derived from the body is worked out only
// once. The number of expired blocks is handed to this batch and cleared, so later batches do not
// report it again.
void DataDispatcher::SetBatchHeaders(uint32_t eventCount)
{
    m_Client.SetRequestHeader("Accept", "*/*");
    m_Client.SetRequestHeader("Content-Type", "application/json");
    SetNumberHeader(m_Client, "event_count", eventCount);
    m_Client.SetBody(m_RequestBody.c_str(), m_RequestBody.size());
    const core::string id = DataBlockId(View(m_RequestBody));
    m_Client.SetRequestHeader("data_block_id", View(id));
    SetNumberHeader(m_Client, "expired_session_dropped", m_ExpiredDropped);
    m_ExpiredDropped = 0;
}

bool DataDispatcher::PostBody(const core::string& url)
{
    if (url.empty())
        return false; // no endpoint configured: nothing goes anywhere
    if (!WebRequestRestClient::IsAllowedEndpoint(View(url)))
    {
        // Remembers the last refused address so that retries do not log the same error each time.
        if (url != m_RefusedUrl)
        {
            ErrorString(Format("Online services: refusing the endpoint '%s': only https, or http to this device, is used",
                LoggableUrl(View(url)).c_str()));
            m_RefusedUrl = url;
        }
        return false;
    }
    // Counted only after the address checks, so the first real post of a body says 1 however often
    // it was held back before.
    ++m_Attempts;
    SetNumberHeader(m_Client, "data_retry_count", m_Attempts);
    SetNumberHeader(m_Client, "continuous_request", m_ContinuousRequests);
    m_Client.SetUrl(View(url));
    m_Client.SetBody(m_RequestBody.c_str(), m_RequestBody.size());
    // The old request's handler is detached before the downloader is made ready: an end that
    // arrives late can never count for the new request.
    m_Client.Reset();
    m_Downloader.Reset();
    // Raised before the post, so that the end of this request carries the new number and a job
    // queued for an earlier one no longer matches.
    m_Serial.fetch_add(1, std::memory_order_acq_rel);
    return !m_Client.Post();
}

void DataDispatcher::PostPrepared()
{
    // Set again because HandleResult cleared it when the previous attempt failed.
    m_Pending = kPendingPart;
    if (!PostBody(m_RequestUrl))
        HandleResult(true, 0); // as a failed request: tried again after the retry wait
}

void DataDispatcher::FinishBlock()
{
    DataBlock& block = *m_Current;
    // An empty folder name means there is no archive folder to delete.
    if (!block.m_FolderName.empty() && !EventArchive::DeleteBlockFolder(m_ArchiveFolder, block.m_FolderName, block))
    {
        // Both records keep ScanArchive from sending the events twice: the marker lasts on disk
        // for a later run, and the map covers this one. The report has to be built before
        // FreeCurrent, as it reads the block's tag, session header and diagnostics.
        EventArchive::WriteDeletedMarker(m_ArchiveFolder, block.m_FolderName);
        m_DeleteFailures[block.m_FolderName] = 1;
        PostDeleteReport(block);
    }
    FreeCurrent();
}

void DataDispatcher::FreeCurrent()
{
    if (m_Current == nullptr)
        return;
    // The archive block is the dispatcher's own and is only reset; any other block goes back to
    // the producer for reuse.
    if (m_Current == &m_ArchivedBlock)
        m_ArchivedBlock.Reset();
    else
        m_Producer->FreeBlock(*m_Current);
    m_Current = nullptr;
    m_EventsInRequest = m_SkippedInRequest = 0;
}

void DataDispatcher::PostDeleteReport(const DataBlock& block)
{
    int32_t format = BlockFormat(block);
    // A raw post has no batch body that could hold the report, so it goes out in format 1.
    if (format == 3)
        format = 1;
    DataErrorEvent report;
    report.m_Path = m_ArchiveFolder;
    report.m_Folder = block.m_FolderName;
    report.m_Files[0].name.assign(EventArchive::kEventsFile);
    report.m_Files[0].result = block.m_DeleteDiagnostics[0];
    report.m_Files[0].locked = block.m_DeleteDiagnostics[1];
    report.m_Files[1].name.assign(EventArchive::kSessionFile);
    report.m_Files[1].result = block.m_DeleteDiagnostics[2];
    report.m_Files[1].locked = block.m_DeleteDiagnostics[3];
    core::string text(kMemCloudService);
    WriteEvent(report, text, 0, nullptr);
    const EventTextView view{text.c_str(), text.size()};
    m_RequestBody.clear();
    if (format == 1)
        AppendFormat1Body(m_RequestBody, View(block.m_SessionHeader), View(m_Config->m_HeaderKey), View(m_Config->m_EventsKey), &view, 1);
    else
    {
        AppendFormat2Body(m_RequestBody, View(block.m_SessionHeader), View(m_Config->m_CommonKey), &view, 1);
        m_RequestBody.resize(m_RequestBody.size() - 1); // no line feed after the report
    }
    SetBatchHeaders(1);
    m_Attempts = 0;
    m_Pending = kPendingReport;
    // A report that could not be posted must not stay pending, or FindNextBlock would never go on.
    if (!PostBody(format == 1 ? m_Config->m_EventsUrl : m_Config->m_NewEventsUrl))
        m_Pending = kPendingNone;
}

// A null reason deletes without a log line. On failure the folder is noted in the map and marked
// on disk, so that later scans try the deletion again instead of loading it.
void DataDispatcher::DeleteScannedFolder(const core::string& name, const char* why)
{
    const core::string path = EventArchive::JoinPath(View(m_ArchiveFolder), View(name));
    const bool deleted = EventArchive::DeleteInside(View(m_ArchiveFolder), path);
    if (why != nullptr)
        WarningString(Format("Online services: %s the archived entry '%s': %s", deleted ? "deleted" : "could not delete",
            EventArchive::LoggableName(View(name)).c_str(), why));
    if (deleted)
        m_DeleteFailures.erase(name);
    else
    {
        ++m_DeleteFailures[name];
        // The attempt may have taken the marker with it: a later run must not load the folder.
        EventArchive::WriteDeletedMarker(m_ArchiveFolder, name);
    }
}

// Loads the first usable folder into m_ArchivedBlock and returns true; false means that nothing
// can be sent now. The checks run from cheap to costly, and the folder being filled is passed over
// first because the later ones may delete it.
bool DataDispatcher::ScanArchive()
{
    dynamic_array<EventArchive::FolderEntry> entries(kMemCloudService);
    if (!EventArchive::ListFolder(m_ArchiveFolder, entries))
        return false;
    const int32_t filling = m_Producer->GetCurrentIndex();
    for (const EventArchive::FolderEntry& entry : entries)
    {
        const core::string& name = entry.name;
        // Only while the producer still fills that block: a folder whose block closed after
        // its session ended is an ordinary archived block.
        if (!m_FillingFolder.empty() && name == m_FillingFolder && filling != DataBlock::kNoIndex &&
            m_Producer->GetBlock(filling).m_FolderName == name)
            continue;
        if (entry.isSymbolicLink || !entry.isDirectory)
        {
            DeleteScannedFolder(name, "it is not a block folder");
            continue;
        }
        uint64_t id = 0;
        if (!ParseBlockFolderName(View(name), id))
        {
            DeleteScannedFolder(name, "its name is not a block folder name");
            continue;
        }
        const core::string folder = EventArchive::JoinPath(View(m_ArchiveFolder), View(name));
        if (m_DeleteFailures.count(name) != 0 || EventArchive::PathEntryExists(EventArchive::JoinPath(View(folder), EventArchive::kDeletedMarker)))
        {
            DeleteScannedFolder(name, nullptr); // sent already; deleting it failed before
            continue;
        }
        const uint64_t creation = id / kBlockIdTimeFactor;
        // A time above 32 bits is not tested for expiry, since the cast would cut it down to a
        // smaller, seemingly older one.
        if (creation <= UINT32_MAX && IsExpired(static_cast<uint32_t>(creation)))
        {
            ++m_ExpiredDropped;
            DeleteScannedFolder(name, nullptr);
            continue;
        }
        EventArchive::LoadReport report;
        const EventArchive::LoadResult result = EventArchive::LoadBlock(m_ArchiveFolder, name, m_ReadBuffer, m_ReadBufferSize, m_ArchivedBlock, report);
        if (report.invalidEvents != 0 || report.overlongLines != 0)
            WarningString(Format("Online services: the archived block '%s' held %zu records that are not events and %zu overlong lines; they were dropped",
                EventArchive::LoggableName(View(name)).c_str(), report.invalidEvents, report.overlongLines));
        if (result == EventArchive::kLoaded)
            return true;
        // Only malformed folders are deleted. Other load failures leave the folder in place and
        // the loop goes on, so one unreadable block does not stop those after it.
        if (result == EventArchive::kMalformed)
            DeleteScannedFolder(name, report.reason);
        else
            WarningString(Format("Online services: the archived block '%s' is left for a later scan: %s", EventArchive::LoggableName(View(name)).c_str(),
                report.reason));
    }
    return false;
}
} // namespace OndrelEngine::CloudWebService
