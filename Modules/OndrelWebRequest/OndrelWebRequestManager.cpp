/*
 * Keeps the process-wide web request manager in a registered static and drives it through one
 * player-loop slot. Start sets the flag that Register checks and installs the tick, which pumps
 * the script handlers and drops the finished ones. Shutdown aborts running requests and clears the
 * flag, so Register refuses new ones until the next Start. Requests are listed as plain pointers
 * without a reference, while script handlers are retained, so a request has to unregister before
 * it goes away.
 */
#include "Modules/OndrelWebRequest/OndrelWebRequestManager.h"

#include "Modules/OndrelWebRequest/DownloadHandlerScript.h"
#include "Modules/OndrelWebRequest/OndrelWebRequest.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Player/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/RegisteredStatic.h"

namespace
{
RegisteredStatic<OndrelWebRequestManager> g_Manager(kMemWebRequest);

struct ManagerHolderSetUp
{
    ManagerHolderSetUp() { g_Manager.Init("OndrelWebRequestManager", "WebRequest", kRegisteredStaticCreateAtInitialize, 0); }
} g_ManagerHolderSetUp;

void WebRequestManagerTick()
{
    if (OndrelWebRequestManager* manager = GetOndrelWebRequestManager())
        manager->Tick();
}
} // namespace

OndrelWebRequestManager* GetOndrelWebRequestManager()
{
    return g_Manager.Get();
}

OndrelWebRequestManager& GetOrCreateOndrelWebRequestManager()
{
    return g_Manager.GetOrCreate();
}

void DestroyOndrelWebRequestManager()
{
    RegisteredStatic<OndrelWebRequestManager>::Destroy(&g_Manager);
}

OndrelWebRequestManager::OndrelWebRequestManager() : m_ScriptHandlers(kMemWebRequest), m_Requests(kMemWebRequest)
{
}

OndrelWebRequestManager::~OndrelWebRequestManager()
{
    // The slot is emptied only if it holds this tick and this is the process-wide manager; another
    // instance going away must not stop the global one.
    if (GetPlayerLoopCallbacks().phases[kPlayerLoopWebRequestSlot] == &WebRequestManagerTick && this == g_Manager.Get())
        GetPlayerLoopCallbacks().phases[kPlayerLoopWebRequestSlot] = nullptr;
    std::lock_guard<std::mutex> lock(m_HandlerMutex);
    for (DownloadHandlerScript* handler : m_ScriptHandlers)
        handler->Release();
    m_ScriptHandlers.clear();
}

void OndrelWebRequestManager::Start()
{
    if (m_Started.load(std::memory_order_acquire))
        return;
    OnStartOrRegister();
    m_Started.store(true, std::memory_order_release);
    GetPlayerLoopCallbacks().phases[kPlayerLoopWebRequestSlot] = &WebRequestManagerTick;
}

void OndrelWebRequestManager::Shutdown()
{
    if (!m_Started.load(std::memory_order_acquire))
        return;
    {
        std::lock_guard<std::mutex> lock(m_RequestMutex);
        for (OndrelWebRequest* request : m_Requests)
            if (request->GetState() == OndrelWebRequest::kStateInProgress)
                request->Abort();
    }
    OnStopOrUnregister();
    m_Started.store(false, std::memory_order_release);
}

void OndrelWebRequestManager::Tick()
{
    std::lock_guard<std::mutex> lock(m_HandlerMutex);
    for (size_t i = 0; i < m_ScriptHandlers.size();)
    {
        DownloadHandlerScript* handler = m_ScriptHandlers[i];
        if (!handler->Pump())
        {
            ++i;
            continue;
        }
        // The last handler fills the gap and i stays put, so the moved one is pumped next: with
        // [A, B, C] and A done, the list becomes [C, B] and C follows.
        m_ScriptHandlers[i] = m_ScriptHandlers.back();
        m_ScriptHandlers.pop_back();
        handler->Release();
    }
}

bool OndrelWebRequestManager::Register(OndrelWebRequest* request)
{
    if (!m_Started.load(std::memory_order_acquire))
    {
        ErrorString("Cannot create web request without initializing the system");
        return false;
    }
    // The hook runs before m_RequestMutex is taken, so an override can call GetLiveRequestCount
    // without blocking on itself.
    OnStartOrRegister();
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    m_Requests.push_back(request);
    return true;
}

void OndrelWebRequestManager::Unregister(OndrelWebRequest* request)
{
    OnStopOrUnregister();
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    // Order is not kept, and a request that is not listed leaves the list unchanged.
    for (size_t i = 0; i < m_Requests.size(); ++i)
    {
        if (m_Requests[i] != request)
            continue;
        m_Requests[i] = m_Requests.back();
        m_Requests.pop_back();
        return;
    }
}

size_t OndrelWebRequestManager::GetLiveRequestCount()
{
    std::lock_guard<std::mutex> lock(m_RequestMutex);
    return m_Requests.size();
}

void OndrelWebRequestManager::AddScriptHandler(DownloadHandlerScript* handler)
{
    // The reference is taken before Tick can see the handler, because Tick may release it as soon
    // as the lock is free.
    handler->Retain();
    std::lock_guard<std::mutex> lock(m_HandlerMutex);
    m_ScriptHandlers.push_back(handler);
}

size_t OndrelWebRequestManager::GetScriptHandlerCount()
{
    std::lock_guard<std::mutex> lock(m_HandlerMutex);
    return m_ScriptHandlers.size();
}
