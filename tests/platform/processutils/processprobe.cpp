// Writes, into the file named by its first argument, its other arguments and
// the descriptors it holds (one line each), then exits with the status named
// by PROBE_EXIT_CODE (0 without it).
#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    if (argc < 2) return 2;
    std::vector<std::string> fds;
    if (DIR* dir = ::opendir("/proc/self/fd")) {
        int own = ::dirfd(dir);
        while (dirent* entry = ::readdir(dir)) {
            std::string name = entry->d_name;
            if (name == "." || name == ".." || name == std::to_string(own)) continue;
            fds.push_back(name);
        }
        ::closedir(dir);
    }
    std::ofstream out(argv[1]);
    for (int i = 2; i < argc; ++i) out << "arg=" << argv[i] << "\n";
    for (const auto& fd : fds) out << "fd=" << fd << "\n";
    if (const char* value = std::getenv("PROBE_VALUE")) out << "env=" << value << "\n";
    out.close();
    const char* code = std::getenv("PROBE_EXIT_CODE");
    return code ? std::atoi(code) : 0;
}
