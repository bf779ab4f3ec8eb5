#include "impl/prt/hangdetector.h"

#include <cerrno>
#include <chrono>
#include <string>

#include "impl/logsource.h"
#include "impl/prt/prt_resources.h"
#include "obr/cobrapp.h"
#include "orvaneutils/lock.h"
#include "orvaneutils/messagebox.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/threadhelper.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "qel/qellogger.h"
#include "ryx/threadutils.h"

OMBRIX_LOG_SOURCE(ombrixlog::kHangDetector);

namespace {

const QELLoggerHandle s_logger = QELLogger_getLogger("Ombrix-HangDetector");

constexpr std::chrono::seconds kStopWaitLimit{30};

}  // namespace

// What ends the watch: the stop request, the wake-up of a sleep, and the count
// of watchdog threads that still hold the detector. Shared with the loop tasks
// so that a task can report its end after it has let go of the detector. The
// question's state changes under the same lock, so that a stop and the
// question cannot pass each other.
struct HangDetector::Watch {
    orvaneutils::Lock lock;
    orvaneutils::ConditionVariable changed;
    bool stopRequested OMBRIX_GUARDED_BY(lock) = false;
    int loops OMBRIX_GUARDED_BY(lock) = 0;

    void leave()
    {
        {
            orvaneutils::LockGuard guard(lock);
            --loops;
        }
        changed.notify_all();
    }
};

HangDetector::HangDetector(std::shared_ptr<OrvanePrt> orvanePrt)
    : m_orvanePrt(std::move(orvanePrt)), m_watch(std::make_shared<Watch>())
{
}

HangDetector::~HangDetector() = default;

int HangDetector::showHangDialog()
{
    Qz::CObrApp* session = Qz::CObrApp::GetCurrentSession();
    std::wstring text = orvaneutils::toWideString(session->GetLocalizedString(prt::ownModuleHandle(), prt::kHangMessageId));
    std::wstring caption =
        orvaneutils::toWideString(session->GetLocalizedString(prt::ownModuleHandle(), prt::kHangCaptionId));
    return MessageBoxW(0, text.c_str(), caption.c_str(), kHangDialogStyle);
}

bool HangDetector::postQuit(uint32_t threadId) { return PostThreadMessageW(threadId, WM_QUIT, 0, 0) == 1; }

void HangDetector::executeOnNewThread(std::function<void()> task)
{
    orvaneutils::ThreadHelper::executeOnNewThreadTr1(std::move(task), true);
}

void HangDetector::dispatchToUiThread(std::function<void()> task)
{
    orvaneutils::WindowsMessageQueueHelper::dispatchForExecutionUrgent(std::move(task));
}

bool HangDetector::keepRunning()
{
    orvaneutils::LockGuard lock(m_watch->lock);
    return !m_watch->stopRequested;
}

void HangDetector::sleep(uint32_t milliseconds)
{
    Watch& watch = *m_watch;
    orvaneutils::UniqueLock lock(watch.lock);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!watch.stopRequested && watch.changed.wait_until(lock, deadline) != std::cv_status::timeout) {
    }
}

void HangDetector::setHeartbeatReceived()
{
    ScopedLock lock(&m_mutex);
    m_heartbeatReceived = true;
}

void HangDetector::start()
{
    std::shared_ptr<Watch> watch = m_watch;
    {
        orvaneutils::LockGuard lock(watch->lock);
        if (watch->stopRequested) return;
        ++watch->loops;  // before the thread exists: stop() cannot miss it
    }
    // Reports the loop's end also when the task is dropped without running.
    struct Ticket {
        std::shared_ptr<Watch> watch;
        ~Ticket() { watch->leave(); }
    };
    std::shared_ptr<Ticket> ticket(new Ticket{watch});
    std::shared_ptr<HangDetector> self = shared_from_this();
    executeOnNewThread([self, ticket]() mutable {
        orvaneutils::ThreadHelper::nameThisThread("ombrix-watchdog");
        self->hangDetectionLoop();
        self.reset();  // may destroy the detector: before the end is reported
        ticket.reset();
    });
}

