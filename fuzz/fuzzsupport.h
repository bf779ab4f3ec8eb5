// Set-up shared by the fuzz targets: every record is built (level 5) and
// written to /dev/null, so the logging paths run without flooding the
// fuzzer's output.
#pragma once

#include "qel/qellogger.h"

namespace ombrix_fuzz {

inline void quietLogging()
{
    qel::setLogFile("/dev/null");
    qel::setLogLevels("*=5");
}

}  // namespace ombrix_fuzz
