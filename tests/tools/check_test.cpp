// ombrix-check as an author runs it: a real process over a real configuration
// whose manifests name the test plug-ins, good and deliberately broken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "ombrix/iorvaneplugin.h"
#include "ombrix/iorvanetoolbar.h"
#include "orvaneutils/stringutils.h"
#include "testplugins.h"
#include "testsupport.h"

namespace {

using ombrix_e2e::ProcessResult;
using ombrix_e2e::runProcess;
using ombrix_test::plugins::dir;

// The identifiers are kept as text because the same strings are written into the manifests and
// then searched for in the check's output, so both sides of a comparison share one spelling.
const std::string kRecorderClass = orvaneutils::toString(ombrix_test::kRecorderClsid);
const std::string kPluginIid = orvaneutils::toString(StringFromGUID(IID_IOrvanePlugin));
const std::string kToolbarIid = orvaneutils::toString(StringFromGUID(IID_IOrvaneToolbar));

// One plug-in entry for writeConfiguration. The cases fill it with designated initializers, which
// must follow the member order, and whatever they leave out takes the default here.
struct Manifest {
    // Doubles as the manifest's file name, so it has to be unique within one configuration.
    std::string name;
    std::string library;
    // A case overrides this only when it wants the library asked for a class other than the
    // recorder's.
    std::string clsid = kRecorderClass;
    std::vector<std::string> iids = {};
    std::vector<std::string> providers = {};
};

// One manifest file per entry, all in the product mode "full"; returns the
// configuration's path.
std::string writeConfiguration(const std::string& folder, const std::vector<Manifest>& manifests)
{
    // Collects one <plugin> element per manifest, in the order given; the expected summary and
    // journal in the first test rely on that order.
    std::string entries;
    for (const Manifest& m : manifests) {
        // Values are pasted in as they are, so none may contain characters that XML treats as
        // markup.
        std::string xml = "<manifest><name>" + m.name + "</name><classid>" + m.clsid + "</classid><dll>" +
                          m.library + "</dll><implements>";
        for (const auto& iid : m.iids) xml += "<iid>" + iid + "</iid>";
        xml += "</implements><contextProviders>";
        for (const auto& provider : m.providers) xml += "<dll>" + provider + "</dll>";
        // The folder and file name are simply joined, so folder must end in a slash. The entry
        // names the file without its folder: for "good" the file is folder + "good.xml" and the
        // entry says "good.xml".
        ombrix_test::writeFile(folder + m.name + ".xml", xml + "</contextProviders></manifest>\n");
        entries += "<plugin><path>" + m.name + ".xml</path></plugin>";
    }
    return ombrix_test::writeFile(folder + "plugins.xml", "<configuration><default>full</default>"
                                                          "<product-mode name=\"full\">" +
                                                              entries + "</product-mode></configuration>\n");
}

ProcessResult check(const std::vector<std::string>& args) { return runProcess(OMBRIX_CHECK_EXE, args); }

// The step lines the check printed for the plug-in called `name`.
std::vector<std::string> stepsOf(const ProcessResult& run, const std::string& name)
{
    std::vector<std::string> steps;
    bool inside = false;
    for (const auto& line : run.lines()) {
        // rfind with position 0 is a prefix test: a line starting with "  [" opens a plug-in's
        // block. The name is matched between "] " and " (", so one that is merely part of a longer
        // name does not count. The heading itself is not returned.
        if (line.rfind("  [", 0) == 0) {
            inside = line.find("] " + name + " (") != std::string::npos;
            continue;
        }
        // An empty line closes the block, which keeps the text after the last plug-in out of its
        // steps.
        if (line.empty()) inside = false;
        if (inside) steps.push_back(line);
    }
    return steps;
}

// Keeps the order of the lines, which the comparisons in the first test depend on.
std::vector<std::string> linesWith(const std::vector<std::string>& lines, const std::string& marker)
{
    std::vector<std::string> out;
    for (const auto& line : lines)
        if (line.find(marker) != std::string::npos) out.push_back(line);
    return out;
}

std::string library(const std::string& name) { return dir + "/" + name + ".so"; }

}  // namespace

