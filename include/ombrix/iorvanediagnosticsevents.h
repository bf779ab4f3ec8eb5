// IOrvaneDiagnosticsEvents: the diagnostics' companion interface. It has no
// methods; the runtime object answers it, but no call goes through it. Its
// IID is its own, distinct from IOrvaneHubEvents' and every other facade's.
#pragma once

#include "com/com.h"

constexpr IID IID_IOrvaneDiagnosticsEvents = makeGuid("{7C0E5A52-91D4-4B6E-A3F8-2D6B1E9C4F07}");

struct IOrvaneDiagnosticsEvents : public IUnknown {
protected:
    ~IOrvaneDiagnosticsEvents() = default;
};
