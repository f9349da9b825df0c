// The managed classes and methods the web-request system calls: the download handler's four
// methods, the async-operation class and the redirect resolution. Looked up on the main thread
// on first use (a missing entry is logged by the lookup and stays null) and released with the
// other class caches.
#pragma once

#include "Runtime/Core/String.h"
#include "Runtime/Mono/ScriptingTypes.h"

struct OndrelWebRequestScriptingClasses
{
    ScriptingMethodPtr receiveData = nullptr;          // bool DownloadHandler.ReceiveData(byte[], int)
    ScriptingMethodPtr getProgress = nullptr;          // float DownloadHandler.GetProgress()
    ScriptingMethodPtr completeContent = nullptr;      // void DownloadHandler.CompleteContent()
    ScriptingMethodPtr receiveContentLength = nullptr; // bool DownloadHandler.ReceiveContentLength(int)
    ScriptingClassPtr asyncOperation = nullptr;        // OndrelWebRequestAsyncOperation
    ScriptingMethodPtr redirectTo = nullptr;           // static string WebRequestUtils.RedirectTo(string, string)

    /// The record, built on first use (main thread); null without a running managed runtime.
    static OndrelWebRequestScriptingClasses* Get();
};

namespace WebRequestScripting
{
inline constexpr const char* kAssembly = "OndrelEngine.OndrelWebRequestModule.dll";

/// The URL a redirect leads to: the managed resolution of the Location value against the
/// current URL. A managed exception is logged ("OndrelWebRequest redirect failed: ") and gives
/// an empty URL, as does a missing resolution. Attached threads.
core::string RedirectTo(const core::string& url, const core::string& location);
} // namespace WebRequestScripting
