// Symbol visibility for the platform library. Everything is built with
// -fvisibility=hidden; only what carries OMBRIX_PLATFORM_API is exported.
#pragma once

#define OMBRIX_PLATFORM_API __attribute__((visibility("default")))
