// OndrelWebRequestManager: keeps every live web request (so that shutdown can abort the running
// ones) and the script-backed download handlers, which it pumps once a frame on the main thread.
// One process-wide manager lives in a registered static holder; tests make their own through it.
// The two lists have their own mutexes; any thread may register and unregister requests.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

#include "Runtime/Core/DynamicArray.h"

class DownloadHandlerScript;
class OndrelWebRequest;

class OndrelWebRequestManager
{
public:
    OndrelWebRequestManager();
    OndrelWebRequestManager(const OndrelWebRequestManager&) = delete;
    OndrelWebRequestManager& operator=(const OndrelWebRequestManager&) = delete;
    virtual ~OndrelWebRequestManager();
    /// Hooks called when the system starts or a request registers, and when it stops or a
    /// request unregisters.
    virtual void OnStartOrRegister() {}
    virtual void OnStopOrUnregister() {}

    /// Sets the started flag and installs the per-frame tick (once).
    void Start();
    /// Aborts every live request that is in progress, then clears the started flag.
    void Shutdown();
    bool IsStarted() const { return m_Started.load(std::memory_order_acquire); }
    /// Main thread, once a frame: pumps the script-backed download handlers.
    void Tick();

    /// False (after logging) when the manager has not been started.
    bool Register(OndrelWebRequest* request);
    void Unregister(OndrelWebRequest* request);
    size_t GetLiveRequestCount();
    /// Takes a reference on the handler until its pump reports that it is done.
    void AddScriptHandler(DownloadHandlerScript* handler);
    size_t GetScriptHandlerCount();

private:
    std::mutex m_HandlerMutex;
    dynamic_array<DownloadHandlerScript*> m_ScriptHandlers;
    std::atomic<bool> m_Started{false};
    std::mutex m_RequestMutex;
    dynamic_array<OndrelWebRequest*> m_Requests;
};

/// The process-wide manager, or null outside its lifetime.
OndrelWebRequestManager* GetOndrelWebRequestManager();
/// Creates the process-wide manager when it does not exist (start-up; tests).
OndrelWebRequestManager& GetOrCreateOndrelWebRequestManager();
/// Destroys the process-wide manager (shutdown; tests). Requests still alive stay unregistered.
void DestroyOndrelWebRequestManager();
