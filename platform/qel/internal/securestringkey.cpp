#include "qel/internal/securestringkey.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include "orvaneutils/lock.h"

#include "qel/qellogger.h"

namespace {

QELLoggerHandle logger()
{
    static QELLoggerHandle handle = QELLogger_getLogger("qel-SecureString");
    return handle;
}

// Plain statics with trivial destructors: the key must outlive every static
// destructor that may still read a secure string.
orvaneutils::Lock g_mutex;
unsigned char* g_page OMBRIX_GUARDED_BY(g_mutex) = nullptr;
size_t g_pageSize OMBRIX_GUARDED_BY(g_mutex) = 0;
bool g_unloaded OMBRIX_GUARDED_BY(g_mutex) = false;
std::atomic<const unsigned char*> g_key{nullptr};

unsigned char* mapKeyPage() OMBRIX_REQUIRES(g_mutex)
{
    long pageSize = ::sysconf(_SC_PAGESIZE);
    size_t size = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
    void* page = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (page == MAP_FAILED) return nullptr;
    // Both are best effort: without them the key may reach swap or a core
    // dump, which is no reason to refuse to work.
    if (::mlock(page, size) != 0)
        QELLog(logger(), 3, __FILE__, __LINE__, __func__,
               "The secure-string key cannot be locked in memory; it may be written to swap");
#ifdef MADV_DONTDUMP
    ::madvise(page, size, MADV_DONTDUMP);
#endif
    g_pageSize = size;
    return static_cast<unsigned char*>(page);
}

// Runs after the C++ static destructors of this library, at exit and at
// unload. The page stays mapped: a thread that still runs at exit may hold the
// pointer, and reading zeros is better than a fault.
__attribute__((destructor)) void wipeSecureStringKey()
{
    orvaneutils::LockGuard lock(g_mutex);
    g_unloaded = true;
    g_key.store(nullptr, std::memory_order_release);
    if (g_page) {
        OPENSSL_cleanse(g_page, g_pageSize);
        ::munlock(g_page, g_pageSize);
    }
}

}  // namespace

const unsigned char* qel::internal::secureStringKey() noexcept
{
    if (const unsigned char* key = g_key.load(std::memory_order_acquire)) return key;
    orvaneutils::LockGuard lock(g_mutex);
    if (g_unloaded) return nullptr;
    if (const unsigned char* key = g_key.load(std::memory_order_relaxed)) return key;
    if (!g_page) g_page = mapKeyPage();
    if (!g_page) {
        QELLog(logger(), 2, __FILE__, __LINE__, __func__, "The secure-string key cannot be made: no memory for it");
        return nullptr;
    }
    if (RAND_bytes(g_page, static_cast<int>(kSecureStringKeySize)) != 1) {
        OPENSSL_cleanse(g_page, kSecureStringKeySize);
        QELLog(logger(), 2, __FILE__, __LINE__, __func__, "The secure-string key cannot be made: RAND_bytes failed");
        return nullptr;
    }
    g_key.store(g_page, std::memory_order_release);
    return g_page;
}
