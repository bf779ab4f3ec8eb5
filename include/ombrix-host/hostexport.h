// Symbols of the host library that other modules (the host application, the
// tests) link against. Everything else stays hidden (-fvisibility=hidden).
#pragma once

#define OMBRIX_HOST_API __attribute__((visibility("default")))
