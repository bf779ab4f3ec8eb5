/*
 * Sets one key of an INI-style file by reading the whole file, planning a single edit and renaming
 * an edited UTF-16LE copy over the original. Both writers go the same way: judge checks the texts,
 * openExisting and bytesToUnits load the file, planWrite picks the place and writeEdited makes the
 * copy. writeString allocates, logs and holds the process-wide lock from read to rename.
 * writeStringSignalSafe takes no lock and works in fixed buffers, which reserveSignalSafeBuffers
 * must have mapped beforehand.
 */
#include "orvaneutils/privateprofile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "orvaneutils/lock.h"
#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

// Everything below the public functions is written so that the crash handler
// can run it: no allocation, no locks, no logging, only read/write/open/rename.

namespace {

QELLoggerHandle profileLogger()
{
    static QELLoggerHandle logger = QELLogger_getLogger("orvaneutils-PrivateProfile");
    return logger;
}

// Serialises the writers of this process: each reads the whole file, edits it
// and renames its copy over it. Writers may run during static destruction.
orvaneutils::Lock& fileLock()
{
    static orvaneutils::Lock* lock = new orvaneutils::Lock;
    return *lock;
}

// ---- texts -----------------------------------------------------------------

struct WideSpan {
    // Borrowed text that needs no terminator; trimming only moves the bounds, so the caller's
    // string must outlive the span.
    const wchar_t* p;
    size_t n;
};

bool isBlank(char32_t c) { return c == U' ' || c == U'\t'; }

bool isScalar(char32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

WideSpan trimmed(WideSpan s)
{
    while (s.n > 0 && isBlank(static_cast<char32_t>(s.p[0]))) {
        ++s.p;
        --s.n;
    }
    while (s.n > 0 && isBlank(static_cast<char32_t>(s.p[s.n - 1]))) --s.n;
    return s;
}

// A line break inside a text would end its line early and turn the rest into a separate line of
// the file.
bool holdsBreakOrZero(WideSpan s)
{
    for (size_t i = 0; i < s.n; ++i)
        if (s.p[i] == L'\r' || s.p[i] == L'\n' || s.p[i] == 0) return true;
    return false;
}

bool holds(WideSpan s, wchar_t c)
{
    for (size_t i = 0; i < s.n; ++i)
        if (s.p[i] == c) return true;
    return false;
}

enum class Verdict { Ok, BadSection, BadKey, BadValue };

// Rejects texts that would not read back as the same entry. The first character is tested on the
// trimmed key, because planWrite skips leading blanks: "  ;x" would become a comment line. A value
// may hold '=', since a line is split at its first one. An empty section, key or value passes.
Verdict judge(WideSpan section, WideSpan key, WideSpan value)
{
    if (holdsBreakOrZero(section) || holds(section, L']')) return Verdict::BadSection;
    WideSpan k = trimmed(key);
    if (holdsBreakOrZero(key) || holds(key, L'=') || (k.n > 0 && (k.p[0] == L';' || k.p[0] == L'[')))
        return Verdict::BadKey;
    if (holdsBreakOrZero(value)) return Verdict::BadValue;
    return Verdict::Ok;
}

// ---- the file's UTF-16 text ----------------------------------------------------

// Reads one code point at `i` (a lone surrogate stands for itself).
char32_t nextCodePoint(const char16_t* s, size_t n, size_t& i)
{
    char32_t c = s[i++];
    // A pair is joined only when the low half follows: D83D DE00 gives 0x10000 + (0x3D << 10) +
    // 0x200 = 0x1F600.
    if (c >= 0xD800 && c <= 0xDBFF && i < n && s[i] >= 0xDC00 && s[i] <= 0xDFFF)
        c = 0x10000 + ((c - 0xD800) << 10) + (static_cast<char32_t>(s[i++]) - 0xDC00);
    return c;
}

// The file side is UTF-16 and the argument side has one code point per wchar_t, so a surrogate
// pair is matched against a single element. Both sides must end together, or a mere prefix would
// match.
bool equalsNoCase(const char16_t* a, size_t an, WideSpan b)
{
    size_t i = 0, j = 0;
    while (i < an && j < b.n) {
        char32_t ca = nextCodePoint(a, an, i);
        if (orvaneutils::toLowercaseChar(static_cast<wchar_t>(ca)) != orvaneutils::toLowercaseChar(b.p[j++]))
            return false;
    }
    return i == an && j == b.n;
}

// UTF-8 to UTF-16; `out` holds at least `n` units. Malformed input becomes U+FFFD.
size_t utf8ToUnits(const unsigned char* s, size_t n, char16_t* out)
{
    // The output cannot outgrow n units: sequences of one to three bytes give one unit, four bytes
    // give two, and a malformed run of at least one byte gives one.
    size_t i = 0, o = 0;
    while (i < n) {
        unsigned char b = s[i];
        int extra;
        // The smallest value allowed for the sequence length; it rejects overlong forms. C0 80
        // decodes to 0, below 0x80, and becomes one U+FFFD.
        char32_t c, min;
        if (b < 0x80) {
            out[o++] = b;
            ++i;
            continue;
        }
        if ((b & 0xE0) == 0xC0) { extra = 1; c = b & 0x1F; min = 0x80; }
        else if ((b & 0xF0) == 0xE0) { extra = 2; c = b & 0x0F; min = 0x800; }
        else if ((b & 0xF8) == 0xF0) { extra = 3; c = b & 0x07; min = 0x10000; }
        else { out[o++] = 0xFFFD; ++i; continue; }
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j) {
            if (i + j >= n || (s[i + j] & 0xC0) != 0x80) break;
            c = (c << 6) | (s[i + j] & 0x3F);
        }
        if (j <= static_cast<size_t>(extra) || c < min || !isScalar(c)) {
            out[o++] = 0xFFFD;
            // Skips the lead byte and the continuation bytes accepted so far, but not the byte
            // that broke the sequence: in E2 82 41 two bytes are replaced and the 'A' survives.
            i += j;
            continue;
        }
        i += static_cast<size_t>(extra) + 1;
        if (c >= 0x10000) {
            c -= 0x10000;
            out[o++] = static_cast<char16_t>(0xD800 + (c >> 10));
            out[o++] = static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out[o++] = static_cast<char16_t>(c);
        }
    }
    return o;
}

// The file's bytes as UTF-16 units, without the byte-order mark. `out` holds
// at least `n` units.
size_t bytesToUnits(const unsigned char* b, size_t n, char16_t* out)
{
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) {
        // A trailing odd byte is dropped: 7 bytes hold the mark and 2 whole units.
        size_t units = (n - 2) / 2;
        for (size_t i = 0; i < units; ++i)
            out[i] = static_cast<char16_t>(b[2 + 2 * i] | (b[3 + 2 * i] << 8));
        return units;
    }
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) return utf8ToUnits(b + 3, n - 3, out);
    // Without a mark the bytes are taken as UTF-8, so plain ASCII files load as well.
    return utf8ToUnits(b, n, out);
}

