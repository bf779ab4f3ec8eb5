// The facade recorder's protocol, shared by the recorder plug-ins
// (facade_recorder.cpp) and the tests that drive them.
//
// A facade recorder implements every facade interface of the runtime object,
// from the same method lists as the runtime's mixins, and journals each call
// it receives through pluginjournal.h: the event is the method's name, the
// arguments are formatArgs of the received values. A test makes facade calls
// from inside a recorder's library, so that the runtime takes that recorder
// for the caller: it resolves kCallSymbol in the calling recorder and passes
// the method's name and its arguments in order, each as the Arg alternative
// of the parameter's exact type. Around the call the recorder journals
//   calls:<method>      before it makes the call on its runtime object;
//   returned:<method>   after the call returned;
//   threw:<method>      when it threw, with the exception's text; the
//                       exception then goes on to the test.
// A receiver's line before "returned:" was delivered inside the call; one
// after it came later (queued). Wrong arguments throw std::invalid_argument.
//
// Answers: a receiver writes answerOf<T>(mark) through every raw out-pointer
// it gets (int32_t*, uint32_t*, HWND*), and appends answerOf<uint32_t>(mark)
// to a getActiveConversationsIds container; mark is 1 for facade_a, 2 for
// facade_b, 3 for facade_c. Unnamed words are never written through.
//
// Switches (OMBRIX_TEST_SWITCHES, "<plugin>.<switch>" or "*.<switch>"):
//   refuse       QueryInterface answers only IUnknown and IOrvanePlugin
//   answer       the queries whose last word is the address of an int32_t
//                answer (isContentDroppable, OnMeasureItem, OnDrawItem,
//                OnMenuChar, isDroppable, onDropped) journal ",saw=<value>"
//                after their arguments and write the plug-in's mark there
//   hideOnPress  onMenuItemPressed calls HideMenu with the menu ID it got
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

#include "com/bstr.h"
#include "com/com.h"
#include "ombrix/iorvanecustommenu.h"
#include "ombrix/iorvanehub.h"
#include "ombrix/iorvaneintegratedconversationwindow.h"
#include "ombrix/iorvanemessagebox.h"
#include "ombrix/iorvaneshellmenu.h"
#include "ombrix/iorvanetoolbar.h"
#include "ombrix/orvaneselectioncontext.h"
#include "orvaneutils/stringutils.h"

