#include "qel/qellogger.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>

#include "orvaneutils/stringutils.h"
#include "ryx/threadutils.h"

struct QELLoggerRecord {
    std::string name;
    std::atomic<int> level{4};
};

struct qel::LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<LogRecord> records;
};

namespace {

std::string trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

struct Registry {
    std::mutex mutex;  // guards loggers, levels, captures and the sink
    std::map<std::string, std::unique_ptr<QELLoggerRecord>> loggers;
    std::map<std::string, int> levels;
    int defaultLevel = 4;
    std::vector<qel::LogCapture::Impl*> captures;
    FILE* sink = nullptr;  // null: stderr

    Registry()
    {
        if (const char* spec = std::getenv("OMBRIX_LOG_LEVELS")) parseLevels(spec);
        if (const char* file = std::getenv("OMBRIX_LOG_FILE"); file && *file) sink = std::fopen(file, "ae");
    }

    void parseLevels(const std::string& spec)
    {
        levels.clear();
        defaultLevel = 4;
        size_t pos = 0;
        while (pos <= spec.size()) {
            size_t end = spec.find(',', pos);
            if (end == std::string::npos) end = spec.size();
            std::string item = spec.substr(pos, end - pos);
            size_t eq = item.find('=');
            if (eq != std::string::npos) {
                std::string name = trim(item.substr(0, eq));
                int level = std::atoi(item.c_str() + eq + 1);
                if (name == "*") defaultLevel = level;
                else if (!name.empty()) levels[name] = level;
            }
            pos = end + 1;
        }
    }

    int levelFor(const std::string& name) const
    {
        auto it = levels.find(name);
        return it == levels.end() ? defaultLevel : it->second;
    }

    void applyLevels()
    {
        for (auto& [name, logger] : loggers) logger->level.store(levelFor(name));
    }

    QELLoggerRecord* get(const std::string& name)
    {
        auto& slot = loggers[name];
        if (!slot) {
            slot = std::make_unique<QELLoggerRecord>();
            slot->name = name;
            slot->level.store(levelFor(name));
        }
        return slot.get();
    }
};

// Never destroyed: loggers are used from static destructors and late threads.
Registry& registry()
{
    static Registry* r = new Registry;
    return *r;
}

const char* baseName(const char* file)
{
    if (!file) return "";
    const char* slash = std::strrchr(file, '/');
    return slash ? slash + 1 : file;
}

}  // namespace

void qel::writeRecord(const std::string& logger, int level, const char* file, int line, const char* function,
                      const std::string& message, bool uiLog)
{
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    int millis = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm tm{};
    gmtime_r(&secs, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &tm);

    // One line per record: a line break inside a message (a plug-in's text,
    // say) would otherwise start what reads as a record of its own.
    std::string oneLine;
    oneLine.reserve(message.size());
    for (char c : message) {
        if (c == '\n') oneLine += "\\n";
        else if (c == '\r') oneLine += "\\r";
        else oneLine += c;
    }

    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::fprintf(r.sink ? r.sink : stderr, "%s.%03dZ [%u] %s%s L%d %s:%d %s: %s\n", stamp, millis,
                 RYXCoreUtils::ThreadUtils::getCurrentThreadId(), uiLog ? "UI " : "", logger.c_str(), level,
                 baseName(file), line, function ? function : "", oneLine.c_str());
    std::fflush(r.sink ? r.sink : stderr);
    for (auto* capture : r.captures) {
        std::lock_guard<std::mutex> clock(capture->mutex);
        capture->records.push_back(
            LogRecord{logger, level, baseName(file), line, function ? function : "", message, uiLog});
    }
}

QELLoggerHandle QELLogger_getLogger(const char* name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.get(name ? name : "");
}

int QELLogger_getLogLevel(QELLoggerHandle logger) { return logger ? logger->level.load() : 0; }

int QELLog_isDebugEnabled(QELLoggerHandle logger) { return QELLogger_getLogLevel(logger) >= 5 ? 1 : 0; }

void QELLog(QELLoggerHandle logger, int level, const char* file, int line, const char* function, const char* message)
{
    if (!logger || logger->level.load() < level) return;
    qel::writeRecord(logger->name, level, file, line, function, message ? message : "", false);
}

void QELLog(QELLoggerHandle logger, int level, const char* file, int line, const char* function,
            const wchar_t* message)
{
    if (!logger || logger->level.load() < level) return;
    qel::writeRecord(logger->name, level, file, line, function, orvaneutils::toString(message ? message : L""),
                     false);
}

void QELLog(const std::string& loggerName, int level, const char* file, int line, const char* function,
            const wchar_t* message)
{
    QELLog(QELLogger_getLogger(loggerName.c_str()), level, file, line, function, message);
}

void qel::setLogLevels(const std::string& spec)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.parseLevels(spec);
    r.applyLevels();
}

void qel::setLogLevel(const std::string& loggerName, int level)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (loggerName == "*") r.defaultLevel = level;
    else r.levels[loggerName] = level;
    r.applyLevels();
}

void qel::setLogFile(const std::string& path)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    if (r.sink) std::fclose(r.sink);
    r.sink = path.empty() ? nullptr : std::fopen(path.c_str(), "ae");
}

qel::LogCapture::LogCapture() : m_impl(new Impl)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.captures.push_back(m_impl);
}

qel::LogCapture::~LogCapture()
{
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.captures.erase(std::remove(r.captures.begin(), r.captures.end(), m_impl), r.captures.end());
    }
    delete m_impl;
}

