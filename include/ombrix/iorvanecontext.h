// IOrvaneContext: named values from context-provider libraries, handed to
// every plug-in in initPlugin.
//
// Before it loads the plug-ins whose manifests name context providers, the
// host loads each provider library once and calls its exported GetFactory
// (OrvaneGetFactoryFn below); the name and value it gives are stored here.
// A plug-in is loaded only when every provider its manifest names delivered
// its value.
//
// Values are pointer-sized: a provider may hand over a pointer, and the host
// stores it unchanged without interpreting it. Names compare exactly (case
// matters). The context outlives every plug-in; it is not locked, and the
// host fills it on the UI thread before the plug-ins that read it are created.
#pragma once

#include <cstdint>

class IOrvaneContext {
public:
    // Stores `value` under `name`, replacing an earlier value. A null name
    // stores nothing.
    virtual void set(const wchar_t* name, uintptr_t value) = 0;
    // The value stored under `name`, or 0 for a name never set (or null).
    virtual uintptr_t get(const wchar_t* name) = 0;
    virtual ~IOrvaneContext() = default;
};

// The entry point of a context-provider library, exported as "GetFactory"
// (OMBRIX_PLUGIN_EXPORT, ombrix/iorvaneplugin.h). Both out-parameters are
// null / 0 on entry. The provider writes the name under which its value is
// stored (a zero-terminated text that the host copies at once; a null name
// stores nothing and the provider does not count as delivered) and the value.
// A provider that throws does not count as delivered either.
typedef void (*OrvaneGetFactoryFn)(const wchar_t** name, uintptr_t* value);
