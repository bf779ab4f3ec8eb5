// The conversation recorders: test plug-ins that implement the message box,
// message box events, notification manager, integrated conversation window,
// proximity manager and multiline manager interfaces, and that make calls on
// the runtime object from their own library code, so that the host
// identifies them as the caller.
//
// conv_recorder_a.so, _b.so and _c.so are one source built three times. Each
// journals through OMBRIX_TEST_JOURNAL in the format of testplugins.h: one
// line per call it receives (event = the method's name, args = its arguments
// as formatArgs writes them), and around each call it makes a "calling" and a
// "returned" line (args = the method's name), so a test sees whether a
// receiver ran inside the caller's call or after it. A call that throws has
// no "returned" line.
//
// Answers: a receiver writes answerOf<T>(mark) through every raw out-pointer
// it gets and appends answerOf<uint32_t>(mark) to a getActiveConversationsIds
// container; mark is 1 for _a, 2 for _b, 3 for _c. It never writes through the
// notification manager's out locations, which are plain words to it.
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

#include "ombrix/iorvaneintegratedconversationwindow.h"
#include "ombrix/iorvanemessagebox.h"
#include "ombrix/iorvanemessageboxevents.h"
#include "ombrix/iorvanemultilinemanager.h"
#include "ombrix/iorvanenotificationmanager.h"
#include "ombrix/iorvaneproximitymanager.h"

namespace conv_recorder {

// One argument of a call a recorder makes: the exact type of the parameter.
// (HWND* is intptr_t*, BOOL* is int32_t*.)
using Arg = std::variant<uint32_t, intptr_t, uintptr_t, bool, const wchar_t*, std::shared_ptr<void>,
                         std::shared_ptr<ConversationIdList>, UserMessageDescriptor, ConversationPaneDescriptor,
                         int32_t*, uint32_t*, intptr_t*>;

// The object behind the notifications the tests pass; recorders journal its
// name.
struct Shared {
    std::string name;
};

// Exported by each recorder as "ConvRecorderCall": calls `method` (any method
// of the interfaces above, by name) on the runtime object the plug-in was
// given, with `args`, from the plug-in's own code. E_NOINTERFACE when the
// plug-in has no runtime, the runtime does not answer the interface or the
// name is unknown; E_INVALIDARG when the arguments do not fit the method.
// Exceptions of the call pass through.
typedef HRESULT (*CallFn)(const char* method, const std::vector<Arg>& args);

// What recorder `mark` writes through an out-pointer to T: the mark in the
// low byte of a pattern that fills every byte, so that a narrowed write shows.
template <class T>
constexpr T answerOf(int mark)
{
    uint64_t value = 0xA5A5A5A5A5A5A500ull | static_cast<uint64_t>(mark);
    return static_cast<T>(value);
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

inline std::string format(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08" PRIx32, value);
    return text;
}
// Pointer-sized words print all 64 bits, so a word cut to 32 bits shows.
inline std::string format(uintptr_t value)
{
    char text[24];
    std::snprintf(text, sizeof text, "0x%016" PRIxPTR, value);
    return text;
}
inline std::string format(intptr_t value) { return format(static_cast<uintptr_t>(value)); }
inline std::string format(bool value) { return value ? "true" : "false"; }
// A wide string up to its terminating zero; anything but printable ASCII as \u{hex}.
inline std::string format(const wchar_t* value)
{
    if (!value) return "null";
    std::string out = "\"";
    for (; *value; ++value) {
        if (*value >= 0x20 && *value < 0x7F && *value != L'\\' && *value != L'"') {
            out += static_cast<char>(*value);
        } else {
            char text[16];
            std::snprintf(text, sizeof text, "\\u{%x}", static_cast<unsigned>(*value));
            out += text;
        }
    }
    return out + "\"";
}
// A BSTR by its stored byte count: b<bytes>:<hex of every byte>.
inline std::string formatBstr(BSTR value)
{
    if (!value) return "null";
    UINT bytes = SysStringByteLen(value);
    return "b" + std::to_string(bytes) + ":" + hexBytes(value, bytes);
}
inline std::string format(const std::shared_ptr<void>& value)
{
    return value ? "sp:" + static_cast<const Shared*>(value.get())->name : "sp:null";
}
inline std::string format(const std::shared_ptr<ConversationIdList>& value) { return value ? "ids" : "ids:null"; }
inline std::string format(const UserMessageDescriptor& d)
{
    std::string out = "{" + formatBstr(d.string1) + " " + formatBstr(d.string2) + " " + formatBstr(d.string3) + " " +
                      formatBstr(d.string4) + " " + format(d.flag1) + " " + format(d.flag2) + " " +
                      std::to_string(d.number1) + " " + std::to_string(d.number2) + " " + std::to_string(d.number3) +
                      " [";
    for (int i = 0; i < 4; ++i) out += (i ? " " : "") + formatBstr(d.stringArray[i]);
    return out + "]}";
}
inline std::string format(const ConversationPaneDescriptor& d)
{
    std::string out = "{";
    for (int i = 0; i < 9; ++i) {
        char text[16];
        std::snprintf(text, sizeof text, "%s%08" PRIx32, i ? " " : "", d.words[i]);
        out += text;
    }
    return out + "}";
}
// Out-pointers by address, so a test can tell its own variable.
template <class T>
std::string format(T* value)
{
    return value ? "@" + format(reinterpret_cast<uintptr_t>(value)) : "@null";
}

// The arguments as the recorders journal them, comma-separated.
template <class... A>
std::string formatArgs(const A&... args)
{
    std::string out;
    bool first = true;
    ((out += (first ? "" : ",") + format(args), first = false), ...);
    return out;
}

}  // namespace conv_recorder