std::vector<qel::LogRecord> qel::LogCapture::records() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->records;
}

size_t qel::LogCapture::count(const std::string& logger, int level, const std::string& text) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return static_cast<size_t>(std::count_if(m_impl->records.begin(), m_impl->records.end(), [&](const LogRecord& rec) {
        return (logger.empty() || rec.logger == logger) && (level == 0 || rec.level == level) &&
               rec.message.find(text) != std::string::npos;
    }));
}

void qel::LogCapture::clear()
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    m_impl->records.clear();
}

// ---- records written without allocation, for crash handlers ----------------

namespace {

// Appends `text` to `out` (capacity `cap`, `used` so far), keeping the record
// on one line as every record is: a line break becomes a backslash and 'n'
// (or 'r'). Returns the new length.
size_t appendOneLine(char* out, size_t used, size_t cap, const char* text)
{
    for (; text && *text && used < cap; ++text) {
        char c = *text;
        if (c == '\n' || c == '\r') {
            if (used + 2 > cap) break;
            out[used++] = '\\';
            out[used++] = c == '\n' ? 'n' : 'r';
        } else {
            out[used++] = c;
        }
    }
    return used;
}

size_t appendDecimal(char* out, size_t used, size_t cap, unsigned long value, int width)
{
    char digits[24];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (n < width) digits[n++] = '0';
    while (n > 0 && used < cap) out[used++] = digits[--n];
    return used;
}

// "YYYY-MM-DDTHH:MM:SS.mmmZ" of the realtime clock, without gmtime (which
// takes the time-zone lock).
size_t appendUtcStamp(char* out, size_t used, size_t cap)
{
    struct timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    long long seconds = now.tv_sec;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    long long z = days + 719468;
    long long era = (z >= 0 ? z : z - 146096) / 146097;
    long long doe = z - era * 146097;
    long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    long long year = yoe + era * 400;
    long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    long long mp = (5 * doy + 2) / 153;
    long long day = doy - (153 * mp + 2) / 5 + 1;
    long long month = mp < 10 ? mp + 3 : mp - 9;
    if (month <= 2) ++year;
    used = appendDecimal(out, used, cap, static_cast<unsigned long>(year), 4);
    used = appendOneLine(out, used, cap, "-");
    used = appendDecimal(out, used, cap, static_cast<unsigned long>(month), 2);
    used = appendOneLine(out, used, cap, "-");
    used = appendDecimal(out, used, cap, static_cast<unsigned long>(day), 2);
    used = appendOneLine(out, used, cap, "T");
    used = appendDecimal(out, used, cap, static_cast<unsigned long>(rest / 3600), 2);
    used = appendOneLine(out, used, cap, ":");
    used = appendDecimal(out, used, cap, static_cast<unsigned long>(rest / 60 % 60), 2);
    used = appendOneLine(out, used, cap, ":");
    used = appendDecimal(out, used, cap, static_cast<unsigned long>(rest % 60), 2);
    used = appendOneLine(out, used, cap, ".");
    used = appendDecimal(out, used, cap, static_cast<unsigned long>(now.tv_nsec / 1000000), 3);
    return appendOneLine(out, used, cap, "Z");
}

}  // namespace

void qel::prepareRecord(PreparedRecord& record, QELLoggerHandle logger, int level, const char* file, int line,
                        const char* function, const char* message) noexcept
{
    registry();  // the destination exists before any crash
    record.logger = logger;
    record.level = level;
    const size_t cap = sizeof record.text - 1;
    size_t used = appendOneLine(record.text, 0, cap, logger ? logger->name.c_str() : "");
    used = appendOneLine(record.text, used, cap, " L");
    used = appendDecimal(record.text, used, cap, static_cast<unsigned long>(level < 0 ? 0 : level), 1);
    used = appendOneLine(record.text, used, cap, " ");
    used = appendOneLine(record.text, used, cap, baseName(file));
    used = appendOneLine(record.text, used, cap, ":");
    used = appendDecimal(record.text, used, cap, static_cast<unsigned long>(line < 0 ? 0 : line), 1);
    used = appendOneLine(record.text, used, cap, " ");
    used = appendOneLine(record.text, used, cap, function ? function : "");
    used = appendOneLine(record.text, used, cap, ": ");
    used = appendOneLine(record.text, used, cap, message ? message : "");
    record.text[used] = 0;
    record.length = used;
}

void qel::writePreparedRecord(const PreparedRecord& record, std::initializer_list<const char*> details) noexcept
{
    if (!record.logger || record.logger->level.load() < record.level) return;
    char line[2048];
    const size_t cap = sizeof line - 1;  // room for the line end
    size_t used = appendUtcStamp(line, 0, cap);
    used = appendOneLine(line, used, cap, " [");
    used = appendDecimal(line, used, cap, static_cast<unsigned long>(::syscall(SYS_gettid)), 1);
    used = appendOneLine(line, used, cap, "] ");
    used = appendOneLine(line, used, cap, record.text);
    for (const char* detail : details) used = appendOneLine(line, used, cap, detail);
    line[used++] = '\n';

    // The stream is flushed after every record, so the descriptor's end is
    // the log's end; the file is opened for appending.
    FILE* sink = __atomic_load_n(&registry().sink, __ATOMIC_ACQUIRE);
    int fd = sink ? ::fileno(sink) : STDERR_FILENO;
    size_t done = 0;
    while (done < used) {
        ssize_t n = ::write(fd, line + done, used - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
}
