#include "qel/qellogger.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string_view>

#include "orvaneutils/lock.h"
#include "orvaneutils/stringutils.h"
#include "ryx/threadutils.h"

struct QELLoggerRecord {
    std::string name;
    std::atomic<int> level{4};
};

struct qel::LogCapture::Impl {
    mutable orvaneutils::Lock mutex;
    std::vector<LogRecord> records OMBRIX_GUARDED_BY(mutex);
};

namespace {

constexpr int kDefaultLevel = 4;
constexpr int kMaxLevel = 6;

std::string_view trim(std::string_view s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

// The length of the well-formed UTF-8 sequence at the start of `s`, 0 when
// none starts there.
size_t utf8SequenceLength(std::string_view s)
{
    auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
    unsigned char b = byte(0);
    if (b < 0x80) return 1;
    size_t n;
    char32_t c, min;
    if ((b & 0xE0) == 0xC0) n = 2, c = b & 0x1F, min = 0x80;
    else if ((b & 0xF0) == 0xE0) n = 3, c = b & 0x0F, min = 0x800;
    else if ((b & 0xF8) == 0xF0) n = 4, c = b & 0x07, min = 0x10000;
    else return 0;
    if (s.size() < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    bool scalar = c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
    return c >= min && scalar ? n : 0;
}

// Records are UTF-8: a byte that is not (a file name's byte that is no UTF-8,
// most often) is shown as \xNN, so the reader sees which byte it was.
std::string renderBytes(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t n = utf8SequenceLength(text.substr(i));
        if (n == 0) {
            static const char kHex[] = "0123456789ABCDEF";
            unsigned char b = static_cast<unsigned char>(text[i]);
            out += "\\x";
            out += kHex[b >> 4];
            out += kHex[b & 0xF];
            ++i;
        } else {
            out.append(text.data() + i, n);
            i += n;
        }
    }
    return out;
}

// A complaint about the logging settings themselves: the log cannot carry it
// (its settings are what is wrong), so it is one line on stderr. The text the
// user gave is shown on that one line, whatever it holds.
void complain(const std::string& source, const std::string& what)
{
    std::string line = "ombrix: " + source + ": " + what;
    std::string shown;
    for (char c : renderBytes(line)) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
            shown += hex;
        } else {
            shown += c;
        }
    }
    std::fprintf(stderr, "%s\n", shown.c_str());
    std::fflush(stderr);
}

std::string quoted(std::string_view text)
{
    constexpr size_t kShown = 200;
    // Appended piece by piece: g++ 12 reports a false overlap (-Wrestrict)
    // for a literal plus a temporary string at -O3.
    std::string out(1, '"');
    out.append(text.substr(0, kShown));
    if (text.size() > kShown) out += "...";
    out += '"';
    return out;
}

// A level is decimal digits only (blanks around them allowed), 0 to 6.
bool parseLevel(std::string_view text, int& level)
{
    text = trim(text);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) return false;
    size_t first = text.find_first_not_of('0');
    if (first == std::string_view::npos) {
        level = 0;
        return true;
    }
    text = text.substr(first);
    if (text.size() > 1 || text[0] - '0' > kMaxLevel) return false;
    level = text[0] - '0';
    return true;
}

// Opens a log file for appending. Never waits: a FIFO without a reader is
// refused like a file that cannot be opened. Null with the reason otherwise.
FILE* openLogFile(const std::string& path, std::string& reason)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        reason = std::strerror(errno);
        return nullptr;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* file = ::fdopen(fd, "a");
    if (!file) {
        reason = std::strerror(errno);
        ::close(fd);
    }
    return file;
}

struct Registry {
    orvaneutils::Lock mutex;  // guards loggers, levels, captures and the sink
    std::map<std::string, std::unique_ptr<QELLoggerRecord>> loggers OMBRIX_GUARDED_BY(mutex);
    std::map<std::string, int> levels OMBRIX_GUARDED_BY(mutex);
    int defaultLevel OMBRIX_GUARDED_BY(mutex) = kDefaultLevel;
    std::vector<qel::LogCapture::Impl*> captures OMBRIX_GUARDED_BY(mutex);
    FILE* sink OMBRIX_GUARDED_BY(mutex) = nullptr;  // null: stderr

    Registry()
    {
        orvaneutils::LockGuard lock(mutex);
        if (const char* spec = std::getenv("OMBRIX_LOG_LEVELS")) parseLevels(spec, "OMBRIX_LOG_LEVELS");
        if (const char* file = std::getenv("OMBRIX_LOG_FILE"); file && *file) openSink(file, "OMBRIX_LOG_FILE");
    }

    // Entries are "<logger>=<level>", separated by commas; "*" names the
    // default. An entry that does not parse is dropped with one line on
    // stderr, and the others (and the default) stand. Blank entries are
    // nothing to drop.
    void parseLevels(std::string_view spec, const std::string& source) OMBRIX_REQUIRES(mutex)
    {
        levels.clear();
        defaultLevel = kDefaultLevel;
        size_t pos = 0;
        while (pos <= spec.size()) {
            size_t end = spec.find(',', pos);
            if (end == std::string_view::npos) end = spec.size();
            std::string_view item = spec.substr(pos, end - pos);
            pos = end + 1;
            if (trim(item).empty()) continue;
            size_t eq = item.find('=');
            int level = 0;
            if (eq == std::string_view::npos) {
                complain(source, "the entry " + quoted(item) + " is not <logger>=<level>; it is ignored");
                continue;
            }
            std::string name(trim(item.substr(0, eq)));
            if (name.empty()) {
                complain(source, "the entry " + quoted(item) + " names no logger; it is ignored");
            } else if (!parseLevel(item.substr(eq + 1), level)) {
                complain(source, "the entry " + quoted(item) + " has no level from 0 to " +
                                     std::to_string(kMaxLevel) + "; it is ignored");
            } else if (name == "*") {
                defaultLevel = level;
            } else {
                levels[name] = level;
            }
        }
    }

