// ombrix-check: checks a plug-in configuration and its plug-ins before a
// client runs them. See kUsage for what it does and its exit statuses.
#include <unistd.h>

#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "configdump.h"
#include "impl/container/ombrixconfig.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"
#include "orvaneutils/windowsmessagequeuehelper.h"
#include "plugincheck.h"
#include "qel/qellogger.h"

namespace {

// These values are the process exit statuses and are spelled out in kUsage, so the two must change
// together.
enum Status {
    kAllPassed = 0,
    kCheckFailed = 1,
    kUsageError = 2,
    kFileUnreadable = 3,
};

const char kUsage[] =
    "usage: ombrix-check [--no-dump] <plugins.xml> [<uirules.xml>]\n"
    "\n"
    "Reads a plug-in configuration (and a UI rules file) as the Ombrix host does and\n"
    "prints what they hold; then loads every plug-in the configuration names as the\n"
    "host would, without starting a client. For each plug-in it prints its ID, name,\n"
    "library file and class ID, then one line per step, \"ok\" or \"FAIL\" with the\n"
    "reason: its context providers (loaded, GetFactory called), whether the library\n"
    "loads (with the loader's reason), whether it exports DllGetClassObject, whether\n"
    "the class factory creates the class (the HRESULT when not), and which interfaces\n"
    "listed under <implements> the object answers to QueryInterface and which it\n"
    "refuses. The object and its factory are released again; no plug-in is\n"
    "initialised or started. Plug-ins of the \"thirdparty\" folder are listed but not\n"
    "loaded, as the host loads none of them itself (name one in a product mode of a\n"
    "test configuration to check it).\n"
    "\n"
    "A relative library name resolves as in the host: against its manifest's folder,\n"
    "then the folders of the libraries loaded before it, then the program's folder\n"
    "(here ombrix-check's own, where the host uses the client's). Relative file names\n"
    "on the command line are taken from the current directory. What the configuration\n"
    "reader reports (a manifest that is missing or does not parse, ...) is listed\n"
    "first and written to the log (stderr, or OMBRIX_LOG_FILE).\n"
    "\n"
    "  --no-dump   print only the checks, not what the files hold\n"
    "  -h, --help  print this text\n"
    "\n"
    "Exit status:\n"
    "  0  every plug-in passed every check\n"
    "  1  a plug-in or one of its context providers failed a check, or the reader\n"
    "     reported an error (a manifest left out)\n"
    "  2  wrong command line\n"
    "  3  the configuration or the rules file could not be read (this wins over 1)\n";

std::string utf8(const std::wstring& text) { return orvaneutils::toString(text); }

// A command-line path made absolute against the current directory: the host
// resolves relative manifest and library names only against absolute folders.
std::wstring absolutePath(const char* argument)
{
    std::wstring path = orvaneutils::toWideString(argument);
    // An absolute argument goes through getAbsolutePath as well, with the root as its base.
    if (!path.empty() && path[0] == L'/') return orvaneutils::FileUtils::getAbsolutePath(path, L"/");
    std::vector<char> cwd(4096);
    // When getcwd fails, for instance because the folder's path does not fit the 4096 bytes, the
    // argument is returned as it was given and stays relative.
    if (!::getcwd(cwd.data(), cwd.size())) return path;
    return orvaneutils::FileUtils::getAbsolutePath(path, orvaneutils::toWideString(cwd.data()) + L"/");
}

// The reader's errors and warnings, one line each; returns how many errors.
size_t printReaderRecords(const std::vector<qel::LogRecord>& records)
{
    size_t errors = 0;
    size_t printed = 0;
    for (const auto& record : records) {
        // A lower level is more severe: above 3 is skipped, 3 is a warning, 2 and below are
        // errors. Records with levels 2, 3 and 5 print one FAIL and one warn line, and the
        // function returns 1.
        if (record.level > 3) continue;
        bool error = record.level <= 2;
        errors += error ? 1 : 0;
        ++printed;
        std::cout << "  " << (error ? "FAIL  " : "warn  ") << record.message << "\n";
    }
    // This depends on the lines printed, not on the errors, so a single warning is enough to
    // suppress it.
    if (printed == 0) std::cout << "  ok    nothing to report\n";
    return errors;
}

// This thread stands for the host's UI thread, on which plug-in code runs; no
// loop runs, so nothing a plug-in posts is carried out.
struct UiThreadScope {
    // Tying the pair to a scope makes the uninitialize call run on every return from main that
    // follows the declaration.
    UiThreadScope() { orvaneutils::WindowsMessageQueueHelper::initialize(); }
    ~UiThreadScope() { orvaneutils::WindowsMessageQueueHelper::uninitialize(); }
};

}  // namespace

