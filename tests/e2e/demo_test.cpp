// The library's main job, end to end: the demo host process starts the
// sample plug-ins, the product mode starts the non-core ones, the toolbar
// calls travel between them under the sample rules, the exit shuts them down
// one by one, and the process ends 0 when the library has posted quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "e2e.h"
#include "testsupport.h"

namespace {

using ombrix_e2e::ProcessResult;

size_t indexOf(const std::vector<std::string>& lines, const std::string& line)
{
    auto it = std::find(lines.begin(), lines.end(), line);
    return it == lines.end() ? std::string::npos : static_cast<size_t>(it - lines.begin());
}

// Every line of `expected` is in `lines`, in this order (others may stand between).
void expectInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& expected,
                   const std::string& output)
{
    size_t last = 0;
    for (const auto& line : expected) {
        size_t at = indexOf(lines, line);
        ASSERT_NE(at, std::string::npos) << "missing: " << line << "\n" << output;
        EXPECT_GE(at, last) << "out of order: " << line << "\n" << output;
        last = at;
    }
}

TEST(Demo, StartsTheSamplePluginsAndEndsCleanly)
{
    std::string dir = ombrix_test::scratchDir();
    ProcessResult run = ombrix_e2e::runProcess(OMBRIX_DEMO_EXE, {},
                                     {{"ORVANE_TEMP_DIR", dir + "private"}, {"OMBRIX_LOG_LEVELS", "*=3"}});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    auto lines = run.lines();

    const std::vector<std::string> inOrder = {
        "[sample shell] initPlugin",
        "[sample core] initPlugin",
        "[demo] 2 core plug-in(s) created",
        "[sample feature] initPlugin",
        "[sample feature] startPlugin",
        "[sample shell] startPlugin",
        "[sample feature] toolbar 03000001 (main) is there; adding buttons",
        "[sample shell] shows button 02000001 \"compose\" on the main toolbar (toolbar 1, position 5)",
        "[sample feature] command 1 pressed on toolbar 03000001",
        // rewritten by the sample rules: every toolbar, at the front
        "[sample shell] shows button 02000002 \"call\" on the main toolbar (toolbar -1: every toolbar, position 0)",
        "[sample feature] command 2 pressed on toolbar 03000001",
        "[demo] 4 plug-in(s) running; the UI loop is idle",
        // The exit: each plug-in logged out and destroyed in turn, the first
        // one first and then the others from the last one back.
        "[demo] asking for an exit",
        "[sample shell] loggedOut",
        "[sample shell] destroy",
        "[sample extra] loggedOut",
        "[sample extra] destroy",
        "[sample feature] loggedOut",
        "[sample feature] destroy",
        "[sample core] loggedOut",
        "[sample core] destroy",
        "[demo] every plug-in is shut down; sending the host's destroy-complete notice",
        "[demo] the UI loop ended with 0; 0 plug-in(s) left",
        "[demo] done",
    };
    expectInOrder(lines, inOrder, run.out);
    // The core plug-ins start only after both were initialised and the
    // non-core ones only after the product mode was chosen.
    EXPECT_LT(indexOf(lines, "[sample core] initPlugin"), indexOf(lines, "[sample shell] startPlugin"));
    EXPECT_LT(indexOf(lines, "[demo] product mode \"standard\": starting its plug-ins"),
              indexOf(lines, "[sample extra] initPlugin"));
    EXPECT_NE(indexOf(lines, "[sample core] context provider says \"hello from the sample context provider\""),
              std::string::npos);
    // Dropped by the sample rules.
    EXPECT_EQ(run.out.find("legacy-print"), std::string::npos);
    // The feature's custom menu: drawn by the shell with the feature's ID in
    // its top byte, the press back to the feature with its own number, and
    // the shell's owner-drawn answer in hand when the question returns.
    const std::vector<std::string> menuInOrder = {
        "[sample feature] creates menu 7 with item 1 \"Do not disturb\"",
        "[sample shell] draws menu 02000007",
        "[sample shell] adds item 1 \"Do not disturb\" to menu 02000007",
        "[sample shell] shows menu 02000007; the user presses item 1",
        "[sample feature] item 1 of menu 7 pressed",
        "[sample shell] measures item 1 of an owner-drawn menu: 24 pixels",
        "[sample feature] the drawer measured item 1 at 24 pixels",
        "[sample shell] hides menu 02000007",
    };
    expectInOrder(lines, menuInOrder, run.out);
    // The feature's message box: shown by the shell with the feature's ID in
    // its top byte, and its closing reported back to the feature alone.
    // Then its conversation pane: queued for every conversation window, so
    // the question asked after it is answered first.
    for (const std::vector<std::string>& inOrder : {
             std::vector<std::string>{
                 "[sample feature] asks for message box 1",
                 "[sample shell] shows message box 02000001 \"Welcome\": The sample feature is ready.",
                 "[sample shell] message box 02000001 closed with OK",
                 "[sample feature] message box 1 closed with button 1",
             },
             std::vector<std::string>{
                 "[sample feature] adds conversation pane 1",
                 "[sample feature] the conversation in front is 42",
                 "[sample shell] shows conversation pane 02000001 (320x120)",
             }}) {
        expectInOrder(lines, inOrder, run.out);
    }
    // The feature's status-bar pane, shell-menu items and options tab: each
    // registered in the shell's chrome with the feature's ID in its top byte,
    // and the shell's reports back to the feature. The file menu's loaded
    // report is a synchronous broadcast: the items are added, shown and
    // picked inside it, and the feature's own records hold the qualified IDs
    // when its call returns.
    for (const std::vector<std::string>& inOrder : {
             std::vector<std::string>{
                 "[sample shell] status bar loaded",
                 "[sample feature] status bar 03000001 is there; registering a pane",
                 "[sample shell] shows pane 02000001 \"presence\" (master) on status bar 1",
                 "[sample feature] pane 1 is shown; showing progress",
                 "[sample shell] shows progress 40% \"signing in\" in pane 02000001",
             },
             std::vector<std::string>{
                 "[sample shell] file menu loaded",
                 "[sample feature] menu 03000001 is there; adding items 1 and 2",
                 "[sample shell] shows menu items 02000001, 02000002 in the \"File\" menu (menu 1)",
                 "[sample feature] menu command 2 picked in menu 03000001",
                 "[sample feature] its items now carry 02000001 and 02000002",
                 "[sample shell] file menu complete",
             },
             std::vector<std::string>{
                 "[sample feature] registers its options tab",
                 "[sample shell] adds options tab \"Sample feature\" (sample.feature)",
                 "[sample shell] the user opens the options at \"sample.feature\" and presses OK",
                 "[sample feature] options tab \"sample.feature\" registered",
                 "[sample feature] tab \"sample.feature\" selected",
                 "[sample feature] OK pressed: settings saved",
                 "[sample feature] options window closed",
             }}) {
        expectInOrder(lines, inOrder, run.out);
    }
    EXPECT_EQ(indexOf(lines, "[sample shell] file menu complete") - indexOf(lines, "[sample shell] file menu loaded"), 5u)
        << run.out;
    // The feature's hub tab and search box: shown by the shell with the
    // feature's ID in their top byte; the tab selection and the picked search
    // result go back to the feature alone, with its own numbers.
    for (const std::vector<std::string>& inOrder : {
             std::vector<std::string>{
                 "[sample shell] hub 1 loaded",
                 "[sample feature] hub 03000001 (main) is there; adding a tab",
                 "[sample shell] shows hub tab 02000001 \"Contacts\" (contacts) on hub 1",
                 "[sample feature] tab 1 selected on hub 03000001",
             },
             std::vector<std::string>{
                 "[sample feature] asks for search box 1",
                 "[sample shell] shows search box 02000001 \"Search contacts\" in the contacts area",
                 "[sample feature] search box 1: \"Alice Example\" selected",
             }}) {
        expectInOrder(lines, inOrder, run.out);
    }
}

}  // namespace

