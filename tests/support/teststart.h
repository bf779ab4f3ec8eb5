// Starting a host object over real plug-in libraries, for tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "configwriter.h"
#include "ombrix-host/iplugincontainer.h"
#include "ombrix-host/ombrix.h"
#include "impl/container/ombrixconfig.h"
#include "orvaneutils/stringutils.h"
#include "testsupport.h"

namespace ombrix_test {

// A host object started with the test-harness export over a configuration of
// these plug-ins (written into `dir`), after the UI loop has run their posted
// starts. Null when it could not start. The caller owns it (unInitializeOmbrix).
inline Ombrix* startTestHost(const std::string& dir, const std::vector<PluginSpec>& plugins)
{
    auto config = std::make_shared<OmbrixConfig>();
    config->loadPluginsFromConfig(orvaneutils::toWideString(writeConfig(dir, plugins)));
    Ombrix* host = rmq_initializeAndStartOmbrix(0, nullptr, config);
    if (host) pumpUntilIdle();
    return host;
}

// The plug-in ID of the entry that loaded `library`.
inline uint32_t pluginIdOf(Ombrix* host, const std::string& library)
{
    return static_cast<uint32_t>(host->container()->getPluginIdByDllName(orvaneutils::toWideString(library)));
}

}  // namespace ombrix_test
