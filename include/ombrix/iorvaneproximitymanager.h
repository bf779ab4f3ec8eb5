// IOrvaneProximityManager: proximity status bars and name strips, shown in
// an area given by its handle by the plug-ins that implement this interface.
//
// The runtime object answers this interface. The insert methods are queued
// for every implementer, the caller included when it implements the
// interface; the call returns before any of them sees it. The UI rules may
// change their three arguments or drop the call first (rule keys: the name
// as condition; the ID, the area handle and the name as actions). The remove
// methods reach every implementer, one after the other in the container's
// order, before the call returns, so a remove overtakes an insert still
// waiting in the queue. The ID gets the caller's plug-in ID in its top byte
// when it is below 0x1000000, also when a rule supplied it; any other value,
// -1 included, is passed on unchanged and never routes the call. The host
// keeps no record of what was inserted. Every method returns S_OK. Call only
// on the UI thread: any other thread gets a std::runtime_error.
#pragma once

#include <cstdint>

#include "com/com.h"

constexpr IID IID_IOrvaneProximityManager = makeGuid("{E1151A37-76E9-4E57-9F0C-CF35BB04F2FE}");

struct IOrvaneProximityManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE InsertProximityStatusbar(uint32_t statusbarID, intptr_t statusbarAreaHobr,
                                                               const wchar_t* statusbarName) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE RemoveProximityStatusbar(uint32_t statusbarID) = 0;           // 4
    virtual HRESULT STDMETHODCALLTYPE InsertProximityNameStrip(uint32_t namestripID, intptr_t namestripAreaHobr,
                                                               const wchar_t* namestripName) = 0;  // 5
    virtual HRESULT STDMETHODCALLTYPE RemoveProximityNameStrip(uint32_t namestripID) = 0;           // 6

protected:
    ~IOrvaneProximityManager() = default;
};