void HangDetector::stop()
{
    std::shared_ptr<Watch> watch = m_watch;
    {
        orvaneutils::LockGuard lock(watch->lock);
        watch->stopRequested = true;
        // A question that is up, or about to be, is closed; one that is not
        // yet marked is never asked (hangDetectionLoop checks under the lock).
        if (m_hangDialogShowing.load()) postQuit(m_watchdogThreadId.load());
    }
    watch->changed.notify_all();
    if (RYXCoreUtils::ThreadUtils::getCurrentThreadId() == m_watchdogThreadId.load()) return;
    orvaneutils::UniqueLock lock(watch->lock);
    const auto deadline = std::chrono::steady_clock::now() + kStopWaitLimit;
    bool ended = true;
    while (watch->loops > 0) {
        if (watch->changed.wait_until(lock, deadline) == std::cv_status::timeout) {
            ended = watch->loops == 0;
            break;
        }
    }
    if (!ended)
        OMBRIX_LOG(s_logger, 2, "HangDetector::stop",
                   "The hang detector's watchdog thread did not end in time.");
}

void HangDetector::hangDetectionLoop()
{
    m_watchdogThreadId.store(RYXCoreUtils::ThreadUtils::getCurrentThreadId());
    while (true) {
        bool received;
        {
            ScopedLock lock(&m_mutex);
            received = m_heartbeatReceived;
            m_heartbeatReceived = false;
        }
        if (m_orvanePrt && m_orvanePrt->isReportingCrash()) {
            // The UI thread may be the one waiting for the tool: that is no hang.
        } else if (received) {
            m_sleepMs = kAnsweredSleepMs;
            m_missCount = 0;
        } else {
            ++m_missCount;
            if (m_missCount >= kHangMissCount) break;
            m_sleepMs += kSleepIncrementMs;
            OMBRIX_LOG(s_logger, 4, "HangDetector::hangDetectionLoop",
                       L"Missed a heartbeat message, miss count: " + std::to_wstring(m_missCount) +
                           L". Sleeping for " + std::to_wstring(m_sleepMs / 1000) + L" seconds.");
        }
        std::shared_ptr<HangDetector> self = shared_from_this();
        dispatchToUiThread([self] { self->hangDetectionCallback(); });
        sleep(m_sleepMs);
        if (!keepRunning()) return;
    }

    OMBRIX_LOG(s_logger, 2, "HangDetector::hangDetectionLoop",
               "It seems that the UE thread is too busy or it is hung. Ask confirmation from the user what to do.");
    Watch& watch = *m_watch;
    {
        orvaneutils::LockGuard lock(watch.lock);
        if (watch.stopRequested) return;  // the host is going: nobody to ask for
        m_hangDialogShowing.store(true);
    }
    int result = showHangDialog();
    bool stopped;
    {
        orvaneutils::LockGuard lock(watch.lock);
        m_hangDialogShowing.store(false);
        // A quit posted for the question that it did not see any more must
        // not close a later one.
        orvaneutils::Prompt::discardQuit(m_watchdogThreadId.load());
        stopped = watch.stopRequested;
    }
    // After a stop, an answer reaches no one: the host object is gone.
    if (stopped) return;
    if (result == IDYES) {
        if (m_orvanePrt) m_orvanePrt->startOrvanePrtBecauseOfUIHang();
        return;
    }
    setHeartbeatReceived();
    if (keepRunning()) start();
}

void HangDetector::hangDetectionCallback()
{
    OMBRIX_LOG(s_logger, 4, "HangDetector::hangDetectionCallback", "Enter - hangDetectionCallback()");
    setHeartbeatReceived();
    bool failed = false;
    int error = 0;
    {
        // Under the watch's lock, so that the quit cannot outlive the question.
        orvaneutils::LockGuard lock(m_watch->lock);
        if (m_hangDialogShowing.load() && !postQuit(m_watchdogThreadId.load())) {
            failed = true;
            error = errno;
        }
    }
    if (failed)
        OMBRIX_LOG(s_logger, 2, "HangDetector::hangDetectionCallback",
                   L"PostThreadMessage() failed : " + orvaneutils::errorCodeAsString(error));
    OMBRIX_LOG(s_logger, 4, "HangDetector::hangDetectionCallback", "Leave - hangDetectionCallback()");
}
