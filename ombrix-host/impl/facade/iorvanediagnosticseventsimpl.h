// The runtime object's IOrvaneDiagnosticsEvents: an interface without
// methods. QueryInterface hands this mixin out for its own IID; nothing is
// ever called through it.
#pragma once

#include "impl/facade/facademixin.h"
#include "ombrix/iorvanediagnosticsevents.h"

namespace IOrvaneDiagnosticsEventsNamespace {
inline constexpr char kSourceFile[] = "ombrix-host/impl/facade/iorvanediagnosticseventsimpl";
}  // namespace IOrvaneDiagnosticsEventsNamespace

#define IORVANEDIAGNOSTICSEVENTS_METHODS(M)
OMBRIX_FACADE_MIXIN(IOrvaneDiagnosticsEvents, IORVANEDIAGNOSTICSEVENTS_METHODS);
