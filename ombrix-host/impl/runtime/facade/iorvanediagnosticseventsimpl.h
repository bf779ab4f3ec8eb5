// The runtime object's IOrvaneDiagnosticsEvents: an interface without
// methods. QueryInterface hands this mixin out for its own IID; nothing is
// ever called through it.
#pragma once

#include "impl/runtime/facade/facademixin.h"
#include "ombrix/iorvanediagnosticsevents.h"

#define IORVANEDIAGNOSTICSEVENTS_METHODS(M)
OMBRIX_FACADE_MIXIN(IOrvaneDiagnosticsEvents, IORVANEDIAGNOSTICSEVENTS_METHODS);
