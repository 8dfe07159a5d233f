#pragma once
// Whether the build runs under AddressSanitizer: QDB_ASAN is defined then, and the
// sanitizer's interface is included, for code that tells it which memory it may not
// touch or asks it so. GCC names the sanitizer by a macro, clang by a feature.

#if defined(__SANITIZE_ADDRESS__)
#define QDB_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QDB_ASAN 1
#endif
#endif
#ifdef QDB_ASAN
#include <sanitizer/asan_interface.h>
#endif