// Every way a plug-in can fail, each in its own plug-in: each block says what
// is wrong, nothing that worked is reported as failed, and the status says a
// check failed. The recorders' journal shows what the checker did to them:
// the factory was asked, the object made and released, nothing started.
TEST(Check, EachBrokenPluginSaysWhatIsWrongAndTheStatusIsNonZero)
{
    std::string folder = ombrix_test::scratchDir();
    // Set up before the check runs; its entries are read only after the process has ended.
    ombrix_test::Journal journal(folder);
    // No file is ever written at this path, so loading it has to fail.
    std::string missing = folder + "missing.so";
    struct Case {
        Manifest manifest;
        std::vector<std::string> oks;       // a step line each, in order
        std::vector<std::string> failures;  // each FAIL line, in order
    };
    // Each case that uses a recorder gets its own copy, a to d, so a journal entry points to a
    // single case. The order of the cases is also the order expected in the summary and the
    // journal.
    const std::vector<Case> cases = {
        {{.name = "good", .library = library("recorder_a"), .iids = {kPluginIid}, .providers = {library("goodprovider")}},
         {"context provider " + library("goodprovider"), "gives \"GoodFactory\" = 0x",
          "the library loads: " + library("recorder_a"), "DllGetClassObject found", "the class factory creates the class",
          "answers " + kPluginIid + " (listed in <implements>)"},
         {}},
        {{.name = "missing", .library = missing},
         {},
         {"the library does not load: " + missing + ": cannot open shared object file"}},
        {{.name = "noentry", .library = library("noentry")},
         {"the library loads"},
         {"no DllGetClassObject: " + library("noentry") + ": undefined symbol: DllGetClassObject"}},
        {{.name = "wrongclass", .library = library("recorder_b"), .clsid = "{00000000-0000-0000-0000-00000000BAD0}"},
         {"DllGetClassObject found"},
         {"DllGetClassObject refuses class ID {00000000-0000-0000-0000-00000000BAD0}: 0x80040111 "
          "(CLASS_E_CLASSNOTAVAILABLE)"}},
        {{.name = "failcreate", .library = library("failcreate")},
         {"DllGetClassObject found"},
         {"the class factory does not create the class: 0x8007000E (E_OUTOFMEMORY)"}},
        {{.name = "refuses", .library = library("recorder_c"), .iids = {kPluginIid, kToolbarIid}},
         {"the class factory creates the class", "answers " + kPluginIid},
         {"refuses " + kToolbarIid + " (listed in <implements>): 0x80004002 (E_NOINTERFACE)"}},
        {{.name = "badprovider", .library = library("recorder_d"), .providers = {library("throwprovider")}},
         {"the class factory creates the class"},
         {"context provider " + library("throwprovider") + ": GetFactory threw \"provider failed\"",
          "the host would not load this plug-in: context provider " + library("throwprovider") +
              " delivered nothing"}},
    };
    std::vector<Manifest> manifests;
    for (const Case& c : cases) manifests.push_back(c.manifest);
    std::string config = writeConfiguration(folder, manifests);

    // One process checks all seven plug-ins, so this also shows that a broken one does not stop
    // those after it.
    ProcessResult run = check({"--no-dump", config});

    EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.manifest.name);
        std::vector<std::string> steps = stepsOf(run, c.manifest.name);
        // Without steps the comparisons below mean nothing; the assertion ends the whole test, not
        // just this case.
        ASSERT_FALSE(steps.empty()) << run.out;
        std::vector<std::string> oks = linesWith(steps, "      ok    ");
        // Moves only forward through the ok lines, which enforces the order. Lines matching no
        // expected text are skipped, and once a text is missing the later ones fail too.
        size_t next = 0;
        for (const auto& expected : c.oks) {
            while (next < oks.size() && oks[next].find(expected) == std::string::npos) ++next;
            EXPECT_LT(next, oks.size()) << "no ok line with \"" << expected << "\" in\n" << run.out;
        }
        std::vector<std::string> failures = linesWith(steps, "      FAIL  ");
        // The count must match exactly, so "good" may have no FAIL line at all. It also keeps the
        // index into c.failures below within range.
        ASSERT_EQ(failures.size(), c.failures.size()) << run.out;
        for (size_t i = 0; i < failures.size(); ++i)
            EXPECT_NE(failures[i].find(c.failures[i]), std::string::npos) << failures[i];
    }
    // Seven cases less "good" leaves six, named in configuration order.
    EXPECT_NE(run.out.find("7 plug-ins checked, 6 failed: missing, noentry, wrongclass, failcreate, refuses, "
                           "badprovider"),
              std::string::npos)
        << run.out;
    // The whole sequence is compared, so any extra call fails the test. recorder_b stops after the
    // first entry because it refuses the class ID, while recorder_d is still created and released
    // although its context provider fails.
    EXPECT_EQ(journal.sequence(),
              (std::vector<std::string>{"recorder_a:DllGetClassObject", "recorder_a:CreateInstance",
                                        "recorder_a:released", "recorder_b:DllGetClassObject",
                                        "recorder_c:DllGetClassObject", "recorder_c:CreateInstance",
                                        "recorder_c:released", "recorder_d:DllGetClassObject",
                                        "recorder_d:CreateInstance", "recorder_d:released"}));
}

