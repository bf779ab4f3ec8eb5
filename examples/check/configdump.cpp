/*
 * Writes an already loaded configuration to a stream as indented text, converting wide strings to
 * narrow ones on the way. The plug-in half goes from the default mode through the product modes to
 * the core and folder lists, and one entry printer serves them all, so a plug-in listed under two
 * modes appears twice. The rules half joins two maps, conditions and actions, by method name and
 * then by position. No state is kept between the two halves, so a caller may run either one alone.
 */
#include "configdump.h"

#include <ostream>
#include <string>

#include "impl/container/ombrixconfig.h"
#include "orvaneutils/stringutils.h"

namespace ombrix_check {

namespace {

std::string utf8(const std::wstring& text) { return orvaneutils::toString(text); }

void printEntry(std::ostream& out, const OrvanePluginMetadata& entry)
{
    out << "    [" << entry.pluginID << "] " << utf8(entry.name) << "\n"
        << "        class ID: " << utf8(StringFromGUID(entry.classid)) << "\n"
        << "        library:  " << utf8(entry.dll) << " (in " << utf8(entry.manifestDir) << ")\n";
    for (const GUID& iid : entry.implements) out << "        implements: " << utf8(StringFromGUID(iid)) << "\n";
    for (const auto& provider : entry.contextProviders) out << "        context provider: " << utf8(provider) << "\n";
    if (!entry.conditions.empty()) {
        out << "        excluded by:";
        for (const auto& condition : entry.conditions) out << " " << utf8(condition);
        out << "\n";
    }
}

// The list and each entry in it must be non-null. An empty list still gets its heading, with a
// count of 0.
void printList(std::ostream& out, const char* title, const OrvanePluginList& list)
{
    out << title << " (" << list->size() << "):\n";
    if (list->empty()) out << "    (none)\n";
    for (const auto& entry : *list) printEntry(out, *entry);
}

// Pairs come out in the map's own order, such as a="1" b="2". Quotes inside a value are not
// escaped, so the text is for reading, not for parsing back. An empty map gives an empty string,
// which printRules turns into "(every call)".
std::string attributes(const UiRuleAttributes& map)
{
    std::string text;
    // Appended piece by piece: g++ 12 reports a false overlap (-Wrestrict)
    // for a literal plus a temporary string at -O3.
    for (const auto& [name, value] : map) {
        if (!text.empty()) text += ' ';
        text += utf8(name);
        text += "=\"";
        text += utf8(value);
        text += '"';
    }
    return text;
}

}  // namespace

void printPlugins(std::ostream& out, OmbrixConfig& config)
{
    std::string defaultMode = utf8(config.getDefaultProductMode());
    out << "Default product mode: " << (defaultMode.empty() ? "(none)" : defaultMode)
        << (config.hasProductMode(config.getDefaultProductMode()) ? "" : " (not defined)") << "\n";
    auto modes = config.getProductModes();
    out << "Product modes (" << modes->size() << "):\n";
    for (const auto& [mode, list] : *modes) {
        out << "  " << utf8(mode) << " (" << list->size() << "):\n";
        for (const auto& entry : *list) printEntry(out, *entry);
    }
    printList(out, "Core plug-ins", config.getCorePlugins());
    printList(out, "Folder plug-ins", config.getFolderPlugins());
}

void printRules(std::ostream& out, OmbrixConfig& config)
{
    auto conditions = config.getConditionMethodMap();
    auto actions = config.getActionMethodMap();
    out << "UI rules (" << conditions->size() << " methods):\n";
    if (conditions->empty()) out << "    (none)\n";
    for (const auto& [method, list] : *conditions) {
        out << "    " << utf8(method) << "\n";
        auto methodActions = actions->find(method);
        for (size_t i = 0; i < list.size(); ++i) {
            std::string condition = attributes(list[i]);
            out << "        when " << (condition.empty() ? "(every call)" : condition) << "\n";
            const UiRuleAttributes* action = nullptr;
            // Condition i belongs to action i. With three conditions and two actions, i = 2 fails
            // the size test and the pointer stays null.
            if (methodActions != actions->end() && i < methodActions->second.size()) action = &methodActions->second[i];
            // The placeholder must be told apart from an empty action before the empty test: the
            // first leaves the call alone, the second drops it.
            if (!action || isNoActionPlaceholder(*action))
                out << "            no action\n";
            else if (action->empty())
                out << "            drop the call\n";
            else
                out << "            set " << attributes(*action) << "\n";
        }
    }
}

}  // namespace ombrix_check