// ---- where the write goes ----------------------------------------------------

struct Plan {
    enum Kind { ReplaceValue, InsertKey, AppendSection } kind;
    size_t at;          // ReplaceValue: value start; otherwise the insertion point
    size_t end;         // ReplaceValue: value end
    bool needsBreak;    // the line before the insertion point has no line end
};

// Walks the lines once and returns at the first matching key of the first matching section. For
// "[A]\r\nx=1\r\n", key x gives ReplaceValue from 7 to 8, key y gives InsertKey at 10, and section
// B gives AppendSection at 10. Offsets count UTF-16 units from the start of the text.
Plan planWrite(const char16_t* in, size_t n, WideSpan section, WideSpan key)
{
    section = trimmed(section);
    key = trimmed(key);
    bool inTarget = false, found = false;
    // Follows the last non-blank line of the section, so a new key lands before the empty lines
    // that separate it from the next section.
    size_t insertAt = 0;
    bool insertNeedsBreak = false;
    size_t pos = 0;
    while (pos < n) {
        size_t start = pos, end = pos;
        while (end < n && in[end] != u'\r' && in[end] != u'\n') ++end;
        size_t next = end;
        // CR LF, a lone CR and a lone LF each end one line.
        if (next < n && in[next] == u'\r') ++next;
        if (next < n && in[next] == u'\n') ++next;
        bool hasBreak = next > end;
        size_t f = start;
        while (f < end && isBlank(in[f])) ++f;
        if (f < end && in[f] == u'[') {
            // The next header closes the section; a later section of the same name is not
            // searched.
            if (inTarget) break;
            // A header without ']' takes the rest of its line as the name, so "[A" still matches
            // section A.
            size_t nb = f + 1, ne = nb;
            while (ne < end && in[ne] != u']') ++ne;
            while (nb < ne && isBlank(in[nb])) ++nb;
            size_t te = ne;
            while (te > nb && isBlank(in[te - 1])) --te;
            if (!found && equalsNoCase(in + nb, te - nb, section)) {
                inTarget = found = true;
                insertAt = next;
                insertNeedsBreak = !hasBreak;
            }
        } else if (inTarget && f < end) {
            // Comments and lines without '=' move the insertion point too, though they cannot
            // match a key.
            insertAt = next;
            insertNeedsBreak = !hasBreak;
            if (in[f] != u';') {
                size_t eq = f;
                while (eq < end && in[eq] != u'=') ++eq;
                if (eq < end) {
                    size_t ke = eq;
                    while (ke > f && isBlank(in[ke - 1])) --ke;
                    // The replaced range runs from just after '=' to the line end, so blanks
                    // around the old value go and the line break stays.
                    if (equalsNoCase(in + f, ke - f, key)) return Plan{Plan::ReplaceValue, eq + 1, end, false};
                }
            }
        }
        pos = next;
    }
    if (found) return Plan{Plan::InsertKey, insertAt, 0, insertNeedsBreak};
    // Only an unterminated last line needs a break; an empty file does not.
    bool needsBreak = n > 0 && in[n - 1] != u'\n' && in[n - 1] != u'\r';
    return Plan{Plan::AppendSection, n, 0, needsBreak};
}

