// Watches the client's UI thread for hangs.
//
// A watchdog thread of the detector's own posts a heartbeat to the UI thread
// (urgent dispatch), sleeps, and checks whether the heartbeat ran. Answered
// cycles sleep 5 s; each unanswered one adds 2 s to the next sleep. After six
// misses in a row (60 s after the first unanswered heartbeat) it asks the user,
// on the watchdog thread, whether to end the application. Yes hands over to the
// problem-report launcher, which reports the hang as a crash and ends the
// process. No, or a heartbeat that runs while the question is open (it closes
// the question), restarts the watch on a new watchdog thread. While a crash
// report is under way the watchdog neither counts misses nor asks.
//
// Ownership: always held through std::shared_ptr. The running loop and every
// posted heartbeat hold a reference, so the detector outlives its owner while
// the watch runs. start() returns at once; stop() ends the watch and returns
// once no watchdog thread of this detector runs any more.
//
// Seams: every contact with threads, the UI thread, the clock and the screen
// goes through the virtual operations, which tests override.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "impl/runtime/mutex.h"
#include "impl/prt/orvaneprt.h"
#include "orvaneutils/messagebox.h"
#include "ombrix-host/hostexport.h"

class OMBRIX_HOST_API HangDetector : public std::enable_shared_from_this<HangDetector> {
public:
    static constexpr uint32_t kAnsweredSleepMs = 5000;
    static constexpr uint32_t kSleepIncrementMs = 2000;
    static constexpr uint32_t kHangMissCount = 6;
    static constexpr UINT kHangDialogStyle = MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2 | MB_TASKMODAL;

    explicit HangDetector(std::shared_ptr<OrvanePrt> orvanePrt);
    virtual ~HangDetector();
    HangDetector(const HangDetector&) = delete;
    HangDetector& operator=(const HangDetector&) = delete;

    // Asks the user (texts 101 and 102, no owner window); the button chosen.
    virtual int showHangDialog();
    // Posts WM_QUIT to that thread; true when it was posted.
    virtual bool postQuit(uint32_t threadId);
    virtual void executeOnNewThread(std::function<void()> task);
    virtual void dispatchToUiThread(std::function<void()> task);
    // False once stop() was called.
    virtual bool keepRunning();
    // Sleeps for that long, or until stop() is called.
    virtual void sleep(uint32_t milliseconds);

    // Starts a watchdog thread running hangDetectionLoop. Does nothing after stop().
    void start();
    // Ends the watch, whatever moment it lands on: keepRunning turns false, a
    // sleep is cut short, an open question is closed, a question not yet
    // asked is never asked, and an answer given after the stop reaches no one
    // (neither a report nor a restart follows). The call waits (up to 30 s,
    // then logs) until no watchdog thread holds the detector any more. From
    // the watchdog thread it only asks.
    void stop();

    void hangDetectionLoop();
    void hangDetectionCallback();

    // The heartbeat flag, set as a heartbeat sets it (the host does so once
    // when it builds the detector).
    void setHeartbeatReceived();

    uint32_t watchdogThreadId() const { return m_watchdogThreadId.load(); }
    bool isHangDialogShowing() const { return m_hangDialogShowing.load(); }

private:
    struct Watch;

    bool m_heartbeatReceived = true;  // guarded by m_mutex
    Mutex m_mutex;
    uint32_t m_missCount = 0;               // watchdog thread only
    uint32_t m_sleepMs = kAnsweredSleepMs;  // watchdog thread only
    std::atomic<uint32_t> m_watchdogThreadId{0};
    std::atomic<bool> m_hangDialogShowing{false};
    std::shared_ptr<OrvanePrt> m_orvanePrt;
    std::shared_ptr<Watch> m_watch;
};
