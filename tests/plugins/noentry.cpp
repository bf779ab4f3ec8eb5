// A library that exports something, but not DllGetClassObject.
#include "ombrix/iorvaneplugin.h"

OMBRIX_PLUGIN_EXPORT int NotAClassObject() { return 42; }
