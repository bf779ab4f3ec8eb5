// Stands in for the problem-report tool in tests; installed under both tool
// names beside the test programs. It records what the tool would see: its
// argument vector, its parent, where its standard output goes, and a copy of
// the settings file in the private folder ($ORVANE_TEMP_DIR). The record goes
// to $PRT_STANDIN_RECORD_DIR/record-<pid>.txt (and .ini), each file renamed
// into place when complete. With $PRT_STANDIN_GATE naming a FIFO, the tool then
// waits until a writer has opened and closed it.
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

void writeFile(const std::string& path, const std::string& content)
{
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << content;
    }
    std::rename(temp.c_str(), path.c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const char* dir = std::getenv("PRT_STANDIN_RECORD_DIR");
    if (!dir || !*dir) return 0;
    std::string base = std::string(dir) + "/record-" + std::to_string(::getpid());

    if (const char* temp = std::getenv("ORVANE_TEMP_DIR")) {
        std::ifstream ini(std::string(temp) + "/OrvanePRT.ini", std::ios::binary);
        if (ini) {
            std::stringstream bytes;
            bytes << ini.rdbuf();
            writeFile(base + ".ini", bytes.str());
        }
    }

    char target[PATH_MAX] = {};
    ssize_t n = ::readlink("/proc/self/fd/1", target, sizeof target - 1);
    std::ostringstream record;
    record << "pid=" << ::getpid() << "\n";
    record << "ppid=" << ::getppid() << "\n";
    record << "stdout=" << (n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string("closed")) << "\n";
    for (int i = 0; i < argc; ++i) record << "arg=" << argv[i] << "\n";
    writeFile(base + ".txt", record.str());

    if (const char* gate = std::getenv("PRT_STANDIN_GATE")) {
        int fd = ::open(gate, O_RDONLY);
        if (fd >= 0) {
            char b;
            while (::read(fd, &b, 1) > 0) {
            }
            ::close(fd);
        }
    }
    return 0;
}
