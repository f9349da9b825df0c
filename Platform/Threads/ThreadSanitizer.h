// Whether the thread sanitizer instruments this build: ONDREL_THREAD_SANITIZER is defined then
// (GCC and Clang announce it differently). Include-only; any thread.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define ONDREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ONDREL_THREAD_SANITIZER 1
#endif
#endif