    void openSink(const std::string& path, const std::string& source) OMBRIX_REQUIRES(mutex)
    {
        if (sink) std::fclose(sink);
        sink = nullptr;
        if (path.empty()) return;
        std::string reason;
        sink = openLogFile(path, reason);
        if (!sink) complain(source, "cannot open " + quoted(path) + ": " + reason + "; records go to stderr");
    }

    int levelFor(const std::string& name) const OMBRIX_REQUIRES(mutex)
    {
        auto it = levels.find(name);
        return it == levels.end() ? defaultLevel : it->second;
    }

    void applyLevels() OMBRIX_REQUIRES(mutex)
    {
        for (auto& [name, logger] : loggers) logger->level.store(levelFor(name));
    }

    QELLoggerRecord* get(const std::string& name) OMBRIX_REQUIRES(mutex)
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

    std::string text = renderBytes(message);
    // One line per record: a line break inside a message (a plug-in's text,
    // say) would otherwise start what reads as a record of its own.
    std::string oneLine;
    oneLine.reserve(text.size());
    for (char c : text) {
        if (c == '\n') oneLine += "\\n";
        else if (c == '\r') oneLine += "\\r";
        else oneLine += c;
    }

    Registry& r = registry();
    orvaneutils::LockGuard lock(r.mutex);
    std::fprintf(r.sink ? r.sink : stderr, "%s.%03dZ [%u] %s%s L%d %s:%d %s: %s\n", stamp, millis,
                 RYXCoreUtils::ThreadUtils::getCurrentThreadId(), uiLog ? "UI " : "", logger.c_str(), level,
                 baseName(file), line, function ? function : "", oneLine.c_str());
    std::fflush(r.sink ? r.sink : stderr);
    for (auto* capture : r.captures) {
        orvaneutils::LockGuard clock(capture->mutex);
        capture->records.push_back(LogRecord{logger, level, baseName(file), line, function ? function : "", text, uiLog});
    }
}

QELLoggerHandle QELLogger_getLogger(const char* name)
{
    Registry& r = registry();
    orvaneutils::LockGuard lock(r.mutex);
    return r.get(name ? name : "");
}

int QELLogger_getLogLevel(QELLoggerHandle logger) { return logger ? logger->level.load() : 0; }

int QELLog_isDebugEnabled(QELLoggerHandle logger) { return QELLogger_getLogLevel(logger) >= 5 ? 1 : 0; }

void QELLog(QELLoggerHandle logger, int level, const char* file, int line, const char* function, const char* message)
{
    if (!logger || logger->level.load() < level) return;
    qel::writeRecord(logger->name, level, file, line, function, message ? message : "", false);
}

// A wide message may hold a file name's escaped bytes (U+DC80..U+DCFF); they
// go back to their bytes here, and the record shows them as \xNN.
void QELLog(QELLoggerHandle logger, int level, const char* file, int line, const char* function,
            const wchar_t* message)
{
    if (!logger || logger->level.load() < level) return;
    qel::writeRecord(logger->name, level, file, line, function, orvaneutils::toNarrowPath(message ? message : L""),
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
    orvaneutils::LockGuard lock(r.mutex);
    r.parseLevels(spec, "qel::setLogLevels");
    r.applyLevels();
}

void qel::setLogLevel(const std::string& loggerName, int level)
{
    Registry& r = registry();
    orvaneutils::LockGuard lock(r.mutex);
    if (loggerName == "*") r.defaultLevel = level;
    else r.levels[loggerName] = level;
    r.applyLevels();
}

void qel::setLogFile(const std::string& path)
{
    Registry& r = registry();
    orvaneutils::LockGuard lock(r.mutex);
    r.openSink(path, "qel::setLogFile");
}

qel::LogCapture::LogCapture() : m_impl(new Impl)
{
    Registry& r = registry();
    orvaneutils::LockGuard lock(r.mutex);
    r.captures.push_back(m_impl);
}

qel::LogCapture::~LogCapture()
{
    {
        Registry& r = registry();
        orvaneutils::LockGuard lock(r.mutex);
        r.captures.erase(std::remove(r.captures.begin(), r.captures.end(), m_impl), r.captures.end());
    }
    delete m_impl;
}

std::vector<qel::LogRecord> qel::LogCapture::records() const
{
    orvaneutils::LockGuard lock(m_impl->mutex);
    return m_impl->records;
}

size_t qel::LogCapture::count(const std::string& logger, int level, const std::string& text) const
{
    orvaneutils::LockGuard lock(m_impl->mutex);
    return static_cast<size_t>(std::count_if(m_impl->records.begin(), m_impl->records.end(), [&](const LogRecord& rec) {
        return (logger.empty() || rec.logger == logger) && (level == 0 || rec.level == level) &&
               rec.message.find(text) != std::string::npos;
    }));
}

void qel::LogCapture::clear()
{
    orvaneutils::LockGuard lock(m_impl->mutex);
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
