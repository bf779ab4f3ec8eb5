/*
 * Decodes what a test run leaves behind and controls the processes it starts. A settings file goes
 * from raw bytes through a UTF-16LE decoder into lines, and the lookups on IniFile scan those
 * lines afresh on each call, so no index has to be kept in step. Tool records are read from pairs
 * of files, a text file and a settings file of the same base name. Starting a child and opening a
 * gate can both block, so each puts a second thread beside the blocking call and bounds it with a
 * timeout.
 */
#include "prttestsupport.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <fcntl.h>
#include <future>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <thread>

#include "orvaneutils/fileutils.h"
#include "orvaneutils/processutils.h"
#include "orvaneutils/stringutils.h"
#include "testsupport.h"

extern char** environ;

namespace prt_test {

const char* const kCrashAsanOptions =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:detect_leaks=0";

namespace {

// Starts at byte offset `from`, takes two bytes per unit, low byte first, and drops an odd byte at
// the end. Each code point goes into one wchar_t, which is 32 bits wide on Linux, before toString
// converts the whole.
std::string utf16leToUtf8(const std::string& bytes, size_t from)
{
    std::wstring wide;
    for (size_t i = from; i + 1 < bytes.size(); i += 2) {
        char32_t u = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        // A surrogate pair needs four bytes from i on. D83D DE00 gives 0x10000 + (0x3D << 10) +
        // 0x200 = 0x1F600; a high surrogate with no low one after it is passed on as it stands.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        wide += static_cast<wchar_t>(u);
    }
    return orvaneutils::toString(wide);
}

std::string sectionOf(const std::string& line)
{
    // "[General]" gives b = 0 and e = 8, so seven characters from index 1. Without a closing
    // bracket the rest of the line is the name.
    size_t b = line.find('['), e = line.find(']');
    return line.substr(b + 1, e == std::string::npos ? std::string::npos : e - b - 1);
}

}  // namespace

// The first matching line wins when a key is repeated. The value runs from the first '=' to the
// end of the line, so "a=b=c" yields "b=c" for "a", and keys ahead of any header belong to the
// section "".
std::string IniFile::value(const std::string& section, const std::string& key, bool* found) const
{
    if (found) *found = false;
    std::string current;
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == '[') {
            current = sectionOf(line);
            continue;
        }
        size_t eq = line.find('=');
        if (current == section && eq != std::string::npos && line.substr(0, eq) == key) {
            if (found) *found = true;
            return line.substr(eq + 1);
        }
    }
    return "";
}

bool IniFile::has(const std::string& section, const std::string& key) const
{
    // The returned text can't decide this, since a key with an empty value and a missing key both
    // give "".
    bool found = false;
    value(section, key, &found);
    return found;
}

std::vector<std::string> IniFile::keys(const std::string& section) const
{
    std::vector<std::string> out;
    std::string current;
    for (const auto& line : lines) {
        if (!line.empty() && line[0] == '[') {
            current = sectionOf(line);
            continue;
        }
        size_t eq = line.find('=');
        if (current == section && eq != std::string::npos) out.push_back(line.substr(0, eq));
    }
    return out;
}

std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

IniFile parseIni(const std::string& bytes)
{
    IniFile ini;
    ini.exists = true;
    // The BOM is optional: without one, decoding starts at byte 0 and the bytes are still read as
    // UTF-16LE.
    ini.hasBom = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                 static_cast<unsigned char>(bytes[1]) == 0xFE;
    std::string text = utf16leToUtf8(bytes, ini.hasBom ? 2 : 0);
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        ini.lines.push_back(text.substr(pos, end - pos));
        // For a last line without "\r\n" this moves pos past the end and stops the loop.
        // "a\r\n\r\nb\r\n" gives "a", "" and "b": blank lines are kept, but the final line end
        // adds none.
        pos = end + 2;
    }
    return ini;
}

IniFile readIni(const std::string& path)
{
    // Keeps a missing file apart from an empty one: the first has exists == false, the second
    // exists == true and no lines.
    if (!std::filesystem::exists(path)) return IniFile{};
    return parseIni(readBytes(path));
}

