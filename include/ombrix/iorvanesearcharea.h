// IOrvaneSearchArea: a search box in a search area, and what is done to it.
//
// A plug-in names its search area by an ID of its own: `searchAreaID` below
// 0x1000000 gets the caller's plug-in ID in its top byte, and every
// implementer receives it whole. That qualified ID is the routing ID with
// which the implementers report on the box through IOrvaneSearchAreaEvents,
// which leads the reports back to the caller. No call is directed to one
// plug-in: RemoveSearchBox and HideSearchOverlay call every plug-in that
// implements this interface at once, inside the call (the caller too, when it
// implements it); every other method is queued for every implementer and
// returns before any of them sees it. So a removal overtakes an insertion
// still in the queue: a box inserted and removed in one go is seen removed
// first. InsertSearchBox applies the UI rules first (keys: searchAreaName,
// searchBoxPromptText and buttonTypes; the rules may rewrite every argument
// but `value` and `payload`, or drop the call). `payload` is shared with the
// receivers and never read by the host; `narrowText` is copied byte for
// byte, so host and plug-ins must share one standard library. Window handles
// and unnamed values are pointer-sized. Every method returns S_OK. Call only
// on the UI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "com/com.h"

constexpr IID IID_IOrvaneSearchArea = makeGuid("{D6F0AFAA-7927-4EC2-B8B5-6C1A2204A28F}");

struct IOrvaneSearchArea : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE InsertSearchBox(uint32_t searchAreaID, intptr_t searchAreaHWND,
                                                      const wchar_t* searchAreaName,
                                                      const wchar_t* searchBoxPromptText, intptr_t value,
                                                      bool setFocus, std::shared_ptr<void> payload,
                                                      const wchar_t* buttonTypes, int32_t searchResultView,
                                                      bool searchCiOnly) = 0;                                  // 3
    virtual HRESULT STDMETHODCALLTYPE RemoveSearchBox(uint32_t searchAreaID) = 0;                              // 4
    virtual HRESULT STDMETHODCALLTYPE HideSearchOverlay(uint32_t searchAreaID) = 0;                            // 5
    virtual HRESULT STDMETHODCALLTYPE PopulateSearchBox(uint32_t searchAreaID, std::shared_ptr<void> payload) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE SetSearchBoxFocus(uint32_t searchAreaID, bool flag) = 0;                 // 7
    virtual HRESULT STDMETHODCALLTYPE SetSearchBoxPromptText(uint32_t searchAreaID, const wchar_t* text,
                                                             std::string narrowText) = 0;                     // 8
    virtual HRESULT STDMETHODCALLTYPE SetSearchOverlayOffset(uint32_t searchAreaID, intptr_t value, intptr_t value2,
                                                             intptr_t value3, intptr_t value4) = 0;           // 9
    virtual HRESULT STDMETHODCALLTYPE EnableSearchBox(uint32_t searchAreaID, bool flag) = 0;                   // 10
    virtual HRESULT STDMETHODCALLTYPE AddSearchOverlayButton(uint32_t searchAreaID, intptr_t value,
                                                             const wchar_t* text, const wchar_t* text2,
                                                             intptr_t value2, const wchar_t* text3) = 0;      // 11
    virtual HRESULT STDMETHODCALLTYPE RemoveSearchOverlayButton(uint32_t searchAreaID, intptr_t value) = 0;    // 12
    virtual HRESULT STDMETHODCALLTYPE EnableCallButton() = 0;                                                  // 13
    virtual HRESULT STDMETHODCALLTYPE DisableCallButton() = 0;                                                 // 14
    virtual HRESULT STDMETHODCALLTYPE EnableCallCapability() = 0;                                              // 15
    virtual HRESULT STDMETHODCALLTYPE DisableCallCapability() = 0;                                             // 16
    virtual HRESULT STDMETHODCALLTYPE DoDefaultAction(uint32_t searchAreaID, std::shared_ptr<void> payload) = 0;  // 17

protected:
    ~IOrvaneSearchArea() = default;
};
