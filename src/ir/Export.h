// What a front end links against. The library is built with hidden
// visibility: only classes and functions marked VORNICR_API are exported
// from the shared library, and everything else stays internal to it.
#pragma once

#if defined(__GNUC__) || defined(__clang__)
#define VORNICR_API __attribute__((visibility("default")))
#else
#define VORNICR_API
#endif
