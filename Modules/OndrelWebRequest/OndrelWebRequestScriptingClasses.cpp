/*
 * Caches the managed methods and classes used by web requests in one shared record and resolves
 * redirect URLs through one of them. Get returns the record, or fills it first and registers the
 * fill and release functions with the class caches, so that it can be rebuilt or dropped together
 * with the others. g_ClassesMutex guards the pointer to the record, while the lookups run outside
 * it.
 */
#include "Modules/OndrelWebRequest/OndrelWebRequestScriptingClasses.h"

#include <atomic>
#include <mutex>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingClassLookup.h"
#include "Runtime/Mono/ScriptingExceptions.h"
#include "Runtime/Mono/ScriptingMethodCall.h"
#include "Runtime/Mono/ScriptingStrings.h"
#include "Runtime/Mono/ScriptingThreads.h"

namespace
{
std::mutex g_ClassesMutex;
OndrelWebRequestScriptingClasses* g_Classes = nullptr;
// Set while the cache is registered with the class caches; a release clears it, so that the next
// fill registers it again (a scripting world that goes forgets the caches its scripts filled).
std::atomic<bool> g_CallbacksRegistered{false};

void ReleaseWebRequestScriptingClasses()
{
    g_CallbacksRegistered.store(false);
    std::lock_guard<std::mutex> lock(g_ClassesMutex);
    if (g_Classes != nullptr)
        ONDREL_DELETE(g_Classes, kMemScriptManager);
    g_Classes = nullptr;
}

void FillWebRequestScriptingClasses()
{
    OndrelWebRequestScriptingClasses* record = ONDREL_NEW(OndrelWebRequestScriptingClasses, kMemScriptManager)();
    using WebRequestScripting::kAssembly;
    record->receiveData = Scripting::GetMethodOrLogError(kAssembly, "OndrelEngine.Networking", "DownloadHandler", "ReceiveData");
    record->getProgress = Scripting::GetMethodOrLogError(kAssembly, "OndrelEngine.Networking", "DownloadHandler", "GetProgress");
    record->completeContent = Scripting::GetMethodOrLogError(kAssembly, "OndrelEngine.Networking", "DownloadHandler", "CompleteContent");
    record->receiveContentLength =
        Scripting::GetMethodOrLogError(kAssembly, "OndrelEngine.Networking", "DownloadHandler", "ReceiveContentLength");
    record->asyncOperation = Scripting::GetClassOrLogError(kAssembly, "OndrelEngine.Networking", "OndrelWebRequestAsyncOperation");
    // Reported when a redirect needs it, not here: a request that is never redirected does not miss it.
    record->redirectTo = Scripting::FindMethodInAssembly(kAssembly, "OndrelEngineInternal", "WebRequestUtils", "RedirectTo");
    // The lookups are complete before the lock is taken, so other callers see either the old state
    // or a full new record. A record from an earlier fill is deleted here, so a pointer to it must
    // not be kept across a refill.
    std::lock_guard<std::mutex> lock(g_ClassesMutex);
    if (g_Classes != nullptr)
        ONDREL_DELETE(g_Classes, kMemScriptManager);
    g_Classes = record;
}
} // namespace

OndrelWebRequestScriptingClasses* OndrelWebRequestScriptingClasses::Get()
{
    {
        std::lock_guard<std::mutex> lock(g_ClassesMutex);
        if (g_Classes != nullptr)
            return g_Classes;
    }
    // Without a root domain or a Mono manager nothing is looked up or cached, so a later call
    // tries again.
    if (Scripting::GetRootDomain() == nullptr || GetMonoManagerPtr() == nullptr)
        return nullptr;
    FillWebRequestScriptingClasses();
    // The exchange lets one caller register the pair; a second one that also found no record reads
    // true and skips it.
    if (!g_CallbacksRegistered.exchange(true))
        Scripting::RegisterClassCacheCallbacks(&FillWebRequestScriptingClasses, &ReleaseWebRequestScriptingClasses);
    std::lock_guard<std::mutex> lock(g_ClassesMutex);
    return g_Classes;
}

core::string WebRequestScripting::RedirectTo(const core::string& url, const core::string& location)
{
    OndrelWebRequestScriptingClasses* classes = OndrelWebRequestScriptingClasses::Get();
    if (classes == nullptr || classes->redirectTo == nullptr)
    {
        ErrorString(Format("Unable to find method RedirectTo in [%s]OndrelEngineInternal.WebRequestUtils", kAssembly));
        return core::string(kMemWebRequest);
    }
    ScriptingMethodCall call(classes->redirectTo);
    call.AddString(url.c_str());
    call.AddString(location.c_str());
    // Logging is switched off for the call because the exception is reported below with the
    // redirect prefix.
    call.SetLogException(false);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr result = call.InvokeString(&exception);
    if (exception != nullptr)
    {
        Scripting::LogException(exception, 0, "OndrelWebRequest redirect failed: ");
        return core::string(kMemWebRequest);
    }
    core::string text = Scripting::StringToCoreString(result);
    // Copied by pointer and size so that the result carries the kMemWebRequest label, like the
    // empty strings returned on failure.
    return core::string(text.c_str(), text.size(), kMemWebRequest);
}
