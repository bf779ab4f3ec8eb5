// The problem-report settings file as the writer reads it back: the input is
// the file that is there before one key is set. Afterwards either the write
// was refused and the file is as it was, or the file is UTF-16LE with its
// byte-order mark and a reader that follows the writer's rules (the first
// section of that name, the first key of that name in it, both without regard
// to case; ';' starts a comment) finds exactly the value written.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzzsupport.h"
#include "orvaneutils/privateprofile.h"
#include "orvaneutils/stringutils.h"

namespace {

std::string g_path;

std::string readAll(const std::string& path)
{
    std::string bytes;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0) bytes.append(chunk, static_cast<size_t>(n));
    ::close(fd);
    return bytes;
}

void writeAll(const std::string& path, const uint8_t* data, size_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    ::close(fd);
}

bool blank(char16_t c) { return c == u' ' || c == u'\t'; }
char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool equalsNoCase(const std::u16string& text, size_t from, size_t to, const char16_t* word)
{
    size_t i = from;
    for (; *word; ++word, ++i)
        if (i >= to || lower(text[i]) != lower(*word)) return false;
    return i == to;
}

// The value of `key` in `section`, as the writer's rules find it; false when absent.
bool lookUp(const std::u16string& text, const char16_t* section, const char16_t* key, std::u16string& value)
{
    bool inSection = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = pos;
        while (end < text.size() && text[end] != u'\r' && text[end] != u'\n') ++end;
        size_t next = end;
        if (next < text.size() && text[next] == u'\r') ++next;
        if (next < text.size() && text[next] == u'\n') ++next;
        size_t f = pos;
        while (f < end && blank(text[f])) ++f;
        if (f < end && text[f] == u'[') {
            if (inSection) return false;
            size_t nb = f + 1, ne = nb;
            while (ne < end && text[ne] != u']') ++ne;
            while (nb < ne && blank(text[nb])) ++nb;
            size_t te = ne;
            while (te > nb && blank(text[te - 1])) --te;
            inSection = equalsNoCase(text, nb, te, section);
        } else if (inSection && f < end && text[f] != u';') {
            size_t eq = f;
            while (eq < end && text[eq] != u'=') ++eq;
            if (eq < end) {
                size_t ke = eq;
                while (ke > f && blank(text[ke - 1])) --ke;
                if (equalsNoCase(text, f, ke, key)) {
                    value = text.substr(eq + 1, end - eq - 1);
                    return true;
                }
            }
        }
        pos = next;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    ombrix_fuzz::quietLogging();
    std::string dir = std::filesystem::temp_directory_path().string() + "/ombrix-fuzz-profile-XXXXXX";
    if (!::mkdtemp(dir.data())) std::abort();
    g_path = dir + "/OrvanePRT.ini";
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::path(g_path).parent_path(), ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    writeAll(g_path, data, size);
    bool written = orvaneutils::PrivateProfile::writeString(L"Config", L"ThreadId", L"0x2a", orvaneutils::toWidePath(g_path));
    std::string after = readAll(g_path);
    if (!written) {
        if (after != std::string(reinterpret_cast<const char*>(data), size)) __builtin_trap();
        return 0;
    }
    if (after.size() < 2 || after.size() % 2 != 0 || static_cast<unsigned char>(after[0]) != 0xFF ||
        static_cast<unsigned char>(after[1]) != 0xFE)
        __builtin_trap();
    std::u16string text;
    for (size_t i = 2; i + 1 < after.size(); i += 2)
        text += static_cast<char16_t>(static_cast<unsigned char>(after[i]) | (static_cast<unsigned char>(after[i + 1]) << 8));
    std::u16string value;
    if (!lookUp(text, u"Config", u"ThreadId", value) || value != u"0x2a") __builtin_trap();
    return 0;
}
