// ombrix-configdump: reads a plug-in configuration and a UI rules file the way
// the host does at start-up and prints what it found.
//
//   ombrix-configdump [<config.xml> <rules.xml>]
//
// Without arguments it reads the sample files copied beside the program
// (config/plugins.xml and config/uirules.xml). Problems in the files are
// reported through the log (stderr unless OMBRIX_LOG_FILE says otherwise);
// the exit status is 1 when either file could not be read.
#include <iostream>
#include <string>
#include <vector>

#include "impl/ombrixconfig.h"
#include "orvaneutils/fileutils.h"
#include "orvaneutils/stringutils.h"

namespace {

std::string utf8(const std::wstring& text) { return orvaneutils::toString(text); }

// Shared by printList and the product mode loop in main, so an entry looks the same wherever it is
// listed. Library and provider names are printed as the entry holds them, without opening
// anything.
void printEntry(const OrvanePluginMetadata& entry)
{
    std::cout << "    [" << entry.pluginID << "] " << utf8(entry.name) << "\n"
              << "        class ID: " << utf8(StringFromGUID(entry.classid)) << "\n"
              << "        library:  " << utf8(entry.dll) << " (in " << utf8(entry.manifestDir) << ")\n";
    for (const GUID& iid : entry.implements) std::cout << "        implements: " << utf8(StringFromGUID(iid)) << "\n";
    for (const auto& provider : entry.contextProviders)
        std::cout << "        context provider: " << utf8(provider) << "\n";
    if (!entry.conditions.empty()) {
        std::cout << "        excluded by:";
        for (const auto& condition : entry.conditions) std::cout << " " << utf8(condition);
        std::cout << "\n";
    }
}

// The list pointer is dereferenced for the heading before any test, so callers must pass a list
// that exists. An empty one is fine and prints "(none)".
void printList(const char* title, const OrvanePluginList& list)
{
    std::cout << title << " (" << list->size() << "):\n";
    if (list->empty()) std::cout << "    (none)\n";
    for (const auto& entry : *list) printEntry(*entry);
}

// Joins the pairs with single spaces: a=1 and b=2 come out as a="1" b="2". An empty map gives an
// empty string, which printRules relies on to recognise a condition that matches every call.
std::string attributes(const UiRuleAttributes& map)
{
    std::string text;
    for (const auto& [name, value] : map) text += (text.empty() ? "" : " ") + utf8(name) + "=\"" + utf8(value) + "\"";
    return text;
}

// Conditions and actions sit in two maps, tied together by method name and then by position:
// condition i of a method belongs to action i of the same method. Reordering one list without the
// other would print wrong pairs.
void printRules(IOmbrixConfig& config)
{
    auto conditions = config.getConditionMethodMap();
    auto actions = config.getActionMethodMap();
    std::cout << "UI rules (" << conditions->size() << " methods):\n";
    if (conditions->empty()) std::cout << "    (none)\n";
    for (const auto& [method, list] : *conditions) {
        std::cout << "    " << utf8(method) << "\n";
        auto methodActions = actions->find(method);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string condition = attributes(list[i]);
            std::cout << "        when " << (condition.empty() ? "(every call)" : condition) << "\n";
            const UiRuleAttributes* action = nullptr;
            // The action list may be missing or shorter than the condition list. With three
            // conditions and two actions, i = 2 fails the size test, the pointer stays null and
            // the rule prints "no action".
            if (methodActions != actions->end() && i < methodActions->second.size()) action = &methodActions->second[i];
            // The order of the tests matters. Null must come first because the placeholder test
            // takes the dereferenced map, and the placeholder must be ruled out before the empty
            // test, since an empty action means that the call is dropped.
            if (!action || isNoActionPlaceholder(*action))
                std::cout << "            no action\n";
            else if (action->empty())
                std::cout << "            drop the call\n";
            else
                std::cout << "            set " << attributes(*action) << "\n";
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 1 && argc != 3) {
        std::cerr << "usage: " << argv[0] << " [<config.xml> <rules.xml>]\n";
        return 2;
    }
    std::wstring here = orvaneutils::FileUtils::getExecutableDirectory();
    // The relative name is appended as it stands, so the directory has to end in a separator.
    std::wstring configPath = argc == 3 ? orvaneutils::toWideString(argv[1]) : here + L"config/plugins.xml";
    std::wstring rulesPath = argc == 3 ? orvaneutils::toWideString(argv[2]) : here + L"config/uirules.xml";

    OmbrixConfig config;
    // Both files are loaded before anything is printed, and a failure of one does not stop the
    // other: a non-zero result only marks its path below and sets the exit status.
    int pluginsResult = config.loadPluginsFromConfig(configPath);
    int rulesResult = config.loadUIRulesFromConfig(rulesPath);

    std::cout << "Plug-in configuration: " << utf8(configPath) << (pluginsResult ? " (could not be read)" : "")
              << "\n"
              << "UI rules file:         " << utf8(rulesPath) << (rulesResult ? " (could not be read)" : "") << "\n\n";

    std::string defaultMode = utf8(config.getDefaultProductMode());
    std::cout << "Default product mode: " << (defaultMode.empty() ? "(none)" : defaultMode)
              << (config.hasProductMode(config.getDefaultProductMode()) ? "" : " (not defined)") << "\n";
    auto modes = config.getProductModes();
    std::cout << "Product modes (" << modes->size() << "):\n";
    for (const auto& [mode, list] : *modes) {
        std::cout << "  " << utf8(mode) << " (" << list->size() << "):\n";
        for (const auto& entry : *list) printEntry(*entry);
    }
    printList("Core plug-ins", config.getCorePlugins());
    printList("Folder plug-ins", config.getFolderPlugins());
    std::cout << "\n";
    printRules(config);
    return pluginsResult || rulesResult ? 1 : 0;
}