namespace {

// The demo's own command line: its usage, a configuration that cannot be
// read, and a "-URI" link that one sample plug-in takes.
TEST(Demo, TellsItsUsageFailsOnAnUnreadableConfigurationAndHandsALinkToAPlugin)
{
    std::string dir = ombrix_test::scratchDir();
    const std::map<std::string, std::string> env{{"ORVANE_TEMP_DIR", dir + "private"}};
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string inOut;  // a line of its standard output ("" for none)
        std::string inErr;  // text on its standard error ("" for none)
    };
    const Case cases[] = {
        {{"--help"}, 0, "Exit status: 0 clean run, 1 configuration unreadable or unclean end, 2 usage.", ""},
        {{"--bogus"}, 2, "", "ombrix-demo: unknown option --bogus"},
        {{dir + "missing.xml"}, 1, "",
         "ombrix-demo: the plug-in configuration " + dir + "missing.xml could not be read (the log says why)"},
        {{"-URI", "tel:5550100"}, 0,
         "[sample core] default action for a \"tel:\" link (its content kept encrypted): handled, a call would start",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        ProcessResult run = ombrix_e2e::runProcess(OMBRIX_DEMO_EXE, c.args, env);
        EXPECT_EQ(run.exitCode, c.status) << run.out << run.err;
        if (!c.inOut.empty()) {
            auto lines = run.lines();
            EXPECT_NE(std::find(lines.begin(), lines.end(), c.inOut), lines.end()) << run.out;
        }
        if (!c.inErr.empty()) {
            EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
        }
        if (c.args.front() == "-URI") {
            EXPECT_EQ((run.out + run.err).find("5550100"), std::string::npos) << "the link's number was shown";
        }
    }
}

}  // namespace