std::vector<ToolRecord> readToolRecords(const std::string& folder)
{
    std::vector<ToolRecord> records;
    if (!std::filesystem::exists(folder)) return records;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::string name = entry.path().filename().string();
        // rfind with position 0 can match only at the start, so this is a prefix test. The
        // settings files in the same folder are passed over here and picked up through their text
        // file.
        if (name.rfind("record-", 0) != 0 || entry.path().extension() != ".txt") continue;
        ToolRecord record;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            // Splitting at the first '=' leaves later ones in the value, so an argument such as
            // "--x=1" survives whole. Repeated "arg" lines keep their order.
            size_t eq = line.find('=');
            std::string k = line.substr(0, eq), v = line.substr(eq + 1);
            if (k == "pid") record.pid = std::atoi(v.c_str());
            else if (k == "ppid") record.ppid = std::atoi(v.c_str());
            else if (k == "stdout") record.standardOutput = v;
            else if (k == "arg") record.args.push_back(v);
        }
        std::string ini = entry.path().string();
        // The extension check above guarantees that the last four characters are ".txt".
        ini.replace(ini.size() - 4, 4, ".ini");
        record.ini = readIni(ini);
        records.push_back(record);
    }
    // directory_iterator promises no order, so tests that index into the result depend on this
    // sort.
    std::sort(records.begin(), records.end(), [](const ToolRecord& a, const ToolRecord& b) { return a.pid < b.pid; });
    return records;
}

std::string programDir() { return orvaneutils::toString(orvaneutils::FileUtils::getExecutableDirectory()); }

std::string usePrivateFolder(const std::string& scratch)
{
    // Plain concatenation: `scratch` has to end in '/' for the folder to lie inside it.
    std::string folder = scratch + "private";
    // An existing folder is accepted. The mode it gets here depends on the umask, hence the
    // explicit chmod after it.
    std::filesystem::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
    ::setenv("ORVANE_TEMP_DIR", folder.c_str(), 1);
    return folder + "/";
}

bool releaseGate(const std::string& gate, std::chrono::seconds timeout)
{
    // Opening a FIFO for writing blocks until a reader opens it, so success here means that a
    // reader has arrived. The future's destructor waits for the task, so this function can't
    // return while the open is still pending.
    auto opener = std::async(std::launch::async, [&gate] { return ::open(gate.c_str(), O_WRONLY | O_CLOEXEC); });
    if (opener.wait_for(timeout) != std::future_status::ready) {
        // Completes the pending open so that the opener can end.
        int reader = ::open(gate.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int writer = opener.get();
        if (writer >= 0) ::close(writer);
        if (reader >= 0) ::close(reader);
        return false;
    }
    // No byte is written: closing the only writer gives the reader end of file.
    int writer = opener.get();
    if (writer < 0) return false;
    ::close(writer);
    return true;
}

std::string hex(uint64_t value)
{
    std::ostringstream s;
    s << std::hex << value;
    return s.str();
}

bool isHex(const std::string& text)
{
    // "0" and "a0" pass; "", "0a" and "A0" don't. This accepts just the form that hex() writes.
    return !text.empty() && text.find_first_not_of("0123456789abcdef") == std::string::npos &&
           (text == "0" || text[0] != '0');
}

bool logHas(const std::string& log, const std::string& logger, int level, const std::string& text)
{
    std::istringstream lines(log);
    std::string line;
    // The spaces on both sides keep "L1" from matching "L10" and "ui" from matching "gui".
    std::string mark = " " + logger + " L" + std::to_string(level) + " ";
    while (std::getline(lines, line))
        if (line.find(mark) != std::string::npos && line.find(text) != std::string::npos) return true;
    return false;
}

ChildResult runChild(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                     std::chrono::seconds timeout)
{
    // Keyed by name with the whole "NAME=value" as the value, so an extra entry replaces an
    // inherited one instead of standing beside it.
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        size_t eq = entry.find('=');
        env[entry.substr(0, eq)] = entry;
    }
    for (const auto& entry : extraEnvironment) env[entry.substr(0, entry.find('='))] = entry;
    orvaneutils::SpawnOptions options;
    options.environment.emplace();
    for (const auto& [name, entry] : env) options.environment->push_back(entry);

    ChildResult result;
    int error = 0;
    orvaneutils::ChildProcess child = orvaneutils::ProcessUtils::spawn(argv, options, &error);
    // A failed start returns the defaults, pid -1 and finished false; the pid tells it from a
    // child that the watchdog killed.
    if (!child.valid()) return result;
    pid_t pid = child.pid();
    result.pid = pid;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool killed = false;
    std::thread watchdog([&] {
        std::unique_lock<std::mutex> lock(mutex);
        // With a predicate, wait_for returns false only if the time is up and `finished` is still
        // unset, so neither a spurious wakeup nor an early notify leads to a kill.
        if (!done.wait_for(lock, timeout, [&] { return finished; })) {
            killed = true;
            ::kill(pid, SIGKILL);
        }
    });
    // This wait has no time limit of its own; the kill from the watchdog is what ends it for a
    // child that hangs.
    result.status = child.wait();
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
    }
    done.notify_all();
    // The join has to come before `killed` is read and before the locals that the thread captured
    // by reference go away.
    watchdog.join();
    result.finished = !killed;
    return result;
}

}  // namespace prt_test