namespace facade_recorder {

// One argument of a call a recorder makes: the parameter's exact type.
// (HWND* is intptr_t*, BOOL* is int32_t*.)
using Arg = std::variant<uint32_t, int32_t, intptr_t, uintptr_t, bool, const wchar_t*, std::string, GUID,
                         std::shared_ptr<void>, std::shared_ptr<ShellMenuItemList>,
                         std::shared_ptr<ConversationIdList>, std::shared_ptr<OrvaneSelectionContextStruct>,
                         ToolbarButtonDescriptor, HubTabDescriptor, UserMessageDescriptor,
                         ConversationPaneDescriptor, CustomMenuRect, int32_t*, uint32_t*, intptr_t*>;
using Args = std::vector<Arg>;

// HRESULT FacadeRecorderCall(const char* method, const Args& args): the facade
// method's own result; its exception passes through.
using CallFn = HRESULT (*)(const char* method, const Args& args);
inline constexpr const char* kCallSymbol = "FacadeRecorderCall";

// What recorder `mark` writes through an out-pointer to T: the mark in the
// low byte of a pattern that fills every byte, so that a narrowed write shows.
template <class T>
constexpr T answerOf(int mark)
{
    uint64_t value = 0xA5A5A5A5A5A5A500ull | static_cast<uint64_t>(mark);
    return static_cast<T>(value);
}

// ---------------------------------------------------------------- journal text
// IDs in hex, numbers and words in decimal (all 64 bits of a word), texts
// quoted with everything outside printable ASCII escaped, BSTRs and narrow
// strings by their byte count, pointers and shared pointers as their target's
// address, structures field by field.

inline std::string escaped(uint32_t unit)
{
    if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\') return std::string(1, static_cast<char>(unit));
    char text[16];
    std::snprintf(text, sizeof text, "\\u{%x}", unit);
    return text;
}
inline std::string hexBytes(const void* data, size_t size)
{
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%02x", bytes[i]);
        out += text;
    }
    return out;
}
inline std::string address(const void* p)
{
    if (!p) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "@%" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

inline std::string format(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}
inline std::string format(int32_t value) { return std::to_string(value); }
inline std::string format(intptr_t word) { return std::to_string(word); }
inline std::string format(uintptr_t word) { return std::to_string(word); }
inline std::string format(bool flag) { return flag ? "true" : "false"; }
inline std::string format(const wchar_t* text)
{
    if (!text) return "null";
    std::string out = "\"";
    for (; *text; ++text) out += escaped(static_cast<uint32_t>(*text));
    return out + "\"";
}
// b<bytes>:<hex of every byte>: embedded zeros and an odd tail show.
inline std::string format(const CComBSTR& text)
{
    if (!text.m_str) return "null";
    UINT bytes = SysStringByteLen(text.m_str);
    std::string out = "b";
    out += std::to_string(bytes);
    out += ':';
    out += hexBytes(text.m_str, bytes);
    return out;
}
inline std::string format(const std::string& bytes)
{
    std::string out = "n";
    out += std::to_string(bytes.size());
    out += ":\"";
    for (unsigned char c : bytes) out += escaped(c);
    return out + "\"";
}
inline std::string format(const GUID& value) { return orvaneutils::toString(StringFromGUID(value)); }
template <class T>
std::string format(const std::shared_ptr<T>& shared)
{
    return address(shared.get());
}
// The shared item list with the command ID of each record.
inline std::string format(const std::shared_ptr<ShellMenuItemList>& items)
{
    if (!items) return "null";
    std::string out = "list" + address(items.get()) + "[";
    for (size_t i = 0; i < items->size(); ++i) {
        if (i) out += ',';
        out += (*items)[i] ? format((*items)[i]->commandId) : std::string("null");
    }
    return out + "]";
}
template <class T>
std::string format(T* pointer)
{
    return address(pointer);
}
inline std::string format(const ToolbarButtonDescriptor& d);
inline std::string format(const HubTabDescriptor& d);
inline std::string format(const UserMessageDescriptor& d);
inline std::string format(const ConversationPaneDescriptor& d);
inline std::string format(const CustomMenuRect& r);

// The values, formatted and joined by `separator`. Appended piece by piece:
// g++ 12 reports a false overlap (-Wrestrict) for "," + std::string
// temporaries in optimised builds.
template <class... T>
void appendJoined(std::string& out, const char* separator, const T&... values)
{
    bool first = true;
    ((out += first ? "" : separator, out += format(values), first = false), ...);
}
template <class... T>
void appendFields(std::string& out, const T&... fields)
{
    appendJoined(out, " ", fields...);
}
inline std::string format(const ToolbarButtonDescriptor& d)
{
    std::string out = "{";
    appendFields(out, d.text1, d.value2, d.value3, d.value4, d.flag5, d.flag6, d.text7, d.value8, d.value9);
    return out += '}';
}
inline std::string format(const HubTabDescriptor& d)
{
    std::string out = "{";
    appendFields(out, d.string1, d.string2, d.number1, d.number2, d.number3, d.flag1);
    return out += '}';
}
inline std::string format(const UserMessageDescriptor& d)
{
    std::string out = "{";
    appendFields(out, d.string1, d.string2, d.string3, d.string4, d.flag1, d.flag2, d.number1, d.number2, d.number3);
    out += " [";
    for (int i = 0; i < 4; ++i) {
        if (i) out += ' ';
        out += format(d.stringArray[i]);
    }
    return out += "]}";
}
inline std::string format(const ConversationPaneDescriptor& d)
{
    std::string out = "{";
    for (int i = 0; i < 9; ++i) {
        if (i) out += ' ';
        out += format(d.words[i]);
    }
    return out + "}";
}
inline std::string format(const CustomMenuRect& r)
{
    std::string out = "{";
    appendFields(out, r.left, r.top, r.right, r.bottom);
    return out += '}';
}
inline std::string format(const Arg& arg)
{
    return std::visit([](const auto& value) { return format(value); }, arg);
}

// The arguments as a receiver journals them, comma-separated.
template <class... A>
std::string formatArgs(const A&... args)
{
    std::string out;
    appendJoined(out, ",", args...);
    return out;
}
inline std::string formatArgs(const Args& args)
{
    std::string out;
    for (const Arg& arg : args) {
        if (!out.empty()) out += ',';
        out += format(arg);
    }
    return out;
}

}  // namespace facade_recorder
