// OrvaneContext: the container's own plug-in context, a map from name to
// pointer-sized value.
//
// Names compare exactly, code unit by code unit; a name never set reads as 0.
// Not locked: the container fills it on the UI thread before the plug-ins
// that read it are created.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "ombrix/iorvanecontext.h"
#include "ombrix-host/hostexport.h"

class OMBRIX_HOST_API OrvaneContext : public IOrvaneContext {
public:
    OrvaneContext() = default;
    ~OrvaneContext() override = default;

    void set(const wchar_t* name, uintptr_t value) override;
    uintptr_t get(const wchar_t* name) override;

private:
    std::map<std::wstring, uintptr_t> m_values;
};
