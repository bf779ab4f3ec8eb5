// Locks that clang's thread-safety analysis can check.
//
// libstdc++'s std::mutex and std::lock_guard carry no annotations, so every
// lock of the library is one of these: a field that a lock guards says so with
// OMBRIX_GUARDED_BY(m_lock), a function that must be entered with the lock held
// says OMBRIX_REQUIRES(m_lock), and a build with clang and -Wthread-safety
// reports every read or write of a guarded field made without its lock. With
// any other compiler the annotations expand to nothing.
//
// Lock is a plain, non-recursive mutex; LockGuard holds it for a scope;
// UniqueLock holds it for a scope, may release it early, and is what a
// ConditionVariable waits with (the wait releases the lock and holds it again
// whenever it returns). None of them is copyable.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

#if defined(__clang__)
#define OMBRIX_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define OMBRIX_THREAD_ANNOTATION(x)
#endif

#define OMBRIX_CAPABILITY(name) OMBRIX_THREAD_ANNOTATION(capability(name))
#define OMBRIX_SCOPED_CAPABILITY OMBRIX_THREAD_ANNOTATION(scoped_lockable)
#define OMBRIX_GUARDED_BY(x) OMBRIX_THREAD_ANNOTATION(guarded_by(x))
#define OMBRIX_PT_GUARDED_BY(x) OMBRIX_THREAD_ANNOTATION(pt_guarded_by(x))
#define OMBRIX_REQUIRES(...) OMBRIX_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define OMBRIX_EXCLUDES(...) OMBRIX_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define OMBRIX_ACQUIRE(...) OMBRIX_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define OMBRIX_RELEASE(...) OMBRIX_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define OMBRIX_TRY_ACQUIRE(...) OMBRIX_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define OMBRIX_RETURN_CAPABILITY(x) OMBRIX_THREAD_ANNOTATION(lock_returned(x))
#define OMBRIX_NO_THREAD_SAFETY_ANALYSIS OMBRIX_THREAD_ANNOTATION(no_thread_safety_analysis)

namespace orvaneutils {

class OMBRIX_CAPABILITY("mutex") Lock {
public:
    Lock() = default;
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

    void lock() OMBRIX_ACQUIRE() { m_mutex.lock(); }
    void unlock() OMBRIX_RELEASE() { m_mutex.unlock(); }
    bool try_lock() OMBRIX_TRY_ACQUIRE(true) { return m_mutex.try_lock(); }

private:
    friend class ConditionVariable;
    std::mutex m_mutex;
};

class OMBRIX_SCOPED_CAPABILITY LockGuard {
public:
    explicit LockGuard(Lock& lock) OMBRIX_ACQUIRE(lock) : m_lock(lock) { m_lock.lock(); }
    ~LockGuard() OMBRIX_RELEASE() { m_lock.unlock(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& m_lock;
};

// A scope's hold on a Lock that may be released early and taken again, and
// that a std::condition_variable_any may release while it waits (the lock is
// held again whenever wait returns).
class OMBRIX_SCOPED_CAPABILITY UniqueLock {
public:
    explicit UniqueLock(Lock& lock) OMBRIX_ACQUIRE(lock) : m_lock(lock), m_owns(true) { m_lock.lock(); }
    ~UniqueLock() OMBRIX_RELEASE()
    {
        if (m_owns) m_lock.unlock();
    }
    UniqueLock(const UniqueLock&) = delete;
    UniqueLock& operator=(const UniqueLock&) = delete;

    void lock() OMBRIX_ACQUIRE()
    {
        m_lock.lock();
        m_owns = true;
    }
    void unlock() OMBRIX_RELEASE()
    {
        m_owns = false;
        m_lock.unlock();
    }

private:
    friend class ConditionVariable;
    Lock& m_lock;
    bool m_owns;
};

// std::condition_variable over a Lock. Every wait is entered and left with the
// UniqueLock holding its lock.
class ConditionVariable {
public:
    ConditionVariable() = default;
    ConditionVariable(const ConditionVariable&) = delete;
    ConditionVariable& operator=(const ConditionVariable&) = delete;

    void notify_one() noexcept { m_cv.notify_one(); }
    void notify_all() noexcept { m_cv.notify_all(); }

    void wait(UniqueLock& held)
    {
        Adopted adopted(held);
        m_cv.wait(adopted.lock);
    }
    template <class Predicate>
    void wait(UniqueLock& held, Predicate stop)
    {
        Adopted adopted(held);
        m_cv.wait(adopted.lock, std::move(stop));
    }
    template <class Clock, class Duration>
    std::cv_status wait_until(UniqueLock& held, const std::chrono::time_point<Clock, Duration>& deadline)
    {
        Adopted adopted(held);
        return m_cv.wait_until(adopted.lock, deadline);
    }
    template <class Clock, class Duration, class Predicate>
    bool wait_until(UniqueLock& held, const std::chrono::time_point<Clock, Duration>& deadline, Predicate stop)
    {
        Adopted adopted(held);
        return m_cv.wait_until(adopted.lock, deadline, std::move(stop));
    }
    template <class Rep, class Period, class Predicate>
    bool wait_for(UniqueLock& held, const std::chrono::duration<Rep, Period>& timeout, Predicate stop)
    {
        Adopted adopted(held);
        return m_cv.wait_for(adopted.lock, timeout, std::move(stop));
    }

private:
    // The standard condition variable's view of a lock the UniqueLock holds;
    // ownership goes back to the UniqueLock when the wait returns.
    struct Adopted {
        explicit Adopted(UniqueLock& held) : lock(held.m_lock.m_mutex, std::adopt_lock) {}
        ~Adopted() { lock.release(); }
        std::unique_lock<std::mutex> lock;
    };
    std::condition_variable m_cv;
};

}  // namespace orvaneutils
