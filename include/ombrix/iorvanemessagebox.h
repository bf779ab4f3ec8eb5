// IOrvaneMessageBox: user message boxes, shown and closed by the plug-ins
// that implement this interface.
//
// The runtime object answers this interface and hands each call to every
// plug-in that implements it, one after the other in the container's order,
// before the call returns; nothing is queued. `messageBoxId` gets the
// caller's plug-in ID in its top byte when it is below 0x1000000, so that an
// IOrvaneMessageBoxEvents::onMessageBoxClosed made with the ID an implementer
// received reaches the plug-in that asked for the message box. The value
// words are passed on bit for bit and never read: a word may carry an address
// through which an implementer answers the caller. Every method returns S_OK.
// Call only on the UI thread: any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/bstr.h"

constexpr IID IID_IOrvaneMessageBox = makeGuid("{AD65C6F2-6FCE-4209-98DD-A12084E12913}");

// The message of showUserMessage, passed by value: whoever receives it owns
// that copy, and every implementer gets a copy of its own, made just before
// its call. Copies duplicate the eight strings with their exact byte length
// (embedded zeros and odd lengths survive; null stays null, empty stays
// empty); a copy that runs out of memory throws CAtlException(E_OUTOFMEMORY)
// after freeing what it had copied. The host only carries it; the meaning of
// the fields is agreed between the plug-ins.
struct UserMessageDescriptor {
    CComBSTR string1;
    CComBSTR string2;
    CComBSTR string3;
    CComBSTR string4;
    bool flag1 = false;
    bool flag2 = false;
    int32_t number1 = 0;
    int32_t number2 = 0;
    int32_t number3 = 0;
    CComBSTR stringArray[4];
};

struct IOrvaneMessageBox : public IUnknown {
    // A copy of `descriptor` that runs out of memory throws CAtlException out
    // of this call: the implementers already called keep their copies, the
    // later ones are not called.
    virtual HRESULT STDMETHODCALLTYPE showUserMessage(uint32_t messageBoxId, intptr_t value,
                                                      UserMessageDescriptor descriptor, intptr_t value2,
                                                      intptr_t value3, intptr_t value4) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE closeAsynchronousUserMessage(uint32_t messageBoxId,
                                                                   intptr_t value) = 0;  // 4

protected:
    ~IOrvaneMessageBox() = default;
};
