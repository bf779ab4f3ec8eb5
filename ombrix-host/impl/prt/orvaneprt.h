// The problem-report launcher as its holders see it. The host object, the
// runtime object and the hang detector share one through std::shared_ptr; it
// lives as long as any of them (or its installed crash handlers) holds it.
//
// Threads: the crash handlers are installed on the thread that starts the
// host; the setters, the enable switch and manual reports come from the thread
// on which the host calls the runtime object; the settings file's set-up runs
// on a thread of its own, once the host's start-up is over; the hang entry
// runs on the hang detector's watchdog thread. Every operation may be called
// from any of them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

class OrvanePrt {
public:
    virtual ~OrvanePrt() = default;

    // The user confirmed a hang of the UI thread: the hang is reported as a
    // crash (the tool is started and waited for) and the process ends with
    // exit code 1. Does not return.
    virtual void startOrvanePrtBecauseOfUIHang() = 0;

    // Prepares everything the crash path needs (the tool's launch, the
    // settings path, the records it logs) and installs the crash handlers,
    // once, when reporting is enabled; writes no file. The host calls it on
    // the thread that starts it, before any plug-in library is loaded, so that
    // a crash from the first plug-in on is reported. Blocks for that only.
    virtual void installCrashHandlers() {}
    // The set-up thread's part: starts the settings file afresh with
    // "ProcessID" and the settings given so far, once, when reporting is
    // enabled; installs the crash handlers first if installCrashHandlers has
    // not. Blocks its caller for the set-up only.
    virtual void DoInitliazePRT() = 0;
    // Counts a set-up that a thread is about to run, before that thread
    // exists: waitForSetUp waits for it until the token returned is released
    // (after DoInitliazePRT, or when the thread never ran).
    virtual std::shared_ptr<void> announceSetUp() { return nullptr; }
    // Returns once no set-up that was announced or has begun is at work (at
    // once when none is), so that the host can end without a set-up thread
    // still at work. Releases a held set-up first.
    virtual void waitForSetUp() = 0;
    // The host's start-up holds the set-up back, so that making the settings
    // file takes no time from the UI thread while the core plug-ins are
    // loaded and started: DoInitliazePRT waits (after installing the crash
    // handlers) until releaseSetUp, waitForSetUp or a manual report releases
    // it, or a few seconds have passed. A crash in the meantime makes the
    // file itself, as it does whenever it comes before the set-up.
    virtual void holdSetUp() {}
    virtual void releaseSetUp() {}
    // The host object lets go: this object's crash handlers are removed (the
    // ones in force before them come back) and neither the set-up nor an
    // installation does anything from now on.
    virtual void removeCrashHandlers() {}

    // Writes one key of the settings file while reporting is enabled. Before
    // the set-up has made the file, the setting is kept and written right
    // after the file is made (or by a crash that comes first). A setting
    // longer than the file's bounds allow, or a key beyond the number it may
    // hold, is refused with a level-2 record that names the key.
    virtual void setPRTConfig(const std::wstring& section, const std::wstring& key, const std::wstring& value) = 0;
    // "true"/"yes"/"1" enable reporting; anything else disables it and deletes
    // the settings file.
    virtual void setEnablePRT(const std::wstring& text) = 0;
    // A manual report: writes the report keys and starts the tool without
    // waiting for it.
    virtual void StartProblemReport(int32_t mode, int32_t triggerSource) = 0;

    // The state of the client that chooses the crash switches and whether a
    // crash is reported at all (a silent shutdown suppresses it).
    virtual void setExit(bool exit) = 0;
    virtual void setSignOut(bool signOut) = 0;
    virtual void setSuppress(bool suppress) = 0;

    // True from the moment a crash or hang report begins: the hang detector
    // then neither counts misses nor asks the user.
    virtual bool isReportingCrash() const = 0;
};
