// IOrvaneDragAndDropEvents: the drag-and-drop question isDroppable and the
// notice onDropped.
//
// The runtime object answers this interface and calls every plug-in that
// implements it, one after the other in the container's order, with the
// caller's words unchanged, before the call returns; nothing is queued. The
// words are pointer-sized and never read: the answer to isDroppable comes back
// only through memory a word points to, where each implementer sees what the
// earlier ones wrote and the last one's value stands when the call returns.
// Every method returns S_OK. Call only on the UI thread: any other thread gets
// a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneDragAndDropEvents = makeGuid("{53B52823-3EDF-4705-B574-326F77560BD2}");

struct IOrvaneDragAndDropEvents : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE isDroppable(intptr_t value1, intptr_t value2) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE onDropped(intptr_t value) = 0;                      // 4

protected:
    ~IOrvaneDragAndDropEvents() = default;
};
