/*
 * Passes each wide message, narrowed by toNarrowPath, to the QEL record writer; the flush covers
 * every open C output stream.
 */
#include "orvaneutils/logger.h"

#include <cstdio>

#include "orvaneutils/stringutils.h"
#include "qel/qellogger.h"

void orvaneutils::Logger::OrvaneUILog(const std::string& loggerName, int level, const char* file, int line,
                                      const char* function, const std::wstring& message)
{
    qel::writeRecord(loggerName, level, file, line, function, toNarrowPath(message), true);
}

void orvaneutils::Logger::UILogFlush() { std::fflush(nullptr); }