// What ends the checker with which status, the dump included where the files
// could be read.
TEST(Check, StatusSaysWhetherThePluginsPassedTheFilesWereReadAndTheCommandLineWasRight)
{
    std::string folder = ombrix_test::scratchDir();
    std::string good =
        writeConfiguration(folder, {{.name = "good", .library = library("recorder_a"), .iids = {kPluginIid}}});
    std::string rules = ombrix_test::writeFile(folder + "uirules.xml", "<ui-rules/>\n");
    // A folder of its own, so that this plugins.xml does not replace the good one.
    std::string broken = folder + "broken/";
    ombrix_test::writeFile(broken + "plugins.xml",
                           "<configuration><product-mode name=\"full\"><plugin><path>torn.xml</path></plugin>"
                           "</product-mode></configuration>\n");
    // The closing </manifest> is left out, so the file is not well-formed XML.
    ombrix_test::writeFile(broken + "torn.xml", "<manifest><name>torn</name>");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string text;  // in the standard output, or for status 2 in the error output
    };
    // The rules file is optional, but one that is named and cannot be read gives status 3 even
    // when the plug-ins pass. A third file is a usage error.
    const std::vector<Case> cases = {
        {{good, rules}, 0, "1 plug-in checked, 0 failed"},
        {{good}, 0, "Product modes (1):"},
        {{broken + "plugins.xml"}, 1, "  FAIL  Error while loading manifest file " + broken + "torn.xml"},
        {{folder + "absent.xml", rules}, 3, "Nothing to check: the configuration could not be read."},
        {{good, folder + "absent-rules.xml"}, 3, "1 plug-in checked, 0 failed"},
        {{"--help"}, 0, "Exit status:"},
        {{}, 2, "usage: ombrix-check"},
        {{"--verbose", good}, 2, "unknown option --verbose"},
        {{good, rules, rules}, 2, "usage: ombrix-check"},
    };
    for (const Case& c : cases) {
        // front() on an empty vector is undefined, so the case without arguments gets a label of
        // its own.
        SCOPED_TRACE(c.args.empty() ? std::string("(no arguments)") : c.args.front());
        ProcessResult run = check(c.args);
        EXPECT_EQ(run.exitCode, c.status) << run.out << run.err;
        // Usage errors are expected on the error output, while the --help text, with status 0, is
        // looked for on the standard output.
        const std::string& text = c.status == 2 ? run.err : run.out;
        EXPECT_NE(text.find(c.text), std::string::npos) << run.out << run.err;
    }
}
