// The hub recorders' calling side and journal text, shared by the recorder
// plug-ins (hub_recorder.cpp) and the tests that drive them.
//
// A test makes a facade call from inside a recorder library, so that the
// runtime sees that plug-in as the caller: it resolves HubRecorderCall in the
// calling recorder and passes the method's name and its arguments in order,
// each as the Arg alternative of the parameter's exact type. The call is made
// on the runtime object the recorder got in initPlugin; afterwards the
// recorder journals "returned" (or "threw" with the exception's text), so a
// delivery journaled before that line happened inside the call.
//
// Every recorder journals each facade call it receives as one line whose
// event is the method's name and whose arguments are formatArgs of the
// received values; a test formats what it expects with the same functions.
#pragma once

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "com/bstr.h"
#include "ombrix/iorvanehub.h"

struct OrvaneSelectionContextStruct;

namespace hub_recorder {

using Arg = std::variant<uint32_t, int32_t, intptr_t, bool, const wchar_t*, std::shared_ptr<void>,
                         std::shared_ptr<OrvaneSelectionContextStruct>, std::string, HubTabDescriptor>;
using Args = std::vector<Arg>;

// HRESULT HubRecorderCall(const char* method, const Args* args): the facade
// method's result, or E_FAIL when it threw.
using CallFn = HRESULT (*)(const char* method, const Args* args);
inline constexpr const char* kCallSymbol = "HubRecorderCall";

// Journal text: IDs in hex, numbers in decimal, texts quoted with everything
// outside printable ASCII (and the separators) escaped, BSTRs and narrow
// strings with their byte length, shared pointers as their object's address.
inline void escapeUnit(std::string& out, uint32_t unit)
{
    if (unit >= 0x20 && unit < 0x7F && unit != '"' && unit != '\\' && unit != '|') {
        out += static_cast<char>(unit);
    } else {
        char text[16];
        std::snprintf(text, sizeof text, "\\x%X;", unit);
        out += text;
    }
}

inline std::string format(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", id);
    return text;
}
inline std::string format(int32_t value) { return std::to_string(value); }
inline std::string format(intptr_t word) { return "w" + std::to_string(word); }
inline std::string format(bool flag) { return flag ? "true" : "false"; }
inline std::string format(const wchar_t* text)
{
    if (!text) return "null";
    std::string out = "\"";
    for (; *text; ++text) escapeUnit(out, static_cast<uint32_t>(*text));
    return out + "\"";
}
inline std::string format(const CComBSTR& text)
{
    if (!text.m_str) return "null";
    UINT bytes = text.ByteLength();
    std::string out = std::to_string(bytes) + "b\"";
    const unsigned char* raw = reinterpret_cast<const unsigned char*>(text.m_str);
    for (UINT i = 0; i < bytes / sizeof(wchar_t); ++i) escapeUnit(out, static_cast<uint32_t>(text.m_str[i]));
    for (UINT i = bytes - bytes % sizeof(wchar_t); i < bytes; ++i) escapeUnit(out, raw[i]);  // a tail byte by byte
    return out + "\"";
}
inline std::string format(const std::string& bytes)
{
    std::string out = std::to_string(bytes.size()) + "n\"";
    for (unsigned char c : bytes) escapeUnit(out, c);
    return out + "\"";
}
template <class T>
std::string format(const std::shared_ptr<T>& shared)
{
    if (!shared) return "null";
    char text[32];
    std::snprintf(text, sizeof text, "@%" PRIxPTR, reinterpret_cast<uintptr_t>(shared.get()));
    return text;
}
inline std::string format(const HubTabDescriptor& d)
{
    return "{" + format(d.string1) + "," + format(d.string2) + "," + format(d.number1) + "," + format(d.number2) + "," +
           format(d.number3) + "," + format(d.flag1) + "}";
}
inline std::string format(const Arg& arg)
{
    return std::visit([](const auto& value) { return format(value); }, arg);
}

template <class... A>
std::string formatArgs(const A&... args)
{
    std::string out;
    ((out += (out.empty() ? "" : "|") + format(args)), ...);
    return out;
}
inline std::string formatArgs(const Args& args)
{
    std::string out;
    for (const Arg& arg : args) out += (out.empty() ? "" : "|") + format(arg);
    return out;
}

}  // namespace hub_recorder
