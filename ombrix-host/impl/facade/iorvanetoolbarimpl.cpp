/*
 * Passes each toolbar call to the facade engine with its Spec and its arguments in declared order.
 * Every row of the header's method table routes by argument 0, so toolbarId comes first in all ten
 * methods. Three calls have a rule table whose keys address arguments by position; for these,
 * moving or inserting a parameter shifts what the rules read unless the header's numbers move with
 * it.
 */
#include "impl/facade/iorvanetoolbarimpl.h"




namespace N = IOrvaneToolbarNamespace;

// Rule keys cover positions 0, 1, 2, 4, 7 and 8; value (3), descriptor (5) and data (6) have no
// key, so no rule can name them.
HRESULT IOrvaneToolbarImpl::addToolbarButton(uint32_t toolbarId, const wchar_t* toolbarType, uint32_t commandId,
                                             intptr_t value, const wchar_t* commandMetadata,
                                             ToolbarButtonDescriptor descriptor, std::shared_ptr<void> data,
                                             int32_t preferredPosition, int32_t buttonTemplate)
{
    OMBRIX_FACADE_CALL(N::addToolbarButtonSpec, toolbarId, toolbarType, commandId, value, commandMetadata, descriptor,
                       data, preferredPosition, buttonTemplate);
}

// The keys of this call cover positions 0 to 3 and 5 to 7, so value (4), value2 (8) and data (9)
// pass without one.
HRESULT IOrvaneToolbarImpl::updateToolbarButton(uint32_t toolbarId, uint32_t commandId, const wchar_t* tooltipText,
                                                int32_t remoteResId, intptr_t value, bool isChecked, bool isEnabled,
                                                const wchar_t* titleText, intptr_t value2, std::shared_ptr<void> data)
{
    OMBRIX_FACADE_CALL(N::updateToolbarButtonSpec, toolbarId, commandId, tooltipText, remoteResId, value, isChecked,
                       isEnabled, titleText, value2, data);
}

// This call has no rule table, so its texts don't go through the UI rules the way tooltipText and
// titleText of updateToolbarButton do.
HRESULT IOrvaneToolbarImpl::updateToolbarButtonTextFields(uint32_t toolbarId, uint32_t commandId, const wchar_t* text1,
                                                          const wchar_t* text2)
{
    OMBRIX_FACADE_CALL(N::updateToolbarButtonTextFieldsSpec, toolbarId, commandId, text1, text2);
}

HRESULT IOrvaneToolbarImpl::updateToolbarButtonImage(uint32_t toolbarId, uint32_t commandId, intptr_t value1,
                                                     intptr_t value2, intptr_t value3, intptr_t value4)
{
    OMBRIX_FACADE_CALL(N::updateToolbarButtonImageSpec, toolbarId, commandId, value1, value2, value3, value4);
}

HRESULT IOrvaneToolbarImpl::updateToolbarButtonState(uint32_t toolbarId, uint32_t commandId, bool flag1, bool flag2)
{
    OMBRIX_FACADE_CALL(N::updateToolbarButtonStateSpec, toolbarId, commandId, flag1, flag2);
}

HRESULT IOrvaneToolbarImpl::removeToolbarButton(uint32_t toolbarId, uint32_t commandId)
{
    OMBRIX_FACADE_CALL(N::removeToolbarButtonSpec, toolbarId, commandId);
}

HRESULT IOrvaneToolbarImpl::setToolbarButtonFocus(uint32_t toolbarId, uint32_t commandId, bool focus)
{
    OMBRIX_FACADE_CALL(N::setToolbarButtonFocusSpec, toolbarId, commandId, focus);
}

HRESULT IOrvaneToolbarImpl::setToolbarButtonPriority(uint32_t toolbarId, uint32_t commandId, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::setToolbarButtonPrioritySpec, toolbarId, commandId, value);
}

// statusAreaId sits at position 2, behind toolbarType, as commandId does in addToolbarButton; both
// rows carry 2 in the qualified column, where the other eight carry 1.
HRESULT IOrvaneToolbarImpl::addToolbarStatusArea(uint32_t toolbarId, const wchar_t* toolbarType, uint32_t statusAreaId,
                                                 const wchar_t* statusAreaMetadata, intptr_t value)
{
    OMBRIX_FACADE_CALL(N::addToolbarStatusAreaSpec, toolbarId, toolbarType, statusAreaId, statusAreaMetadata, value);
}

HRESULT IOrvaneToolbarImpl::removeToolbarStatusArea(uint32_t toolbarId, uint32_t statusAreaId)
{
    OMBRIX_FACADE_CALL(N::removeToolbarStatusAreaSpec, toolbarId, statusAreaId);
}
