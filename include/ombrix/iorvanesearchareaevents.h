// IOrvaneSearchAreaEvents: what happens in the search boxes, reported by the
// plug-in that shows them.
//
// A report on one box (slots 3 to 10 and 16) passes the box's search area ID
// as IOrvaneSearchArea handed it to the implementers: it goes at once, inside
// the call, to the plug-in named by the ID's top byte alone, with the ID
// reduced to that plug-in's own low 24 bits; -1 queues it for every
// implementer instead. An ID below 0x1000000 is not the caller's: it names
// plug-in 0. The other reports (slots 11 to 15 and 19) are queued for every
// implementer, whatever their values hold; ShowLinesList and HideLinesList
// call every implementer at once. A directed report therefore overtakes an
// earlier queued one. Nothing is qualified. `payload` is shared with the
// receivers and never read by the host; unnamed values are pointer-sized.
// Every method returns S_OK. Call only on the UI thread.
#pragma once

#include <cstdint>
#include <memory>

#include "com/com.h"

constexpr IID IID_IOrvaneSearchAreaEvents = makeGuid("{C42AF1DC-2A5F-438F-9F94-9F81C6E6AEB2}");

struct IOrvaneSearchAreaEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE onSearchboxSelection(uint32_t searchAreaID, std::shared_ptr<void> payload) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onSearchboxAction(uint32_t searchAreaID, std::shared_ptr<void> payload) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE onSearchboxFocus(uint32_t searchAreaId, bool flag) = 0;                    // 5
    virtual HRESULT STDMETHODCALLTYPE onSearchboxOverlayDisplayed(uint32_t searchAreaId, bool flag) = 0;         // 6
    virtual HRESULT STDMETHODCALLTYPE onSearchboxPreEscapePressed(uint32_t searchAreaId) = 0;                    // 7
    virtual HRESULT STDMETHODCALLTYPE onSearchboxEscapePressed(uint32_t searchAreaId, bool flag) = 0;            // 8
    virtual HRESULT STDMETHODCALLTYPE onSearchboxOverlaySelection(uint32_t searchAreaId,
                                                                  std::shared_ptr<void> payload) = 0;           // 9
    virtual HRESULT STDMETHODCALLTYPE onSearchboxPreActionEnter(uint32_t searchAreaId,
                                                                std::shared_ptr<void> payload) = 0;             // 10
    virtual HRESULT STDMETHODCALLTYPE onSearchBoxInserted(intptr_t value, const wchar_t* text,
                                                          const wchar_t* text2) = 0;                            // 11
    virtual HRESULT STDMETHODCALLTYPE onSearchBoxRemoved(intptr_t value) = 0;                                    // 12
    virtual HRESULT STDMETHODCALLTYPE onSearchOverlayButtonClicked(intptr_t value, intptr_t value2,
                                                                   std::shared_ptr<void> payload) = 0;          // 13
    virtual HRESULT STDMETHODCALLTYPE onSearchboxTextChanged(intptr_t value, std::shared_ptr<void> payload) = 0;  // 14
    virtual HRESULT STDMETHODCALLTYPE onCallButtonClicked(intptr_t value, std::shared_ptr<void> payload) = 0;    // 15
    virtual HRESULT STDMETHODCALLTYPE onCallButtonFocus(uint32_t searchAreaId, bool flag) = 0;                   // 16
    virtual HRESULT STDMETHODCALLTYPE ShowLinesList() = 0;                                                       // 17
    virtual HRESULT STDMETHODCALLTYPE HideLinesList() = 0;                                                       // 18
    virtual HRESULT STDMETHODCALLTYPE onSearchboxKeyDownAction(intptr_t value, intptr_t value2,
                                                               intptr_t value3) = 0;                            // 19

protected:
    ~IOrvaneSearchAreaEvents() = default;
};
