/*
 * Passes a response body from the connection thread to a managed object on the main thread through
 * a bounded linked queue of chunks. The producer copies each received block into a chunk of its
 * own and waits on a semaphore while the queue is full; the pump copies chunks into managed byte
 * arrays and calls the script with them. The queue mutex guards the links and the chunk count,
 * while atomics carry the pending byte count, the announced length and the stop flags. Once
 * stopped, the handler takes no more bytes, and chunks still queued stay until destruction.
 */
#include "Modules/OndrelWebRequest/DownloadHandlerScript.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"
#include "Modules/OndrelWebRequest/OndrelWebRequestScriptingClasses.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Mono/ScriptingWrappers.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"

DownloadHandlerScript* DownloadHandlerScript::Create(ScriptingObjectPtr managed, ScriptingArrayPtr preallocated)
{
    DownloadHandlerScript* handler = new (LabelledNewTag(), kMemWebRequest, 16, __FILE__, __LINE__) DownloadHandlerScript();
    handler->SetScriptObject(managed);
    if (preallocated != nullptr)
    {
        // The strong handle keeps the managed array alive between pumps; the destructor releases
        // it.
        handler->m_Preallocated.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(preallocated));
        handler->m_PreallocatedLength = Scripting::GetArraySizeOrZero(preallocated);
    }
    return handler;
}

// Stopping leaves the queue as it is, so chunks the pump never handed over are freed here.
DownloadHandlerScript::~DownloadHandlerScript()
{
    m_Preallocated.Release();
    while (m_Head != nullptr)
    {
        Chunk* next = m_Head->next;
        ONDREL_FREE(kMemWebRequest, m_Head);
        m_Head = next;
    }
}

void DownloadHandlerScript::Stop()
{
    // The flag is set before the signal: a producer woken first could still find the handler
    // running and wait again.
    m_Finished.store(true, std::memory_order_release);
    m_Semaphore.Signal(); // a producer waiting for room goes on (and finds the handler stopped)
}

size_t DownloadHandlerScript::ReceiveData(const void* data, size_t length)
{
    if (length == 0 || IsStopped())
        return 0;
    // Header and bytes share one block: with 8-byte pointers and sizes, 100 received bytes take 24
    // + 100 = 124.
    Chunk* chunk = static_cast<Chunk*>(ONDREL_MALLOC_NULL(kMemWebRequest, offsetof(Chunk, bytes) + length));
    if (chunk == nullptr)
        return 0;
    chunk->next = nullptr;
    chunk->size = length;
    chunk->read = 0;
    std::memcpy(chunk->bytes, data, length);
    for (;;)
    {
        {
            // The stop flags and the room are tested again after every wake-up, so a surplus
            // signal costs just another pass. The lock ends before the wait below, because the
            // pump needs it to make room.
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            if (IsStopped())
                break;
            if (m_ChunkCount < kQueueCapacity)
            {
                if (m_Tail != nullptr)
                    m_Tail->next = chunk;
                else
                    m_Head = chunk;
                m_Tail = chunk;
                ++m_ChunkCount;
                // Counted under the same lock that links the chunk, so the pump cannot subtract
                // bytes that were not added yet.
                m_Pending.fetch_add(length, std::memory_order_acq_rel);
                AddReceivedBytes(length);
                return length;
            }
        }
        m_Semaphore.WaitForSignal();
    }
    // Reached when stopped before the chunk was linked, so the producer still owns it.
    ONDREL_FREE(kMemWebRequest, chunk);
    return 0;
}

void DownloadHandlerScript::ReceiveContentLength(uint64_t length)
{
    // The transport repeats the announced length with every block; the script hears it once.
    if (m_AnnouncedLength.exchange(length, std::memory_order_acq_rel) != length)
        m_PendingContentLength.store(length, std::memory_order_release);
}

int32_t DownloadHandlerScript::OnStart()
{
    const int32_t code = DownloadHandler::OnStart();
    if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
        manager->AddScriptHandler(this);
    return code;
}

void DownloadHandlerScript::OnAbort()
{
    Stop();
}

void DownloadHandlerScript::CompleteContent()
{
    // Runs on the main thread after the request's finish step saw the queue drained.
    SetDone();
    OndrelWebRequestScriptingClasses* classes = OndrelWebRequestScriptingClasses::Get();
    ScriptingObjectPtr managed = GetScriptObject();
    if (classes != nullptr && classes->completeContent != nullptr && managed != nullptr)
    {
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(managed, classes->completeContent);
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
    }
    // Set after the managed call, whether or not it threw; the next pump then returns true and the
    // handler leaves the list.
    m_Finished.store(true, std::memory_order_release);
}

