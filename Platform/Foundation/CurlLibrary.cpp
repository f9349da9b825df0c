/*
 * Loads libcurl at run time and fills a table of its functions, once per process. GetCurlLibrary
 * runs OpenCurlLibrary through call_once on the first call, and every call then answers from the
 * static state: the table when loading succeeded, else null with the stored reason. Callers reach
 * libcurl only through the returned table, so a missing library becomes an ordinary error and
 * doesn't stop the program from starting.
 */
#include "Platform/Foundation/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "Platform/Foundation/LibraryFunction.h"
#include "Platform/Foundation/NSLog.h"

namespace
{
// The soname of the library the development package links against (its ABI has been 4 since 2006).
constexpr const char* kCurlSoname = "libcurl.so.4";

// When loaded is false the table may be partly filled, so it is handed out only when loaded is
// true.
struct CurlLibraryState
{
    CurlLibrary functions{};
    bool loaded = false;
    std::string error;
};

void OpenCurlLibrary(CurlLibraryState& state)
{
    // Kept open for the rest of the process: transfers and their callbacks may run until exit.
    void* library = dlopen(kCurlSoname, RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW binds the library's symbols here, so an unresolved one fails the load instead of a
    // later call. RTLD_LOCAL keeps them out of the global scope, hence the lookups by name.
    if (library == nullptr)
    {
        // dlerror may return null, and building a std::string from null is undefined, so the
        // soname stands in.
        const char* reason = dlerror();
        state.error = std::string("The web transport could not be loaded: ") + (reason ? reason : kCurlSoname) + ".";
        return;
    }
    CurlLibrary& f = state.functions;
    std::string& e = state.error;
    // The chain stops at the first lookup that fails, so loaded is true only when each one
    // succeeded.
    state.loaded = LookUpLibraryFunction(library, kCurlSoname, "curl_global_init", f.global_init, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_multi_init", f.multi_init, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_multi_wakeup", f.multi_wakeup, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_multi_perform", f.multi_perform, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_multi_info_read", f.multi_info_read, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_multi_poll", f.multi_poll, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_multi_add_handle", f.multi_add_handle, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_multi_remove_handle", f.multi_remove_handle, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_easy_init", f.easy_init, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_easy_cleanup", f.easy_cleanup, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_easy_setopt", f.easy_setopt, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_easy_getinfo", f.easy_getinfo, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_easy_pause", f.easy_pause, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_easy_strerror", f.easy_strerror, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_slist_append", f.slist_append, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_slist_free_all", f.slist_free_all, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_url", f.url, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_url_set", f.url_set, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_url_get", f.url_get, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_url_cleanup", f.url_cleanup, e)
        && LookUpLibraryFunction(library, kCurlSoname, "curl_free", f.free, e);
    // curl_global_init has to come before other libcurl use, so it runs here, before any caller
    // can get the table.
    if (state.loaded)
        state.loaded = f.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    // A failed curl_global_init gives only a code, so the error text is supplied here; a reason
    // already written is kept.
    if (!state.loaded && e.empty())
        e = std::string(kCurlSoname) + " could not be initialised.";
}
} // namespace

const CurlLibrary* GetCurlLibrary(std::string* error)
{
    static CurlLibraryState state;
    static std::once_flag once;
    // Threads that arrive during the first call wait for it to finish, so the state can be read
    // below without a lock. A failure also uses up the flag: the load isn't tried again in this
    // process.
    std::call_once(once, [] {
        OpenCurlLibrary(state);
        // Said once; each connection that needed the library also fails with this reason.
        if (!state.loaded)
            NSLog("%s", state.error.c_str());
    });
    if (!state.loaded)
    {
        if (error)
            *error = state.error;
        return nullptr;
    }
    // Points into static storage, so the caller has nothing to release.
    return &state.functions;
}
