// PluginEvent: a call between plug-ins (or from the runtime to plug-ins) that
// runs later, on the user-interface thread, as one task of the event
// dispatcher.
//
// An event holds everything its call needs; it is built on the caller's
// thread, handed to PluginEventDispatcher::enqueueEvent inside a
// std::shared_ptr, and run by execute() at most once, on the UI thread. An
// event still queued when the dispatcher goes is destroyed without being
// run. Subclasses own their fields and free them in their destructors.
#pragma once

#include "ombrix-host/hostexport.h"

class OMBRIX_HOST_API PluginEvent {
public:
    virtual void execute() = 0;
    virtual ~PluginEvent() = 0;
};

inline PluginEvent::~PluginEvent() = default;
