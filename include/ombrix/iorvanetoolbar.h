// IOrvaneToolbar: buttons and status areas on the client's toolbars.
//
// The runtime object answers this interface and hands each call to the
// plug-in that owns the toolbar named by `toolbarId` (its top byte), at once,
// with `toolbarId` reduced to its low 24 bits; a `toolbarId` of -1 queues the
// call for every plug-in that implements IOrvaneToolbar, and the caller's call
// returns before any of them sees it. The plug-in that draws the toolbars
// implements the same interface. A command or status-area ID below 0x1000000
// gets the caller's plug-in ID in its top byte on the way. Every method
// returns S_OK. Call only on the UI thread: any other thread gets a
// std::runtime_error.
#pragma once

#include <cstdint>
#include <memory>

#include "com/bstr.h"

constexpr IID IID_IOrvaneToolbar = makeGuid("{DAA0296E-B57E-427C-BC86-352E23D95432}");

// Unnamed value words are pointer-sized: the host passes them on unread, and
// they may carry a pointer or a handle. IDs, positions and flags are 32-bit.
//
// The button descriptor of addToolbarButton, passed by value: whoever
// receives it owns that copy. Copies duplicate both strings with their exact
// byte length; a copy that runs out of memory throws CAtlException
// (E_OUTOFMEMORY) after freeing what it had copied. The host only carries it;
// the meaning of the fields is agreed between the plug-ins.
struct ToolbarButtonDescriptor {
    CComBSTR text1;
    int32_t value2 = 0;
    int32_t value3 = 0;
    int32_t value4 = 0;
    bool flag5 = false;
    bool flag6 = false;
    CComBSTR text7;
    int32_t value8 = 0;
    int32_t value9 = 0;
};

struct IOrvaneToolbar : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE addToolbarButton(uint32_t toolbarId, const wchar_t* toolbarType,
                                                       uint32_t commandId, intptr_t value,
                                                       const wchar_t* commandMetadata,
                                                       ToolbarButtonDescriptor descriptor,
                                                       std::shared_ptr<void> data, int32_t preferredPosition,
                                                       int32_t buttonTemplate) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE updateToolbarButton(uint32_t toolbarId, uint32_t commandId,
                                                          const wchar_t* tooltipText, int32_t remoteResId,
                                                          intptr_t value, bool isChecked, bool isEnabled,
                                                          const wchar_t* titleText, intptr_t value2,
                                                          std::shared_ptr<void> data) = 0;  // 4
    virtual HRESULT STDMETHODCALLTYPE updateToolbarButtonTextFields(uint32_t toolbarId, uint32_t commandId,
                                                                    const wchar_t* text1,
                                                                    const wchar_t* text2) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE updateToolbarButtonImage(uint32_t toolbarId, uint32_t commandId,
                                                               intptr_t value1, intptr_t value2, intptr_t value3,
                                                               intptr_t value4) = 0;  // 6
    virtual HRESULT STDMETHODCALLTYPE updateToolbarButtonState(uint32_t toolbarId, uint32_t commandId, bool flag1,
                                                               bool flag2) = 0;  // 7
    virtual HRESULT STDMETHODCALLTYPE removeToolbarButton(uint32_t toolbarId, uint32_t commandId) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE setToolbarButtonFocus(uint32_t toolbarId, uint32_t commandId,
                                                            bool focus) = 0;  // 9
    virtual HRESULT STDMETHODCALLTYPE setToolbarButtonPriority(uint32_t toolbarId, uint32_t commandId,
                                                               intptr_t value) = 0;  // 10
    virtual HRESULT STDMETHODCALLTYPE addToolbarStatusArea(uint32_t toolbarId, const wchar_t* toolbarType,
                                                           uint32_t statusAreaId, const wchar_t* statusAreaMetadata,
                                                           intptr_t value) = 0;  // 11
    virtual HRESULT STDMETHODCALLTYPE removeToolbarStatusArea(uint32_t toolbarId, uint32_t statusAreaId) = 0;  // 12

protected:
    ~IOrvaneToolbar() = default;
};
