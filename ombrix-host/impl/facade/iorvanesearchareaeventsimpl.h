// The runtime object's IOrvaneSearchAreaEvents: reports about one search box
// go at once to the plug-in named by the search area ID's top byte (or, for
// -1, are queued for every implementer); the others are queued for every
// implementer, and ShowLinesList and HideLinesList call every implementer at
// once. Nothing is qualified. UI thread only.
#pragma once

#include "impl/facade/facaderuntime.h"
#include "impl/facade/internal/facadeengine.h"
#include "ombrix/iorvanesearchareaevents.h"

// Carries search box and call button reports to the plug-ins. The table below sets how each method
// is delivered: to one plug-in, through a queued event, or by a direct call to every implementer.
// It is the return path of IOrvaneSearchAreaImpl, which qualifies a search area ID with its
// caller's plug-in ID; here the top byte of that ID leads the report back to the same plug-in. For
// example, 0x05000012 goes to plug-in 5, while 0xFFFFFFFF is -1 and is queued for all. The class
// stays abstract: a deriving object passes in the FacadeMixinData and supplies getRuntime.
class IOrvaneSearchAreaEventsImpl : public IOrvaneSearchAreaEvents, public facade::FacadeMixinData {
public:
    using Interface = IOrvaneSearchAreaEvents;
    static constexpr const IID& iid = IID_IOrvaneSearchAreaEvents;

    explicit IOrvaneSearchAreaEventsImpl(const facade::FacadeMixinData& data) : facade::FacadeMixinData(data) {}

    HRESULT STDMETHODCALLTYPE onSearchboxSelection(uint32_t searchAreaID, std::shared_ptr<void> payload) override;
    HRESULT STDMETHODCALLTYPE onSearchboxAction(uint32_t searchAreaID, std::shared_ptr<void> payload) override;
    HRESULT STDMETHODCALLTYPE onSearchboxFocus(uint32_t searchAreaId, bool flag) override;
    HRESULT STDMETHODCALLTYPE onSearchboxOverlayDisplayed(uint32_t searchAreaId, bool flag) override;
    HRESULT STDMETHODCALLTYPE onSearchboxPreEscapePressed(uint32_t searchAreaId) override;
    HRESULT STDMETHODCALLTYPE onSearchboxEscapePressed(uint32_t searchAreaId, bool flag) override;
    HRESULT STDMETHODCALLTYPE onSearchboxOverlaySelection(uint32_t searchAreaId,
                                                          std::shared_ptr<void> payload) override;
    HRESULT STDMETHODCALLTYPE onSearchboxPreActionEnter(uint32_t searchAreaId, std::shared_ptr<void> payload) override;
    HRESULT STDMETHODCALLTYPE onSearchBoxInserted(intptr_t value, const wchar_t* text, const wchar_t* text2) override;
    HRESULT STDMETHODCALLTYPE onSearchBoxRemoved(intptr_t value) override;
    HRESULT STDMETHODCALLTYPE onSearchOverlayButtonClicked(intptr_t value, intptr_t value2,
                                                           std::shared_ptr<void> payload) override;
    // The name resembles the routed onSearchbox methods, but the first argument is a plain
    // intptr_t and the table row has no routing column, so every implementer gets the report, not
    // just one plug-in.
    HRESULT STDMETHODCALLTYPE onSearchboxTextChanged(intptr_t value, std::shared_ptr<void> payload) override;
    HRESULT STDMETHODCALLTYPE onCallButtonClicked(intptr_t value, std::shared_ptr<void> payload) override;
    HRESULT STDMETHODCALLTYPE onCallButtonFocus(uint32_t searchAreaId, bool flag) override;
    HRESULT STDMETHODCALLTYPE ShowLinesList() override;
    HRESULT STDMETHODCALLTYPE HideLinesList() override;
    HRESULT STDMETHODCALLTYPE onSearchboxKeyDownAction(intptr_t value, intptr_t value2, intptr_t value3) override;

    virtual facade::FacadeRuntime* getRuntime() = 0;

protected:
    // Protected, so outside code cannot delete the object through a pointer to this class; only a
    // deriving class can destroy this part.
    ~IOrvaneSearchAreaEventsImpl() = default;
};

// The method table; the event classes are aliases of the engine's template.
// The routing argument is named searchAreaID in two methods' messages and
// searchAreaId in the others'.
namespace IOrvaneSearchAreaEventsNamespace {
// Stands ahead of the rows because the specs they define refer to the interface's traits in this
// namespace.
OMBRIX_FACADE_INTERFACE(IOrvaneSearchAreaEvents, "ombrix-host/impl/facade/iorvanesearchareaeventsimpl");

//                      method                        routing  name          qualified  rules
OMBRIX_FACADE_ROUTED(   onSearchboxSelection,         0,       searchAreaID, -1,        nullptr);
// Routing 0 is the zero-based position of the argument that picks the plug-in. Qualified -1 means
// that no argument is given the caller's ID, so the reporter must pass an ID that already carries
// its owner's top byte.
OMBRIX_FACADE_ROUTED(   onSearchboxAction,            0,       searchAreaID, -1,        nullptr);
OMBRIX_FACADE_ROUTED(   onSearchboxFocus,             0,       searchAreaId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(   onSearchboxOverlayDisplayed,  0,       searchAreaId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(   onSearchboxPreEscapePressed,  0,       searchAreaId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(   onSearchboxEscapePressed,     0,       searchAreaId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(   onSearchboxOverlaySelection,  0,       searchAreaId, -1,        nullptr);
OMBRIX_FACADE_ROUTED(   onSearchboxPreActionEnter,    0,       searchAreaId, -1,        nullptr);
OMBRIX_FACADE_QUEUED(   onSearchBoxInserted,                                 -1,        nullptr);
OMBRIX_FACADE_QUEUED(   onSearchBoxRemoved,                                  -1,        nullptr);
OMBRIX_FACADE_QUEUED(   onSearchOverlayButtonClicked,                        -1,        nullptr);
OMBRIX_FACADE_QUEUED(   onSearchboxTextChanged,                              -1,        nullptr);
OMBRIX_FACADE_QUEUED(   onCallButtonClicked,                                 -1,        nullptr);
// Routed, unlike onCallButtonClicked above, because this report has a search area ID to route on.
OMBRIX_FACADE_ROUTED(   onCallButtonFocus,            0,       searchAreaId, -1,        nullptr);
OMBRIX_FACADE_BROADCAST(ShowLinesList,                                       -1,        nullptr);
OMBRIX_FACADE_BROADCAST(HideLinesList,                                       -1,        nullptr);
OMBRIX_FACADE_QUEUED(   onSearchboxKeyDownAction,                            -1,        nullptr);
}  // namespace IOrvaneSearchAreaEventsNamespace
