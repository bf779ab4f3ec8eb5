// IOrvaneToolbarEvents: what happens on the main window's toolbars.
//
// A report about one command or status area (slots 6 to 8) goes at once to
// the plug-in that owns it, named by the top byte of its routing ID, with the
// routing ID reduced to its low 24 bits; -1 queues it for every implementer.
// Every other report is queued for every plug-in that implements this
// interface, the caller included. The second (first, in slots 3 to 5) ID gets
// the caller's plug-in ID in its top byte when it is below 0x1000000. Every
// method returns S_OK. Call only on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "com/com.h"

// Unnamed value words are pointer-sized (passed on unread); IDs are 32-bit.
constexpr IID IID_IOrvaneToolbarEvents = makeGuid("{CC5A3BE1-C32F-4594-ADC2-43AFCD64A2CA}");

struct IOrvaneToolbarEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onToolbarLoaded(uint32_t toolbarId, std::shared_ptr<void> data, intptr_t value1,
                                                      const wchar_t* text, intptr_t value2) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onToolbarUnloaded(uint32_t toolbarId) = 0;                // 4
    virtual HRESULT STDMETHODCALLTYPE onToolbarContextChanged(uint32_t toolbarId, const wchar_t* text,
                                                              std::shared_ptr<void> data1,
                                                              std::shared_ptr<void> data2,
                                                              intptr_t value) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE onToolbarCommandExecuted(uint32_t commandId, uint32_t id,
                                                               std::shared_ptr<void> data, GUID value16,
                                                               const wchar_t* text, intptr_t value) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE onToolbarStatusAreaAdded(uint32_t statusAreaId, uint32_t id,
                                                               intptr_t value) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE onToolbarKeyDown(uint32_t commandId, uint32_t id, intptr_t value1,
                                                       intptr_t value2, intptr_t value3) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE onToolbarButtonChanged(intptr_t value, uint32_t id, GUID value16) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE onToolbarVisibilityChanged(intptr_t value, uint32_t id,
                                                                 bool visible) = 0;  // 10

protected:
    ~IOrvaneToolbarEvents() = default;
};