float DownloadHandlerScript::GetProgress()
{
    OndrelWebRequestScriptingClasses* classes = OndrelWebRequestScriptingClasses::Get();
    ScriptingObjectPtr managed = GetScriptObject();
    if (classes == nullptr || classes->getProgress == nullptr || managed == nullptr)
        return IsDone() ? 1.0f : 0.0f;
    ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(managed, classes->getProgress);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr boxed = call.Invoke(&exception);
    if (exception != nullptr || boxed == nullptr)
        return 0.0f;
    return *static_cast<const float*>(Scripting::UnboxValue(boxed));
}

bool DownloadHandlerScript::Pump()
{
    // 1. A stopped handler, or one whose managed object is gone, is done.
    if (IsStopped())
        return true;
    ScriptingObjectPtr managed = GetScriptObject();
    OndrelWebRequestScriptingClasses* classes = OndrelWebRequestScriptingClasses::Get();
    if (managed == nullptr || classes == nullptr)
    {
        // Marks the handler stopped and wakes a waiting producer, which frees its chunk and
        // reports 0 bytes taken.
        m_Destroyed.store(true, std::memory_order_release);
        m_Semaphore.Signal();
        return true;
    }
    // 2. The announced length first.
    const uint64_t contentLength = m_PendingContentLength.exchange(0, std::memory_order_acq_rel);
    if (contentLength != 0 && classes->receiveContentLength != nullptr)
    {
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(managed, classes->receiveContentLength);
        // The managed parameter is a 32-bit int, so an announced 3,000,000,000 arrives as
        // 2,147,483,647.
        call.AddInt(static_cast<int32_t>(std::min<uint64_t>(contentLength, INT_MAX)));
        ScriptingExceptionPtr exception = nullptr;
        call.Invoke(&exception);
        if (exception != nullptr)
        {
            Stop();
            return true;
        }
    }
    // 3. Nothing queued: not done yet.
    if (!IsBusy())
        return false;
    // 4. Every queued byte, one contiguous piece at a time.
    ScriptingArrayPtr preallocated = reinterpret_cast<ScriptingArrayPtr>(m_Preallocated.Resolve());
    while (m_Pending.load(std::memory_order_acquire) > 0)
    {
        Chunk* chunk;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            chunk = m_Head;
        }
        if (chunk == nullptr)
            break;
        // With a preallocated array of 4096 bytes, a chunk of 10000 goes out as 4096, 4096 and
        // 1808; without one it goes out whole.
        size_t count = chunk->size - chunk->read;
        if (preallocated != nullptr && m_PreallocatedLength > 0)
            count = std::min(count, m_PreallocatedLength);
        count = std::min<size_t>(count, INT_MAX);
        ScriptingArrayPtr array = preallocated != nullptr && m_PreallocatedLength > 0
                                      ? preallocated
                                      : Scripting::NewArray(GetCommonScriptingClasses().byteType, 1, count);
        if (array == nullptr)
        {
            OnAbort();
            return true;
        }
        // Copied without the lock: a queued chunk's bytes no longer change, and the pump alone
        // unlinks and frees chunks. A preallocated array is overwritten for each piece, so the
        // script must copy what it wants to keep.
        std::memcpy(Scripting::GetArrayElementAddress(array, 0, 1), chunk->bytes + chunk->read, count);
        bool wasFull;
        {
            std::lock_guard<std::mutex> lock(m_QueueMutex);
            wasFull = m_ChunkCount >= kQueueCapacity;
            chunk->read += count;
            if (chunk->read == chunk->size)
            {
                // The tail must be cleared with the last chunk, or the next one received would be
                // linked to freed memory.
                m_Head = chunk->next;
                if (m_Head == nullptr)
                    m_Tail = nullptr;
                --m_ChunkCount;
                ONDREL_FREE(kMemWebRequest, chunk);
            }
            m_Pending.fetch_sub(count, std::memory_order_acq_rel);
        }
        if (wasFull)
            m_Semaphore.Signal();
        // The piece has already left the queue, so it is not offered again if the script returns
        // false or throws; either one stops the handler. A preallocated array may be longer than
        // the piece, hence the separate count.
        ScriptingMethodCall call = ScriptingMethodCall::ScriptingMethodCallOnObject(managed, classes->receiveData);
        call.AddArray(array);
        call.AddInt(static_cast<int32_t>(count));
        ScriptingExceptionPtr exception = nullptr;
        const bool taken = classes->receiveData != nullptr && call.InvokeBool(&exception);
        if (!taken || exception != nullptr)
        {
            OnAbort();
            return true;
        }
    }
    // 5. Room again for a waiting producer.
    m_Semaphore.Signal();
    return false;
}
