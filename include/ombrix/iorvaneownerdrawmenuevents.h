// IOrvaneOwnerDrawMenuEvents: the measure, draw and menu-character
// notifications of owner-drawn menus.
//
// The runtime object answers this interface and calls every plug-in that
// implements it, one after the other in the container's order, with the
// caller's words unchanged, before the call returns; nothing is queued. The
// words are pointer-sized and never read: an answer comes back only through
// memory a word points to, where each implementer sees what the earlier ones
// wrote and the last one's value stands when the call returns. Every method
// returns S_OK. Call only on the UI thread: any other thread gets a
// std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneOwnerDrawMenuEvents = makeGuid("{A33876A3-0A41-4D1A-81D5-DE1967D0F87D}");

struct IOrvaneOwnerDrawMenuEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnMeasureItem(intptr_t value1, intptr_t value2) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE OnDrawItem(intptr_t value1, intptr_t value2) = 0;     // 4
    virtual HRESULT STDMETHODCALLTYPE OnMenuChar(intptr_t value1, intptr_t value2, intptr_t value3,
                                                 intptr_t value4) = 0;  // 5

protected:
    ~IOrvaneOwnerDrawMenuEvents() = default;
};
