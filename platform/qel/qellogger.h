// The QEL logging layer: named loggers, a level per logger, one line per record.
//
// A logger handle is obtained by name and never released; the same name always
// yields the same handle. A record of level n is written when the logger's
// level is n or more (1 errors of the facade, 2 errors, 3 warnings, 4
// information, 5 debug, 6 trace). Levels come from OMBRIX_LOG_LEVELS, read once
// at first use ("*=4,Ombrix-Config=5": the entry "*" sets the default, which is
// 4 without it); records go to the file named by OMBRIX_LOG_FILE, appended, or
// to stderr. Each line holds the UTC time, the thread id, the logger, the
// level, file:line, the function and the message, as UTF-8.
//
// Settings that cannot be used are never taken silently: an entry of
// OMBRIX_LOG_LEVELS (or of a setLogLevels spec) that is not
// "<logger>=<level>" with a level from 0 to 6 in decimal is dropped with one
// line on stderr naming it, and the other entries and the default stand; a
// log file that cannot be opened (a FIFO without a reader among them: opening
// never waits) gives one line on stderr with the reason, and records go to
// stderr. Those lines start with "ombrix: " and the setting's name.
//
// Messages are shown as UTF-8 whatever they hold: a byte of a narrow message
// that is not part of well-formed UTF-8, and an escaped byte of a file name
// in a wide message (U+DC80..U+DCFF, see orvaneutils::toWidePath), appear as
// \xNN (two upper-case hex digits), in the line and in a LogCapture's record
// alike; line breaks appear as \n and \r in the line only.
//
// Every call is thread-safe. Callers build level-5 texts only after
// QELLog_isDebugEnabled answered nonzero.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform_export.h"

struct QELLoggerRecord;
typedef QELLoggerRecord* QELLoggerHandle;

OMBRIX_PLATFORM_API QELLoggerHandle QELLogger_getLogger(const char* name);
OMBRIX_PLATFORM_API int QELLogger_getLogLevel(QELLoggerHandle logger);
OMBRIX_PLATFORM_API int QELLog_isDebugEnabled(QELLoggerHandle logger);

OMBRIX_PLATFORM_API void QELLog(QELLoggerHandle logger, int level, const char* file, int line, const char* function,
                                const char* message);
OMBRIX_PLATFORM_API void QELLog(QELLoggerHandle logger, int level, const char* file, int line, const char* function,
                                const wchar_t* message);
// Writes under the logger of the given name, which is created on first use.
OMBRIX_PLATFORM_API void QELLog(const std::string& loggerName, int level, const char* file, int line,
                                const char* function, const wchar_t* message);

namespace qel {

// Same syntax and checks as OMBRIX_LOG_LEVELS (a refused entry is named on
// stderr under "qel::setLogLevels"); replaces the levels of existing loggers
// and of loggers created later. For host applications and tests.
OMBRIX_PLATFORM_API void setLogLevels(const std::string& spec);
OMBRIX_PLATFORM_API void setLogLevel(const std::string& loggerName, int level);
// Sends records to this file (appended, created with mode 0600) from now on;
// empty means stderr. A file that cannot be opened is named on stderr with the
// reason, under "qel::setLogFile", and records go to stderr.
OMBRIX_PLATFORM_API void setLogFile(const std::string& path);

struct LogRecord {
    std::string logger;
    int level = 0;
    std::string file;
    int line = 0;
    std::string function;
    std::string message;  // UTF-8
    bool uiLog = false;   // written through orvaneutils::Logger::OrvaneUILog
};

// While a capture lives, every record written (after the level test) is also
// kept in memory for the test that owns it. Captures may nest; each sees the
// records written during its own life.
class OMBRIX_PLATFORM_API LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    // Records of this logger and level whose message contains `text`
    // (an empty logger name or level 0 matches any).
    size_t count(const std::string& logger, int level, const std::string& text) const;
    bool contains(const std::string& logger, int level, const std::string& text) const
    {
        return count(logger, level, text) > 0;
    }
    // True when some record's message contains `text` anywhere.
    bool anyContains(const std::string& text) const { return count("", 0, text) > 0; }
    void clear();

    struct Impl;

private:
    Impl* m_impl;
};

// Internal: the record sink shared with the user-interface log.
OMBRIX_PLATFORM_API void writeRecord(const std::string& logger, int level, const char* file, int line,
                                     const char* function, const std::string& message, bool uiLog);

// A record composed before it is needed, for code that may not allocate, take
// a lock or go through stdio when the time comes: a crash handler. Preparing
// lays out the logger, level, file:line, function and message; writing adds
// the time and the thread of the moment and appends texts to the message,
// then hands the one line to the log's destination (OMBRIX_LOG_FILE or
// stderr) with a single write(2). The line looks as any other record's.
// Records written this way are not seen by LogCapture.
struct PreparedRecord {
    QELLoggerHandle logger = nullptr;
    int level = 0;
    size_t length = 0;
    char text[480] = {};  // "<logger> L<level> <file>:<line> <function>: <message>", cut to fit
};

// Any thread, at any time before the record is written; allocates nothing
// itself, but may create the logging registry on its first use.
OMBRIX_PLATFORM_API void prepareRecord(PreparedRecord& record, QELLoggerHandle logger, int level, const char* file,
                                       int line, const char* function, const char* message) noexcept;

// Writes the record when its logger's level admits it, each of `details`
// (UTF-8, zero-terminated; null ones are skipped) appended to the message in
// order; a line longer than 2 KiB is cut. Async-signal-safe: it allocates
// nothing, takes no lock and calls only clock_gettime, gettid and write.
// A destination changed by setLogFile at the same moment may miss the line.
OMBRIX_PLATFORM_API void writePreparedRecord(const PreparedRecord& record,
                                             std::initializer_list<const char*> details = {}) noexcept;

}  // namespace qel
