#pragma once

#include <string>

#include "platform_export.h"

namespace orvaneutils {
class OMBRIX_PLATFORM_API TimeUtils {
public:
    // The current UTC time as "YYYY-MM-DDTHH:MM:SS.mmmZ".
    static std::wstring UTCNowInIso8601();
};
}  // namespace orvaneutils
