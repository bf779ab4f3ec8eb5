// A small recursive in-process lock and its scope guard, used by the host's
// own threads (the hang detector's heartbeat flag).
//
// A Mutex is used in place and never copied. The owning thread may lock it
// again; every lock needs its unlock. A Mutex that holds no lock (after
// destruction) answers 1 from lock and unlock and blocks nothing. A lock that
// cannot be allocated ends construction with std::bad_alloc rather than
// leaving a mutex that never locks.
#pragma once

#include <cstdint>
#include <mutex>

#include "orvaneutils/lock.h"
#include "platform_export.h"
#include "ombrix-host/hostexport.h"

class OMBRIX_HOST_API OMBRIX_CAPABILITY("mutex") Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    // 0 when locked / unlocked, 1 when the mutex holds no lock.
    int32_t lock() OMBRIX_ACQUIRE();
    int32_t unlock() OMBRIX_RELEASE();

private:
    std::recursive_mutex* m_section;
};

class OMBRIX_HOST_API OMBRIX_SCOPED_CAPABILITY ScopedLock {
public:
    explicit ScopedLock(Mutex* mutex) OMBRIX_ACQUIRE(mutex);
    ~ScopedLock() OMBRIX_RELEASE();
    ScopedLock(const ScopedLock&) = delete;
    ScopedLock& operator=(const ScopedLock&) = delete;

private:
    Mutex* m_mutex;
};
