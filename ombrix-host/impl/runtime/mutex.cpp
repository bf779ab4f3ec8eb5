/*
 * Wraps a heap-allocated std::recursive_mutex behind status codes and lets ScopedLock hold it for
 * a scope; given a null Mutex, the guard does nothing.
 */
#include "impl/runtime/mutex.h"

Mutex::Mutex() : m_section(new std::recursive_mutex) {}

Mutex::~Mutex()
{
    delete m_section;
    m_section = nullptr;
}

int32_t Mutex::lock()
{
    if (!m_section) return 1;
    m_section->lock();
    return 0;
}

int32_t Mutex::unlock()
{
    if (!m_section) return 1;
    m_section->unlock();
    return 0;
}

ScopedLock::ScopedLock(Mutex* mutex) : m_mutex(mutex)
{
    if (m_mutex) m_mutex->lock();
}

ScopedLock::~ScopedLock()
{
    if (m_mutex) m_mutex->unlock();
    m_mutex = nullptr;
}
