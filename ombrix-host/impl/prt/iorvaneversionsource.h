// Where the usage analytics read the client's version: the runtime object
// implements it (its IOmbrix getVersionInfo has the same form), tests fake it.
#pragma once

#include <cstdint>

#include "com/com.h"

class IOrvaneVersionSource {
public:
    // Fills `version` with the four version numbers and `created` with the
    // executable's creation time; either may be null. Any thread.
    virtual void STDMETHODCALLTYPE getVersionInfo(uint32_t* version, SYSTEMTIME* created) = 0;

protected:
    ~IOrvaneVersionSource() = default;
};
