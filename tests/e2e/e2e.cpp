/*
 * Runs a program as a child process and returns what it printed and how it ended, without a shell.
 * The argument and environment strings are built first and then turned into pointer arrays, so the
 * strings must stay alive and unchanged until the spawn. Output goes to files in a fresh folder
 * and is read back only after the child has ended. The line helpers then work on that captured
 * text.
 */
#include "e2e.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>


extern char** environ;

namespace ombrix_e2e {

std::vector<std::string> ProcessResult::lines() const
{
    std::vector<std::string> out;
    // A final newline adds no empty last line, while blank lines in between are kept: "a\n\nb\n"
    // gives "a", "" and "b".
    std::stringstream in(this->out);
    std::string line;
    while (std::getline(in, line)) out.push_back(line);
    return out;
}

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& changes)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        // An entry without '=' counts as a name in full, because substr then takes the whole
        // string.
        if (!changes.count(entry.substr(0, entry.find('=')))) env.push_back(entry);
    }
    for (const auto& [key, value] : changes) env.push_back(key + "=" + value);
    return env;
}

std::vector<char*> cStrings(std::vector<std::string>& strings)
{
    std::vector<char*> out;
    for (auto& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& environment)
{
    // Not the test's scratch folder (asking for it would empty it): a folder of its own.
    std::string pattern = std::string(OMBRIX_TEST_BINARY_DIR) + "/scratch/process-XXXXXX";
    std::filesystem::create_directories(std::string(OMBRIX_TEST_BINARY_DIR) + "/scratch");
    // mkdtemp replaces the X characters inside pattern itself, so it needs the writable buffer.
    std::string dir = std::string(mkdtemp(pattern.data())) + "/";
    std::string outPath = dir + "stdout.txt", errPath = dir + "stderr.txt";

    std::vector<std::string> env = environmentWith(environment);
    std::vector<char*> envp = cStrings(env);
    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv = cStrings(argvText);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    ProcessResult run;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // A failed spawn returns the defaults: exit code -1 and empty output.
    if (rc != 0) return run;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    // Signal 9, for example, gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::ifstream o(outPath), e(errPath);
    std::stringstream os, es;
    os << o.rdbuf();
    es << e.rdbuf();
    run.out = os.str();
    run.err = es.str();
    return run;
}

std::vector<std::string> linesStartingWith(const ProcessResult& run, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const auto& line : run.lines())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

}  // namespace ombrix_e2e
