/*
 * Opens five shared libraries at run time and fills one process-wide table of function pointers
 * from them. GetFFmpegLibrary runs the loading once, and OpenFFmpegLibrary leaves either a
 * complete table or the first reason for failure in a shared state. Later calls just read that
 * state, so a failure is kept and not retried.
 */
#include "Platform/AVFoundation/FFmpegLibrary.h"

#include <dlfcn.h>

#include <mutex>

#include "Platform/Foundation/LibraryFunction.h"
#include "Platform/Foundation/NSLog.h"

namespace
{
// The sonames the development packages link against (the major versions of one FFmpeg release).
struct FFmpegSonames
{
    const char* avformat = "libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR);
    const char* avcodec = "libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR);
    const char* avutil = "libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR);
    const char* swscale = "libswscale.so." AV_STRINGIFY(LIBSWSCALE_VERSION_MAJOR);
    const char* swresample = "libswresample.so." AV_STRINGIFY(LIBSWRESAMPLE_VERSION_MAJOR);
};

struct FFmpegLibraryState
{
    FFmpegLibrary functions{};
    bool loaded = false;
    std::string error;
};

struct FFmpegHandles
{
    void* avformat = nullptr;
    void* avcodec = nullptr;
    void* avutil = nullptr;
    void* swscale = nullptr;
    void* swresample = nullptr;
};

void OpenFFmpegLibrary(FFmpegLibraryState& state)
{
    const FFmpegSonames sonames;
    FFmpegHandles handles;
    // Kept open for the rest of the process: decoders may run on worker threads until exit.
    const auto open = [&](const char* soname, void*& handle) {
        handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
        // dlerror() has to be read straight after the failed dlopen, since a later dl call can
        // replace its text.
        if (handle == nullptr && state.error.empty())
        {
            const char* reason = dlerror();
            state.error = std::string("The movie decoders could not be loaded: ") + (reason ? reason : soname) + ".";
        }
        return handle != nullptr;
    };
    // Dependencies are opened before the libraries that need them (avutil first, avformat last),
    // and || stops at the first one that fails.
    if (!open(sonames.avutil, handles.avutil) || !open(sonames.swresample, handles.swresample) || !open(sonames.swscale, handles.swscale)
        || !open(sonames.avcodec, handles.avcodec) || !open(sonames.avformat, handles.avformat))
        return;
    FFmpegLibrary& f = state.functions;
    std::string& e = state.error;
    bool ok = true;
// Once ok is false, && skips the remaining lookups, so their pointers stay null and e keeps the
// first failure.
#define ONDREL_FFMPEG_LOOK_UP(library, name) ok = ok && LookUpLibraryFunction(handles.library, sonames.library, #name, f.name, e);
    ONDREL_FFMPEG_FUNCTIONS(ONDREL_FFMPEG_LOOK_UP)
#undef ONDREL_FFMPEG_LOOK_UP
    state.loaded = ok;
    if (ok)
        f.av_log_set_level(AV_LOG_QUIET); // failures reach the engine through the reader's own reasons
}
} // namespace

const FFmpegLibrary* GetFFmpegLibrary(std::string* error)
{
    static FFmpegLibraryState state;
    static std::once_flag once;
    // Concurrent first callers wait here until loading ends, so the reads of state below need no
    // lock.
    std::call_once(once, [] {
        OpenFFmpegLibrary(state);
        if (!state.loaded)
            NSLog("%s", state.error.c_str());
    });
    if (!state.loaded)
    {
        if (error)
            *error = state.error;
        return nullptr;
    }
    return &state.functions;
}
