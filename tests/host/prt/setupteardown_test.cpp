// The problem-report set-up against the host object's life: host objects
// started through the production export and destroyed at once, one after the
// other in this process. Once unInitializeOmbrix has returned, nothing of that
// host object's set-up may happen any more: no crash handler stays or comes
// back, and nothing writes into its private folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "ombrix-host/ombrix.h"
#include "orvaneutils/stringutils.h"
#include "prttestsupport.h"
#include "testsupport.h"

namespace {

int repetitions()
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return 20;
#else
    return 200;
#endif
#else
    return 200;
#endif
}

void markerSignalHandler(int) {}
void markerNewHandler() { std::abort(); }

bool markersInPlace(std::string& what)
{
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) {
        struct sigaction now{};
        ::sigaction(sig, nullptr, &now);
        if (reinterpret_cast<void*>(now.sa_handler) != reinterpret_cast<void*>(&markerSignalHandler)) {
            what = "the handler of signal " + std::to_string(sig);
            return false;
        }
    }
    if (std::get_new_handler() != &markerNewHandler) {
        what = "the new handler";
        return false;
    }
    return true;
}

// Watches one private folder per host object; a change in the folder of a
// host object that is gone is a fault.
class FolderWatch {
public:
    FolderWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FolderWatch()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool ok() const { return m_fd >= 0; }
    void watch(const std::string& folder, int host)
    {
        int wd = ::inotify_add_watch(m_fd, folder.c_str(),
                                     IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MODIFY | IN_ATTRIB);
        m_hosts[wd] = host;
    }
    // Reads what happened since the last call; returns the changes made in the
    // folders of hosts below `liveHost` (those already destroyed).
    std::vector<std::string> lateChanges(int liveHost)
    {
        std::vector<std::string> late;
        alignas(inotify_event) char buffer[16384];
        while (true) {
            ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n <= 0) break;
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                auto it = m_hosts.find(event->wd);
                if (it != m_hosts.end() && it->second < liveHost)
                    late.push_back("host " + std::to_string(it->second) + ": " +
                                   (event->len ? event->name : "(the folder)"));
                p += sizeof(inotify_event) + event->len;
            }
        }
        return late;
    }

private:
    int m_fd;
    std::map<int, int> m_hosts;
};

// A test's scratch folder with an empty configuration and rules file; no
// bootstrap file of the build tree switches on test mode.
struct StartFiles {
    StartFiles()
    {
        ::setenv("OMBRIX_BOOTSTRAP_FILE", ombrix_test::writeFile(scratch + "bootstrap.properties", "").c_str(), 1);
    }
    const std::string scratch = ombrix_test::scratchDir();
    const std::wstring config = orvaneutils::toWideString(
        ombrix_test::writeFile(scratch + "plugins.xml", "<ombrix-configuration/>"));
    const std::wstring rules = orvaneutils::toWideString(ombrix_test::writeFile(scratch + "uirules.xml", "<ui-rules/>"));
};

TEST(ProblemReportSetUp, NothingOfItHappensAfterTheHostObjectIsDestroyed)
{
    const StartFiles files;
    const std::string& scratch = files.scratch;

    struct sigaction marker{};
    marker.sa_handler = markerSignalHandler;
    struct sigaction before[5];
    const int signals[5] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    for (int i = 0; i < 5; ++i) ::sigaction(signals[i], &marker, &before[i]);
    std::new_handler newBefore = std::set_new_handler(&markerNewHandler);

    FolderWatch watch;
    ASSERT_TRUE(watch.ok()) << std::strerror(errno);
    ombrix_test::UiLoopScope loop;
    const int hosts = repetitions();
    std::vector<std::string> faults;
    for (int host = 0; host < hosts && faults.size() < 10; ++host) {
        std::string what;
        if (!markersInPlace(what)) faults.push_back("before host " + std::to_string(host) + ": " + what + " changed");
        for (const auto& late : watch.lateChanges(host)) faults.push_back("before host " + std::to_string(host) + ": " + late);

        std::string folder = scratch + "private" + std::to_string(host);
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        ::setenv("ORVANE_TEMP_DIR", folder.c_str(), 1);
        watch.watch(folder, host);

        Ombrix* started = initializeAndStartOmbrix(files.config, files.rules, 0);
        unInitializeOmbrix(started);
        // What the host object did in its life is no fault; its folder is
        // watched from here on.
        for (const auto& late : watch.lateChanges(host)) faults.push_back("during host " + std::to_string(host) + ": " + late);
        if (!markersInPlace(what)) faults.push_back("after host " + std::to_string(host) + ": " + what + " changed");
    }
    for (const auto& late : watch.lateChanges(hosts)) faults.push_back("at the end: " + late);

    for (int i = 0; i < 5; ++i) ::sigaction(signals[i], &before[i], nullptr);
    std::set_new_handler(newBefore);
    ::unsetenv("ORVANE_TEMP_DIR");
    std::string all;
    for (const auto& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << all;
}

// The settings file is made once the start-up's posted work, the core
// plug-ins' starts among it, has run on the UI thread: not while the client
// has not come back to its loop yet.
TEST(ProblemReportSetUp, TheSettingsFileIsMadeOnceTheStartUpHasRun)
{
    const StartFiles files;
    const std::string& scratch = files.scratch;
    const std::string folder = scratch + "private/";
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    ::setenv("ORVANE_TEMP_DIR", folder.c_str(), 1);
    const std::string ini = folder + "OrvanePRT.ini";

    ombrix_test::UiLoopScope loop;
    Ombrix* host = initializeAndStartOmbrix(files.config, files.rules, 0);
    ::usleep(300 * 1000);
    EXPECT_FALSE(std::filesystem::exists(ini)) << "made before the start-up's work had run";
    EXPECT_TRUE(ombrix_test::pumpUntil([&] { return std::filesystem::exists(ini); }, std::chrono::milliseconds(1000)))
        << "not made once the start-up's work had run";
    unInitializeOmbrix(host);
    ::unsetenv("ORVANE_TEMP_DIR");
}

}  // namespace
