// Which sanitizer a build runs under, the same for each compiler: GCC defines __SANITIZE_ADDRESS__,
// clang answers __has_feature(address_sanitizer) instead.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ONDREL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ONDREL_ADDRESS_SANITIZER 1
#endif
#endif
