#include "qel/qellogger.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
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
