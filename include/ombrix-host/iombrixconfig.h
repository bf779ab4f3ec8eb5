// What the host learned from the configuration, manifest and rules files. The
// container reads it through this interface during its initialisation; it is
// filled on the start-up thread before and has no lock.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "ombrix-host/orvanepluginmetadata.h"
#include "ombrix-host/uirulemap.h"

typedef std::map<std::wstring, OrvanePluginList> OrvaneProductModeMap;

class IOmbrixConfig {
public:
    virtual ~IOmbrixConfig() = default;
    // A new list: the mode's entries, then the folder plug-ins; empty for an
    // unknown mode. The mode is looked up exactly as given.
    virtual OrvanePluginList getPluginsForProductMode(std::wstring productMode) = 0;
    // A new list: every mode's entries in map order, without duplicate names.
    virtual OrvanePluginList getAllPlugins() = 0;
    virtual std::shared_ptr<UiRuleMap> getConditionMethodMap() = 0;
    virtual std::shared_ptr<UiRuleMap> getActionMethodMap() = 0;
    virtual std::shared_ptr<OrvaneProductModeMap> getProductModes() = 0;
    virtual std::wstring getDefaultProductMode() = 0;
    // The core list itself, not a copy: the container's loading edits it.
    virtual OrvanePluginList getCorePlugins() = 0;
    virtual bool hasProductMode(std::wstring productMode) = 0;
};
