// The test plug-ins' paths and their journal, for tests that load them.
//
// The recorder plug-ins (recorder_a.so to recorder_d.so, built from one
// source) append one line per call they receive to the file that
// OMBRIX_TEST_JOURNAL names; a Journal object sets that variable to a fresh
// file for its own life and reads the lines back. Switches that make a
// recorder misbehave go in OMBRIX_TEST_SWITCHES as "<plugin>.<switch>" items
// (setSwitches). See recorder.cpp for the line format and the switches.
#pragma once

#include <dlfcn.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ombrix_test {

namespace plugins {
inline const std::string recorderA = OMBRIX_PLUGIN_RECORDER_A;
inline const std::string recorderB = OMBRIX_PLUGIN_RECORDER_B;
inline const std::string recorderC = OMBRIX_PLUGIN_RECORDER_C;
inline const std::string recorderD = OMBRIX_PLUGIN_RECORDER_D;
inline const std::string toolbarA = OMBRIX_PLUGIN_TOOLBAR_A;
inline const std::string toolbarB = OMBRIX_PLUGIN_TOOLBAR_B;
inline const std::string noEntry = OMBRIX_PLUGIN_NOENTRY;
inline const std::string refuse = OMBRIX_PLUGIN_REFUSE;
inline const std::string failCreate = OMBRIX_PLUGIN_FAILCREATE;
inline const std::string unresolved = OMBRIX_PLUGIN_UNRESOLVED;
inline const std::string notAPlugin = OMBRIX_PLUGIN_NOTAPLUGIN;  // a text file
inline const std::string goodProvider = OMBRIX_PLUGIN_GOODPROVIDER;
inline const std::string noFactoryProvider = OMBRIX_PLUGIN_NOFACTORY;
inline const std::string throwProvider = OMBRIX_PLUGIN_THROWPROVIDER;
inline const std::string nullNameProvider = OMBRIX_PLUGIN_NULLNAMEPROVIDER;
inline const std::string dir = OMBRIX_TEST_PLUGIN_DIR;
}  // namespace plugins

// The class ID every recorder's factory answers.
inline constexpr const wchar_t* kRecorderClsid = L"{6A1F0C3E-2B7D-4E59-9C84-0D3B5E7A1F20}";

struct JournalEntry {
    std::string plugin;  // library file name without ".so"
    std::string event;   // method name, or DllGetClassObject, CreateInstance, released
    uint32_t threadId = 0;
    bool onUiThread = false;
    std::string args;
};

class Journal {
public:
    // The journal file lives in `dir` (a test's scratch folder).
    explicit Journal(const std::string& dir) : m_path(dir + "journal.txt")
    {
        std::remove(m_path.c_str());
        ::setenv("OMBRIX_TEST_JOURNAL", m_path.c_str(), 1);
    }
    ~Journal()
    {
        ::unsetenv("OMBRIX_TEST_JOURNAL");
        ::unsetenv("OMBRIX_TEST_SWITCHES");
        ::unsetenv("OMBRIX_TEST_READ_CONTEXT");
    }
    Journal(const Journal&) = delete;
    Journal& operator=(const Journal&) = delete;

    // Comma-separated "<plugin>.<switch>" items, e.g. "recorder_b.throwInInit".
    static void setSwitches(const std::string& switches) { ::setenv("OMBRIX_TEST_SWITCHES", switches.c_str(), 1); }
    // Context names each recorder's initPlugin reads and journals.
    static void setContextNamesToRead(const std::string& names)
    {
        ::setenv("OMBRIX_TEST_READ_CONTEXT", names.c_str(), 1);
    }

    std::vector<JournalEntry> entries() const
    {
        std::vector<JournalEntry> out;
        std::ifstream in(m_path);
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> parts;
            std::stringstream fields(line);
            std::string part;
            while (std::getline(fields, part, '\t'))
                parts.push_back(part);
            parts.resize(5);
            JournalEntry e;
            e.plugin = parts[0];
            e.event = parts[1];
            e.threadId = parts[2].empty() ? 0 : static_cast<uint32_t>(std::stoul(parts[2]));
            e.onUiThread = parts[3] == "1";
            e.args = parts[4];
            out.push_back(e);
        }
        return out;
    }
    // "<plugin>:<event>" for every line (of one event only, when given), in order.
    std::vector<std::string> sequence(const std::string& event = std::string()) const
    {
        std::vector<std::string> out;
        for (const auto& e : entries())
            if (event.empty() || e.event == event) out.push_back(e.plugin + ":" + e.event);
        return out;
    }
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

// Resolves a C function of a library that is already loaded (the same handle
// the host got); null when the library is not loaded.
template <class F>
F loadedSymbol(const std::string& library, const char* symbol)
{
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return nullptr;
    void* address = ::dlsym(handle, symbol);
    ::dlclose(handle);  // drops only the reference RTLD_NOLOAD took
    return reinterpret_cast<F>(address);
}

inline bool isLoaded(const std::string& library)
{
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

}  // namespace ombrix_test
