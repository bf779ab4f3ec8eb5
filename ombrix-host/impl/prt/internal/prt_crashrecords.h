// The log records of the crash path, composed when the problem-report object
// is made, so that a crash writes them (qel::writePreparedRecord) without
// allocating, locking or formatting through stdio. Whether each is written is
// decided at the crash by its logger's level, as for any record.
#pragma once

#include "impl/logsource.h"
#include "qel/qellogger.h"

namespace prt {

struct CrashRecords {
    qel::PreparedRecord filterEntered;     // 5 "Unhandled Orvane runtime exception has occured. ..."
    qel::PreparedRecord failingSilently;   // 5 "Failing silently."
    qel::PreparedRecord writingCrashKeys;  // 5 "Writing exception info and thread ID to .ini file."
    qel::PreparedRecord settingKey;        // 5 "Setting Config:" + key + " to 0x" + value
    qel::PreparedRecord launching;         // 5 "Launching HalvoOrvanePrt.exe."
    qel::PreparedRecord launched;          // 4 "Managed to launch HalvoOrvanePrt.exe."
    qel::PreparedRecord notLaunched;       // 2 "Could not launch HalvoOrvanePrt.exe."
    qel::PreparedRecord notLaunchedWhy;    // 2 "The problem-report tool " + path + " could not be started: " + reason
    qel::PreparedRecord cleaningUp;        // 5 "Cleaning up after the PRT tool."
    qel::PreparedRecord newHandler;        // 2 "new exception has been detected!"
    qel::PreparedRecord pureVirtual;       // 2 "Pure virtual call has been detected!"
    qel::PreparedRecord abortSignal;       // 2 "Abort has been detected!"
    qel::PreparedRecord uncaught;          // 2 "An uncaught exception has been detected" + ": " + what, or "!"
    qel::PreparedRecord uiHang;            // 5 "UI hang detected, simulate crash, launching PRT."
};

inline void prepareCrashRecords(CrashRecords& r, QELLoggerHandle logger)
{
    const char* const file = ombrixlog::kOrvanePrt;
    qel::prepareRecord(r.filterEntered, logger, 5, file, __LINE__, "OrvanePrtImpl::topLevelRuntimeExpectionFilter",
                       "Unhandled Orvane runtime exception has occured. Attempting to launch PRT.");
    qel::prepareRecord(r.failingSilently, logger, 5, file, __LINE__, "OrvanePrtImpl::topLevelRuntimeExpectionFilter",
                       "Failing silently.");
    qel::prepareRecord(r.writingCrashKeys, logger, 5, file, __LINE__, "OrvanePrtImpl::startOrvanePrt",
                       "Writing exception info and thread ID to .ini file.");
    qel::prepareRecord(r.settingKey, logger, 5, file, __LINE__, "OrvanePrtImpl::setPRTConfig", "Setting Config:");
    qel::prepareRecord(r.launching, logger, 5, file, __LINE__, "OrvanePrtImpl::startOrvanePrt",
                       "Launching HalvoOrvanePrt.exe.");
    qel::prepareRecord(r.launched, logger, 4, file, __LINE__, "OrvanePrtImpl::launchExe",
                       "Managed to launch HalvoOrvanePrt.exe.");
    qel::prepareRecord(r.notLaunched, logger, 2, file, __LINE__, "OrvanePrtImpl::launchExe",
                       "Could not launch HalvoOrvanePrt.exe.");
    qel::prepareRecord(r.notLaunchedWhy, logger, 2, file, __LINE__, "OrvanePrtImpl::launchExe",
                       "The problem-report tool ");
    qel::prepareRecord(r.cleaningUp, logger, 5, file, __LINE__, "OrvanePrtImpl::startOrvanePrt",
                       "Cleaning up after the PRT tool.");
    qel::prepareRecord(r.newHandler, logger, 2, file, __LINE__, "OrvanePrtImpl::onNewExceptionHandler",
                       "new exception has been detected!");
    qel::prepareRecord(r.pureVirtual, logger, 2, file, __LINE__, "OrvanePrtImpl::onVirtualCallHandler",
                       "Pure virtual call has been detected!");
    qel::prepareRecord(r.abortSignal, logger, 2, file, __LINE__, "OrvanePrtImpl::onAbortSignalCalled",
                       "Abort has been detected!");
    qel::prepareRecord(r.uncaught, logger, 2, file, __LINE__, "OrvanePrtImpl::onTerminate",
                       "An uncaught exception has been detected");
    qel::prepareRecord(r.uiHang, logger, 5, file, __LINE__, "OrvanePrtImpl::startOrvanePrtBecauseOfUIHang",
                       "UI hang detected, simulate crash, launching PRT.");
}

}  // namespace prt
