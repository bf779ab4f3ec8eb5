// A context provider without GetFactory.
#include "ombrix/iorvaneplugin.h"

OMBRIX_PLUGIN_EXPORT int NotAFactory() { return 7; }
