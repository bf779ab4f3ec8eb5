// The menu recorders: test plug-ins that implement the conversation-window
// events, the single-method window interfaces, the line-state events, the
// custom menu and its events, the owner-drawn menu events and the
// drag-and-drop events, and that make calls on the runtime object from their
// own library code, so that the host identifies them as the caller.
//
// menu_recorder_a.so, _b.so and _c.so are one source built three times. Each
// journals through OMBRIX_TEST_JOURNAL in the format of testplugins.h: one
// line per call it receives (event = the method's name, args = its arguments
// as formatArgs writes them), and around each call it makes a "calling" and a
// "returned" line (args = the method's name), so a test sees whether a
// receiver ran inside the caller's call or after it.
//
// Switches (OMBRIX_TEST_SWITCHES, "<plugin>.<switch>" or "*.<switch>"):
//   refuse       QueryInterface answers only IUnknown and IOrvanePlugin
//   answer       the query methods (isContentDroppable, OnMeasureItem,
//                OnDrawItem, OnMenuChar, isDroppable, onDropped) take their
//                last word as an int32_t*, journal "saw=<value>" and write the
//                plug-in's mark there (1 for _a, 2 for _b, 3 for _c)
//   hideOnPress  onMenuItemPressed calls HideMenu with the number it got
//
// Built with the host's compiler and standard library, so std types cross.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ombrix/iorvanecustommenu.h"
#include "orvaneutils/stringutils.h"

namespace menu_recorder {

// One argument of a call a recorder makes: the exact type of the parameter.
using Arg = std::variant<uint32_t, intptr_t, int32_t, bool, const wchar_t*, std::shared_ptr<void>, CustomMenuRect>;

// The object behind the shared references the tests pass; recorders journal
// its name.
struct Shared {
    std::string name;
};

// Exported by each recorder: calls `method` (any method of the interfaces
// above, by name) on the runtime object the plug-in was given, with `args`,
// from the plug-in's own code. E_NOINTERFACE when the plug-in has no runtime
// or the name is unknown; E_INVALIDARG when the argument count differs.
// Exceptions of the call pass through.
typedef HRESULT (*CallFn)(const char* method, const std::vector<Arg>& args);

inline std::string format(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
    return text;
}
inline std::string format(intptr_t value) { return std::to_string(value); }
inline std::string format(int32_t value) { return "i" + std::to_string(value); }
inline std::string format(bool value) { return value ? "true" : "false"; }
inline std::string format(const wchar_t* value)
{
    return value ? "\"" + orvaneutils::toString(std::wstring(value)) + "\"" : "null";
}
inline std::string format(const std::shared_ptr<void>& value)
{
    return value ? "sp:" + static_cast<const Shared*>(value.get())->name : "sp:null";
}
inline std::string format(const CustomMenuRect& value)
{
    return "{" + std::to_string(value.left) + " " + std::to_string(value.top) + " " + std::to_string(value.right) +
           " " + std::to_string(value.bottom) + "}";
}

// The arguments as the recorders journal them, comma-separated.
template <class... A>
std::string formatArgs(const A&... args)
{
    std::string out;
    ((out += (out.empty() ? "" : ",") + format(args)), ...);
    return out;
}

inline std::string formatArgs(const std::vector<Arg>& args)
{
    std::string out;
    for (const Arg& arg : args)
        out += (out.empty() ? "" : ",") + std::visit([](const auto& value) { return format(value); }, arg);
    return out;
}

}  // namespace menu_recorder
