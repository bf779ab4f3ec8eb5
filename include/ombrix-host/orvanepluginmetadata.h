// One plug-in's manifest data, filled by the configuration reader and later by
// the container (loaded library, created plug-in object). Always held through
// std::shared_ptr; the configuration's lists, the container's list and its
// interface map share the same entries.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "com/com.h"

struct IOrvanePlugin;

struct OrvanePluginMetadata {
    std::wstring name;
    std::wstring dll;                           // as written in the manifest
    HMODULE module = nullptr;                   // the loaded library (dlopen handle)
    CLSID classid = GUID_NULL;
    IOrvanePlugin* instance = nullptr;          // holds one reference once created
    std::vector<GUID> implements;
    std::vector<std::wstring> contextProviders; // lower-cased names
    // The same provider names as the manifest writes them, in the same order,
    // for loading (file names are case-sensitive); the container falls back to
    // the lower-cased names when the reader leaves this empty.
    std::vector<std::wstring> contextProviderFiles;
    uint32_t pluginID = 0;
    bool isCore = false;
    std::vector<std::wstring> conditions;
    // The folder of the manifest this entry came from, ending in '/': a
    // relative `dll` or context-provider name resolves against it.
    std::wstring manifestDir;
    // The canonical path of the loaded library file; empty until loaded.
    std::wstring loadedPath;
};

typedef std::vector<std::shared_ptr<OrvanePluginMetadata>> OrvanePluginVector;
typedef std::shared_ptr<OrvanePluginVector> OrvanePluginList;