// ---- writing -------------------------------------------------------------------

// Buffers UTF-16LE bytes and writes them to a descriptor.
class Sink {
public:
    // The capacity is rounded down to a multiple of 4 and must be at least 4: with 3 the limit
    // would be 0 and unit would write past the buffer.
    Sink(int fd, unsigned char* buffer, size_t capacity) : m_fd(fd), m_buf(buffer), m_cap(capacity & ~size_t(3)) {}

    void unit(char16_t u)
    {
        // Makes room before storing, so a two-byte unit always goes into the buffer whole.
        if (m_used + 2 > m_cap) flush();
        m_buf[m_used++] = static_cast<unsigned char>(u & 0xFF);
        m_buf[m_used++] = static_cast<unsigned char>(u >> 8);
    }
    void units(const char16_t* s, size_t n)
    {
        for (size_t i = 0; i < n; ++i) unit(s[i]);
    }
    void wide(WideSpan s)
    {
        for (size_t i = 0; i < s.n; ++i) {
            char32_t c = static_cast<char32_t>(s.p[i]);
            // A value that is not a valid code point becomes U+FFFD here, whereas units copies the
            // file's own text unchanged, lone surrogates included.
            if (!isScalar(c)) c = 0xFFFD;
            if (c >= 0x10000) {
                c -= 0x10000;
                unit(static_cast<char16_t>(0xD800 + (c >> 10)));
                unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
            } else {
                unit(static_cast<char16_t>(c));
            }
        }
    }
    void ascii(const char* s)
    {
        for (; *s; ++s) unit(static_cast<char16_t>(*s));
    }
    // Returns 0 or the errno of the first failed write.
    int finish()
    {
        flush();
        return m_error;
    }

private:
    void flush()
    {
        // Continues after short writes and interruptions. After the first real error the buffered
        // bytes are dropped, so callers can keep adding text and check once, in finish.
        size_t done = 0;
        while (done < m_used && m_error == 0) {
            ssize_t w = ::write(m_fd, m_buf + done, m_used - done);
            if (w < 0) {
                if (errno == EINTR) continue;
                m_error = errno;
            } else {
                done += static_cast<size_t>(w);
            }
        }
        m_used = 0;
    }

