// IOrvaneDiagnostics: server-health entries and hub status bars.
//
// Every call is queued for every plug-in that implements this interface, the
// caller included, and returns before any of them sees it; calls reach them
// in the order they were made. The first argument is the caller's own ID for
// the entry or status bar: below 0x1000000 it gets the caller's plug-in ID in
// its top byte, so two plug-ins' entries never share an ID while one
// plug-in's removal carries the ID of its own insertion. The host keeps no
// record of entries or status bars. Unnamed values are pointer-sized and
// passed on unread. Every method returns S_OK. Call only on the UI thread.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneDiagnostics = makeGuid("{E3C379ED-0473-490F-9843-15F0FB06058C}");

struct IOrvaneDiagnostics : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE addUpdateServerHealth(uint32_t serverHealthID, const wchar_t* text,
                                                            const wchar_t* text2, const wchar_t* text3,
                                                            intptr_t value) = 0;                          // 3
    virtual HRESULT STDMETHODCALLTYPE removeServerHealth(uint32_t serverHealthID) = 0;                    // 4
    virtual HRESULT STDMETHODCALLTYPE InsertHubStatusbar(uint32_t hubStatusbarID, intptr_t value,
                                                         const wchar_t* text) = 0;                        // 5
    virtual HRESULT STDMETHODCALLTYPE RemoveHubStatusbar(uint32_t hubStatusbarID) = 0;                    // 6

protected:
    ~IOrvaneDiagnostics() = default;
};
