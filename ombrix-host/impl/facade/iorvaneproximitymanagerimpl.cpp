/*
 * Announces proximity statusbars and name strips to every implementer. The ID is argument 0 in all
 * four methods and is qualified in each, so an insert and its remove name the item alike.
 */
#include "impl/facade/iorvaneproximitymanagerimpl.h"

namespace N = IOrvaneProximityManagerNamespace;

// kStatusbarRules finds the arguments by position, ID 0, area 1 and name 2, so they must be passed
// in this order.
HRESULT IOrvaneProximityManagerImpl::InsertProximityStatusbar(uint32_t statusbarID, intptr_t statusbarAreaHobr,
                                                              const wchar_t* statusbarName)
{
    OMBRIX_FACADE_CALL(N::InsertProximityStatusbarSpec, statusbarID, statusbarAreaHobr, statusbarName);
}

// Broadcast, so it does not queue up behind an insert of the same ID.
HRESULT IOrvaneProximityManagerImpl::RemoveProximityStatusbar(uint32_t statusbarID)
{
    OMBRIX_FACADE_CALL(N::RemoveProximityStatusbarSpec, statusbarID);
}

HRESULT IOrvaneProximityManagerImpl::InsertProximityNameStrip(uint32_t namestripID, intptr_t namestripAreaHobr,
                                                              const wchar_t* namestripName)
{
    OMBRIX_FACADE_CALL(N::InsertProximityNameStripSpec, namestripID, namestripAreaHobr, namestripName);
}

HRESULT IOrvaneProximityManagerImpl::RemoveProximityNameStrip(uint32_t namestripID)
{
    OMBRIX_FACADE_CALL(N::RemoveProximityNameStripSpec, namestripID);
}