    int m_fd;
    unsigned char* m_buf;
    size_t m_cap;
    size_t m_used = 0;
    int m_error = 0;
};

// Writes the edited text to `tempPath` and renames it over `path`. Returns 0
// or an errno value.
int writeEdited(const char* path, const char* tempPath, const char16_t* in, size_t n, WideSpan section, WideSpan key,
                WideSpan value, unsigned char* buffer, size_t capacity)
{
    // O_EXCL makes the open fail if something already has the temporary name. The renamed copy
    // carries the mode given here, not that of the file it replaces.
    int fd = ::open(tempPath, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    Plan plan = planWrite(in, n, section, key);
    Sink sink(fd, buffer, capacity);
    // The decoded text has lost its mark, so one is written here; a file that was UTF-8 is
    // UTF-16LE afterwards.
    sink.unit(0xFEFF);
    switch (plan.kind) {
    case Plan::ReplaceValue:
        sink.units(in, plan.at);
        sink.wide(value);
        sink.units(in + plan.end, n - plan.end);
        break;
    case Plan::InsertKey:
        sink.units(in, plan.at);
        if (plan.needsBreak) sink.ascii("\r\n");
        sink.wide(key);
        sink.ascii("=");
        sink.wide(value);
        sink.ascii("\r\n");
        sink.units(in + plan.at, n - plan.at);
        break;
    case Plan::AppendSection:
        sink.units(in, n);
        if (plan.needsBreak) sink.ascii("\r\n");
        sink.ascii("[");
        sink.wide(section);
        sink.ascii("]\r\n");
        sink.wide(key);
        sink.ascii("=");
        sink.wide(value);
        sink.ascii("\r\n");
        break;
    }
    int error = sink.finish();
    // A failed close counts as a failed write. The rename comes only after everything succeeded,
    // so on an error the old file stays as it was and the temporary one is unlinked.
    if (::close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(tempPath, path) != 0) error = errno;
    if (error != 0) ::unlink(tempPath);
    return error;
}

// Opens the existing file for reading. Returns the descriptor, -1 when there is
// none (a fresh file), or -2 with `error` set when the path may not be used.
// Opened without blocking: whatever lies at the path (a FIFO that no one
// writes) must not hold the writer, which then holds every other one.
int openExisting(const char* path, int& error)
{
    int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing directory also gives ENOENT; the write then fails when the temporary file is
        // opened.
        if (errno == ENOENT) return -1;
        error = errno;
        return -2;
    }
    struct stat st{};
    // Checked on the open descriptor, so the answer is about the very file that will be read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = EINVAL;
        ::close(fd);
        return -2;
    }
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        error = errno;
        ::close(fd);
        return -2;
    }
    return fd;
}

// ---- buffers for the crash handler ----------------------------------------------

struct SignalSafeReserve {
    // Set last, once the pointers and sizes below are filled in; they may be used only while it is
    // true.
    std::atomic<bool> ready{false};
    size_t maxBytes = 0;
    unsigned char* bytes = nullptr;
    char16_t* units = nullptr;
    unsigned char* out = nullptr;
    size_t outBytes = 0;
    // The extra 32 bytes take the temporary suffix and its terminator after a path of up to
    // PATH_MAX bytes.
    char tempPath[PATH_MAX + 32];
};

SignalSafeReserve& reserve()
{
    // The first call allocates, so it has to come from reserveSignalSafeBuffers in normal running,
    // not from the crash handler.
    static SignalSafeReserve* r = new SignalSafeReserve;
    return *r;
}

size_t wideLength(const wchar_t* s) { return std::wcslen(s); }

void logRefusal(const std::wstring& path, const char* why)
{
    QELLog(profileLogger(), 2, __FILE__, __LINE__, "WritePrivateProfileStringW",
           (std::string("Refused to write to the profile file ") + orvaneutils::toNarrowPath(path) + ": " + why).c_str());
}

}  // namespace

BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* path)
{
    // Null arguments are refused; they do not delete a key or section as they do on Windows.
    if (!section || !key || !value || !path) {
        QELLog(profileLogger(), 2, __FILE__, __LINE__, "WritePrivateProfileStringW",
               "Ignored a profile write with a null section, key, value or path");
        return FALSE;
    }
    return orvaneutils::PrivateProfile::writeString(section, key, value, path) ? TRUE : FALSE;
}

namespace orvaneutils {

bool PrivateProfile::writeString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                                 const std::wstring& path)
{
    WideSpan s{section.data(), section.size()}, k{key.data(), key.size()}, v{value.data(), value.size()};
    switch (judge(s, k, v)) {
    case Verdict::BadSection:
        logRefusal(path, "the section holds a line break, a zero or ']'");
        return false;
    case Verdict::BadKey:
        logRefusal(path, "the key holds '=', a line break or a zero, or starts with ';' or '['");
        return false;
    case Verdict::BadValue:
        logRefusal(path, "the value holds a line break or a zero");
        return false;
    case Verdict::Ok:
        break;
    }
    if (path.empty() || holdsBreakOrZero(WideSpan{path.data(), path.size()})) {
        logRefusal(path, "the path is empty or not a file name");
        return false;
    }
    std::string narrow = toNarrowPath(path);

    // Held until the rename, so two threads cannot both read the old text and lose one edit. Other
    // processes are not held back by it.
    orvaneutils::LockGuard lock(fileLock());
    int error = 0;
    int fd = openExisting(narrow.c_str(), error);
    if (fd == -2) {
        // O_NOFOLLOW makes open fail with ELOOP when the last part of the path is a link.
        logRefusal(path, error == ELOOP ? "it is a symbolic link"
                         : error == EINVAL ? "it is not a regular file"
                                           : toString(errorCodeAsString(error)).c_str());
        return false;
    }
    std::vector<unsigned char> bytes;
    if (fd >= 0) {
        unsigned char chunk[8192];
        while (true) {
            ssize_t r = ::read(fd, chunk, sizeof chunk);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = errno;
                break;
            }
            if (r == 0) break;
            bytes.insert(bytes.end(), chunk, chunk + r);
        }
        ::close(fd);
        // Editing a partly read file would replace it with a truncated copy, so the write stops
        // here.
        if (error != 0) {
            logRefusal(path, toString(errorCodeAsString(error)).c_str());
            return false;
        }
    }
    // One unit per byte is enough for either encoding; the extra one keeps the vector non-empty
    // for a missing or empty file.
    std::vector<char16_t> units(bytes.size() + 1);
    size_t n = bytesToUnits(bytes.data(), bytes.size(), units.data());

    static std::atomic<unsigned> counter{0};
    // The process id and counter keep concurrent writers apart, as in "a.ini.~412.0". The copy
    // lies beside the target, because rename cannot cross file systems.
    std::string temp = narrow + ".~" + std::to_string(::getpid()) + "." + std::to_string(counter.fetch_add(1));
    std::vector<unsigned char> buffer(16384);
    error = writeEdited(narrow.c_str(), temp.c_str(), units.data(), n, s, k, v, buffer.data(), buffer.size());
    if (error != 0) {
        QELLog(profileLogger(), 2, __FILE__, __LINE__, "WritePrivateProfileStringW",
               ("Cannot write the profile file " + narrow + ": " + toString(errorCodeAsString(error))).c_str());
        return false;
    }
    return true;
}

bool PrivateProfile::createEmptyFile(const std::wstring& path)
{
    std::string narrow = toNarrowPath(path);
    orvaneutils::LockGuard lock(fileLock());
    // O_EXCL makes this fail on an existing file instead of truncating it. The new file holds just
    // the mark, which bytesToUnits reads as zero units.
    int fd = ::open(narrow.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        QELLog(profileLogger(), 2, __FILE__, __LINE__, __func__,
               ("Cannot create the profile file " + narrow + ": " + toString(errorCodeAsString(errno))).c_str());
        return false;
    }
    static const unsigned char bom[2] = {0xFF, 0xFE};
    bool ok = ::write(fd, bom, 2) == 2;
    // Saved before close can overwrite errno.
    int error = errno;
    ::close(fd);
    if (!ok)
        QELLog(profileLogger(), 2, __FILE__, __LINE__, __func__,
               ("Cannot write the profile file " + narrow + ": " + toString(errorCodeAsString(error))).c_str());
    return ok;
}