int main(int argc, char** argv)
{
    bool dump = true;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            std::cout << kUsage;
            return kAllPassed;
        }
        if (std::strcmp(argv[i], "--no-dump") == 0) {
            dump = false;
        } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
            // A lone "-" does not get here: it has no second character, so it is taken as a file
            // name.
            std::cerr << "ombrix-check: unknown option " << argv[i] << "\n" << kUsage;
            return kUsageError;
        } else {
            files.push_back(argv[i]);
        }
    }
    if (files.empty() || files.size() > 2) {
        std::cerr << kUsage;
        return kUsageError;
    }

    // Declared before the configuration and the checker, so it is destroyed after both of them.
    UiThreadScope uiThread;
    std::wstring configPath = absolutePath(files[0]);
    std::wstring rulesPath = files.size() > 1 ? absolutePath(files[1]) : std::wstring();
    OmbrixConfig config;
    bool configRead = false;
    bool rulesRead = false;
    std::vector<qel::LogRecord> readerRecords;
    {
        // The capture lasts only for this block. What is logged later, while plug-ins load, is
        // therefore not in readerRecords and cannot count as a reader error.
        qel::LogCapture reading;
        configRead = config.loadPluginsFromConfig(configPath) == 0;
        // Without a rules file this counts as read, so its absence does not affect the exit
        // status. Both loaders report success with 0, and the rules are read even when the
        // configuration failed.
        rulesRead = rulesPath.empty() || config.loadUIRulesFromConfig(rulesPath) == 0;
        readerRecords = reading.records();
    }

    std::cout << "Plug-in configuration: " << utf8(configPath) << (configRead ? "" : " (could not be read)") << "\n"
              << "UI rules file:         " << (rulesPath.empty() ? "(none given)" : utf8(rulesPath))
              << (rulesRead ? "" : " (could not be read)") << "\n\n";
    std::cout << "Reading the files:\n";
    size_t readerErrors = printReaderRecords(readerRecords);
    std::cout << "\n";
    if (dump) {
        ombrix_check::printPlugins(std::cout, config);
        std::cout << "\n";
        ombrix_check::printRules(std::cout, config);
        std::cout << "\n";
    }
    // The dump above has already run by now, so a failed configuration still shows whatever the
    // reader kept, along with the rules.
    if (!configRead) {
        std::cout << "Nothing to check: the configuration could not be read.\n";
        return kFileUnreadable;
    }

    // The flush puts this heading out before any plug-in code runs, so it is not lost if a plug-in
    // brings the process down.
    std::cout << "Loading the plug-ins as the host would:" << std::endl;
    ombrix_check::PluginCheck check(std::cout);
    check.run(config);
    const auto& failed = check.failedPlugins();
    std::cout << "\n" << check.pluginsChecked() << (check.pluginsChecked() == 1 ? " plug-in" : " plug-ins")
              << " checked, " << failed.size() << " failed";
    // The first name follows a colon and the rest follow commas, as in "3 plug-ins checked, 2
    // failed: A, B". With no failures the line ends after the count.
    for (size_t i = 0; i < failed.size(); ++i) std::cout << (i ? ", " : ": ") << failed[i];
    std::cout << "\n";

    // Tested only after the checks, because an unreadable rules file does not stop plug-ins from
    // being checked. It comes before the line below so that status 3 wins over 1 when a plug-in
    // failed too.
    if (!rulesRead) return kFileUnreadable;
    // Reader errors give status 1 even when every plug-in passed; reader warnings do not.
    return failed.empty() && readerErrors == 0 ? kAllPassed : kCheckFailed;
}
