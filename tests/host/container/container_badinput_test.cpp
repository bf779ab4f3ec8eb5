// Bad input from files, as a user makes it: each refusal names the file and
// the reason at the default log level, nothing reaches stderr past the log,
// and the good plug-in beside the bad one still starts.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "containerfixture.h"
#include "impl/container/ombrixconfig.h"
#include "orvaneutils/stringutils.h"

using namespace ombrix_test;
using ::testing::ElementsAre;

namespace {

const char* const kConfigLogger = "Ombrix-Config";
// The good plug-in's manifest carries this ID and its library makes the class; a manifest that
// gives another GUID is turned down with HRESULT 0x80040111.
const std::string kRecorderClass = "{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}";

std::string manifest(const std::string& name, const std::string& classid, const std::string& dll)
{
    return "<manifest><name>" + name + "</name><classid>" + classid + "</classid><dll>" + dll + "</dll></manifest>";
}

// Lists the manifests in the order given. The cases pass bare file names, while the expected
// records show them with the case's folder in front, so they count as relative to the
// configuration's folder.
std::string configNaming(const std::vector<std::string>& coreManifests)
{
    std::string xml = "<configuration><default>full</default><product-mode name='full'/><core-plugins>";
    for (const auto& m : coreManifests) xml += "<plugin><path>" + m + "</path></plugin>";
    return xml + "</core-plugins></configuration>";
}

// Everything written to file descriptor 2 while it lives goes to a file.
class StderrToFile {
public:
    explicit StderrToFile(const std::string& path) : m_path(path)
    {
        // Text already buffered belongs to the old stderr and has to leave before descriptor 2
        // changes its target.
        std::fflush(stderr);
        // Keeps the real stderr open under another number, since dup2() below closes what
        // descriptor 2 referred to. Working on the descriptor catches raw writes to 2 as well as
        // those made through the stream.
        m_saved = ::dup(2);
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrToFile() { restore(); }
    // What was written, once stderr is back.
    std::string text()
    {
        restore();
        std::ifstream in(m_path);
        std::stringstream all;
        all << in.rdbuf();
        return all.str();
    }

private:
    // Runs from both text() and the destructor. The first call puts stderr back and sets m_saved
    // to -1, and later calls return at once. The destructor also covers leaving the scope before
    // text() was reached.
    void restore()
    {
        if (m_saved < 0) return;
        // Flushed while descriptor 2 still leads to the file; otherwise buffered text would come
        // out on the real stderr and be missing from text().
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    std::string m_path;
    int m_saved = -1;
};

struct Expected {
    const char* logger;
    int level;
    // May hold {dir} or {parent}, which the loop replaces with the case's own folders before it
    // searches the log.
    std::string text;  // a part of the message
};

struct Case {
    std::string label;
    // Writes the case's files into its folder; returns the configuration's
    // and the rules file's paths.
    std::function<std::pair<std::string, std::string>(const std::string& dir)> write;
    // Each one must turn up in the capture, but neither their order nor the absence of further
    // records is checked against this list.
    std::vector<Expected> records;
    // False where the configuration itself cannot be loaded, as then no plug-in is known; a bad
    // rules file or a bad neighbour leaves it true.
    bool goodPluginStarts;
};

TEST_F(ContainerTest, BadInputIsNamedWithItsReasonAtTheDefaultLevelAndNothingElseReachesStderr)
{
    const std::string good = "good.xml";
    // The good manifest is listed first and the bad one second, under a valid configuration and
    // rules file, so the bad manifest or its library is the only thing wrong.
    auto withGood = [&](const std::string& dir, const std::string& badManifest) {
        writeFile(dir + good, manifest("Good", kRecorderClass, plugins::recorderA));
        writeFile(dir + "bad.xml", badManifest);
        return std::make_pair(writeFile(dir + "plugins.xml", configNaming({good, "bad.xml"})),
                              writeFile(dir + "rules.xml", "<rules/>"));
    };
    auto goodConfig = [&](const std::string& dir) {
        writeFile(dir + good, manifest("Good", kRecorderClass, plugins::recorderA));
        return writeFile(dir + "plugins.xml", configNaming({good}));
    };
    const std::vector<Case> cases = {
        {"missing configuration",
         [](const std::string& dir) { return std::make_pair(dir + "absent.xml", writeFile(dir + "r.xml", "<r/>")); },
         {{kConfigLogger, 2, "Error while loading configuration file: {dir}absent.xml"},
          {kConfigLogger, 2, "Reason: No such file or directory"}},
         false},
        {"configuration is a folder",
         [](const std::string& dir) {
             ::mkdir((dir + "folder.xml").c_str(), 0700);
             return std::make_pair(dir + "folder.xml", writeFile(dir + "r.xml", "<r/>"));
         },
         {{kConfigLogger, 2, "Error while loading configuration file: {dir}folder.xml"},
          {kConfigLogger, 2, "Reason: not a regular file"}},
         false},
        {"configuration is a FIFO",
         [](const std::string& dir) {
             ::mkfifo((dir + "fifo.xml").c_str(), 0600);
             // Opening a FIFO for reading normally blocks until a writer appears, and there is
             // none here, so a loader that did not check the file type first could hang the test.
             return std::make_pair(dir + "fifo.xml", writeFile(dir + "r.xml", "<r/>"));
         },
         {{kConfigLogger, 2, "Error while loading configuration file: {dir}fifo.xml"},
          {kConfigLogger, 2, "Reason: not a regular file"}},
         false},
        {"empty configuration",
         [](const std::string& dir) { return std::make_pair(writeFile(dir + "empty.xml", ""), writeFile(dir + "r.xml", "<r/>")); },
         {{kConfigLogger, 2, "Error while loading configuration file: {dir}empty.xml"},
          {kConfigLogger, 2, "Reason: the document is empty"}},
         false},
        {"malformed rules file",
         [&](const std::string& dir) {
             return std::make_pair(goodConfig(dir), writeFile(dir + "rules.xml", "<rules>\n<message name='x'>\n</rules>"));
         },
         {{kConfigLogger, 2, "Error while loading UI configuration file: {dir}rules.xml"},
          {kConfigLogger, 2, "Reason: line 3, column 9: Opening and ending tag mismatch: message line 2 and rules"}},
         true},
        {"manifest not UTF-8 and no encoding declared",
         [&](const std::string& dir) { return withGood(dir, manifest("Caf\xE9", kRecorderClass, plugins::recorderB)); },
         {{kConfigLogger, 2, "Error while loading manifest file {dir}bad.xml"},
          {kConfigLogger, 2, "Reason: line 1, column 20: Input is not proper UTF-8, indicate encoding ! Bytes: 0xE9"}},
         true},
        {"manifest with bytes its declared encoding lacks",
         [&](const std::string& dir) {
             // The declaration takes 39 columns and "<manifest><name>" 16, so 0xFF stands at
             // column 56. The "<" after \xFE also ends the hex escape, which would swallow a
             // following hex digit.
             return withGood(dir, "<?xml version='1.0' encoding='EUC-JP'?><manifest><name>\xFF\xFE</name></manifest>");
         },
         {{kConfigLogger, 2, "Error while loading manifest file {dir}bad.xml"},
          {kConfigLogger, 2, "Reason: line 1, column 56: input conversion failed due to input error, bytes 0xFF 0xFE"}},
         true},
        {"manifest without dll",
         [&](const std::string& dir) { return withGood(dir, "<manifest><name>NoDll</name></manifest>"); },
         {{kConfigLogger, 2, "Skipping creating the metadata for this plugin because something is wrong with the manifest file."},
          {kConfigLogger, 2, "The manifest {dir}bad.xml has no dll element with text."}},
         true},
        {"class ID that does not parse",
         [&](const std::string& dir) { return withGood(dir, manifest("Unparsed", "6A1F0C3E", plugins::recorderB)); },
         {{kConfigLogger, 2,
           "The manifest {dir}bad.xml has a classid that is not a GUID in braces: \"6A1F0C3E\"; the null GUID is stored."},
          {kContainerLogger, 2, "Calling DllGetClassObject() with error: -2147221231"},
          {kContainerLogger, 2,
           "DllGetClassObject() of plugin Unparsed (" + plugins::recorderB +
               ", class ID {00000000-0000-0000-0000-000000000000}) failed with HRESULT 0x80040111."}},
         true},
        {"class ID the library does not make",
         [&](const std::string& dir) {
             // This GUID is well formed, so the configuration accepts it and the refusal comes
             // from the library. The two expected numbers are one value: 0x80040111 read as a
             // signed 32-bit integer is -2147221231.
             return withGood(dir, manifest("Wrong", "{11111111-2222-3333-4444-555555555555}", plugins::recorderB));
         },
         {{kContainerLogger, 2, "Calling DllGetClassObject() with error: -2147221231"},
          {kContainerLogger, 2,
           "DllGetClassObject() of plugin Wrong (" + plugins::recorderB +
               ", class ID {11111111-2222-3333-4444-555555555555}) failed with HRESULT 0x80040111."},
          {kContainerLogger, 2, "Error while calling loadplugin on Wrong"}},
         true},
        {"library without the entry point",
         [&](const std::string& dir) { return withGood(dir, manifest("NoEntry", kRecorderClass, plugins::noEntry)); },
         {{kContainerLogger, 2,
           "GetProcAddress for DllGetClassObject() failed on plugin " + plugins::noEntry + ". Error: " + plugins::noEntry +
               ": undefined symbol: DllGetClassObject"},
          {kContainerLogger, 2, "Error while calling loadplugin on NoEntry"}},
         true},
        {"library that is not there",
         [&](const std::string& dir) { return withGood(dir, manifest("Gone", kRecorderClass, "../gone/gone.so")); },
         {{kContainerLogger, 2, "LoadLibrary failed when loading ../gone/gone.so, last error: "},
          {kContainerLogger, 2, "The library of plugin Gone was not loaded: looked at {parent}gone/gone.so, "}},
         true},
    };

    qel::setLogLevels("");  // the default level everywhere
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The case's index in the table, taken from its address, names its folder. This needs c to
        // be a reference into the vector; a copy would have an unrelated address.
        std::string dir = scratch + std::to_string(&c - cases.data()) + "/";
        std::filesystem::create_directories(dir);
        // The search starts before the trailing slash: "/s/3/" gives "/s/". The missing library's
        // path "../gone/gone.so" is reported resolved against this folder.
        std::string parent = dir.substr(0, dir.rfind('/', dir.size() - 2) + 1);
        auto [configPath, rulesPath] = c.write(dir);

        qel::setLogFile(dir + "log.txt");
        StderrToFile err(dir + "stderr.txt");
        // Has to exist before the loads below, because the configuration's records are written
        // during them.
        qel::LogCapture capture;
        auto files = std::make_shared<OmbrixConfig>();
        files->loadPluginsFromConfig(orvaneutils::toWideString(configPath));
        files->loadUIRulesFromConfig(orvaneutils::toWideString(rulesPath));
        auto host = std::make_shared<PluginContainer>();
        // Subtracted after the run, so starts journalled by earlier cases do not count for this
        // one.
        size_t startsBefore = journal.sequence("startPlugin").size();
        host->initializeAndLoadPlugins(runtime(), files);
        pumpUntilIdle();
        // Taken after the pump has run, so output from queued work is included, and before the
        // checks, which then run with the real stderr in place.
        std::string stderrText = err.text();
        qel::setLogFile("");

        EXPECT_EQ(stderrText, "") << "libxml2 or someone else wrote past the log";
        for (const Expected& e : c.records) {
            std::string text = e.text;
            for (auto [key, value] : {std::pair<std::string, std::string>{"{dir}", dir}, {"{parent}", parent}})
                if (size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
            EXPECT_TRUE(capture.contains(e.logger, e.level, text)) << e.logger << " L" << e.level << " " << text;
        }
        // Each "Error while loading ..." record is followed by its reason.
        auto records = capture.records();
        for (size_t i = 0; i < records.size(); ++i) {
            // With position 0, rfind() can match only at the start of the message. "Error while
            // calling loadplugin" does not match and needs no reason after it.
            if (records[i].message.rfind("Error while loading", 0) != 0) continue;
            // Must be an ASSERT, since the next lines index i + 1; a failure ends the whole test,
            // including the remaining cases.
            ASSERT_LT(i + 1, records.size());
            EXPECT_EQ(records[i + 1].message.rfind("Reason: ", 0), 0u) << records[i + 1].message;
            EXPECT_EQ(records[i + 1].level, records[i].level);
        }
        size_t starts = journal.sequence("startPlugin").size() - startsBefore;
        // An exact count, so a second start fails the case just as a missing one does.
        EXPECT_EQ(starts, c.goodPluginStarts ? 1u : 0u);
    }
}

}  // namespace