// Call this before a crash-time write is needed. A later call with the same or a smaller size
// keeps the present buffers.
void PrivateProfile::reserveSignalSafeBuffers(size_t maxFileBytes)
{
    SignalSafeReserve& r = reserve();
    if (r.ready.load() && r.maxBytes >= maxFileBytes) return;
    size_t outBytes = 16384;
    // Each file byte needs one raw byte and one two-byte unit: for 65536 bytes that is 65536 +
    // 131072 + 16384 = 212992.
    size_t total = maxFileBytes + maxFileBytes * sizeof(char16_t) + outBytes;
    void* memory = ::mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        QELLog(profileLogger(), 2, __FILE__, __LINE__, __func__, "Cannot reserve the buffers for crash-time writes");
        return;
    }
    // An older, smaller reserve is left mapped: a crash handler may be using it.
    auto* base = static_cast<unsigned char*>(memory);
    // A crash-time write that starts while the fields change finds this false and gives up instead
    // of mixing old and new pointers.
    r.ready.store(false);
    // The units come first because the mapping starts on a page boundary, which aligns them; the
    // byte buffers need no alignment.
    r.units = reinterpret_cast<char16_t*>(base);
    r.bytes = base + maxFileBytes * sizeof(char16_t);
    r.out = r.bytes + maxFileBytes;
    r.outBytes = outBytes;
    r.maxBytes = maxFileBytes;
    r.ready.store(true);
}

// Takes no lock, since the interrupted thread may be holding it. The buffers and the temporary
// name are shared, so only one call may run at a time. Failures return false without a log record.
bool PrivateProfile::writeStringSignalSafe(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                           const char* path) noexcept
{
    SignalSafeReserve& r = reserve();
    if (!section || !key || !value || !path || !r.ready.load()) return false;
    WideSpan s{section, wideLength(section)}, k{key, wideLength(key)}, v{value, wideLength(value)};
    if (judge(s, k, v) != Verdict::Ok) return false;
    size_t pathLength = std::strlen(path);
    if (pathLength == 0 || pathLength > PATH_MAX) return false;

    int error = 0;
    int fd = openExisting(path, error);
    if (fd == -2) return false;
    size_t size = 0;
    if (fd >= 0) {
        while (true) {
            // With the buffer full, a one-byte probe tells an exact fit from a larger file: with
            // maxBytes 100, a 100-byte file is accepted and a 101-byte one refused.
            if (size == r.maxBytes) {
                unsigned char probe;
                ssize_t more = ::read(fd, &probe, 1);
                if (more < 0 && errno == EINTR) continue;
                ::close(fd);
                if (more != 0) return false;  // larger than the reserve
                // Marks the descriptor as closed, so it is not closed again after the loop.
                fd = -1;
                break;
            }
            ssize_t got = ::read(fd, r.bytes + size, r.maxBytes - size);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                ::close(fd);
                return false;
            }
            if (got == 0) break;
            size += static_cast<size_t>(got);
        }
        if (fd >= 0) ::close(fd);
    }
    size_t n = bytesToUnits(r.bytes, size, r.units);

    std::memcpy(r.tempPath, path, pathLength);
    // Copied with its terminator, 8 bytes in all. The name is fixed, so an existing file must be
    // unlinked first or the exclusive open would fail.
    static const char suffix[] = ".~crash";
    std::memcpy(r.tempPath + pathLength, suffix, sizeof suffix);
    ::unlink(r.tempPath);  // a leftover of an earlier crash
    return writeEdited(path, r.tempPath, r.units, n, s, k, v, r.out, r.outBytes) == 0;
}

}  // namespace orvaneutils
