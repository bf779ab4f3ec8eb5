// What the host learns from its files before any plug-in runs: the product
// modes and their plug-ins, the default mode, the core plug-ins, the plug-ins
// of the "thirdparty" folder, and the two UI-rule maps.
//
// Threads: filled by one loadPluginsFromConfig and one loadUIRulesFromConfig
// call on the start-up thread, then only read. There is no lock; nobody may
// load while another thread reads.
//
// Ownership: the object owns its maps and lists. The getters hand out the
// stored shared pointers (not copies) except getPluginsForProductMode and
// getAllPlugins, which build new lists of the same shared entries.
//
// Files: every document is read whole from a regular file (never a pipe or a
// device) and parsed from memory without network access, entity substitution
// or DTD loading; entity references are dropped, never expanded. A relative
// manifest path resolves against the configuration file's folder; the
// "thirdparty" folder is the one beside the configuration file and its
// manifests are read in name order, so plug-in IDs are the same on every run.
// File names are bytes: the paths given here and the folders the reader
// builds from them keep every byte through wide text (orvaneutils::toWidePath),
// so a folder whose name is not UTF-8 opens; names written inside the XML are
// Unicode text.
//
// Refusals: a file that cannot be read or parsed gets the system's level-2
// message naming it and, right after it, a level-2 "Reason: " record (the
// system's reason, or the parser's message with its line and column); a
// manifest without name or dll gets a record naming it and what it lacks; a
// classid or iid that is not a GUID is stored as the null GUID, with a level-2
// record naming the manifest and the text. libxml2 says nothing on stderr:
// its messages reach the log only (those of a document that parsed all the
// same as level-3 warnings).
//
// Plug-in IDs come from one process-wide counter that starts at 0 and is never
// reset: each manifest that parses takes the next one, whichever object reads it.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ombrix-host/iombrixconfig.h"
#include "ombrix-host/hostexport.h"

struct _xmlDoc;
struct _xmlNode;
struct ManifestFields;

class OMBRIX_HOST_API OmbrixConfig : public IOmbrixConfig {
public:
    OmbrixConfig();
    ~OmbrixConfig() override;
    OmbrixConfig(const OmbrixConfig&) = delete;
    OmbrixConfig& operator=(const OmbrixConfig&) = delete;

    // Reads the plug-in configuration and the folder plug-ins' manifests.
    // 0 when the configuration was read, 1 when it could not be read or
    // parsed (then nothing is stored and the "thirdparty" folder is not read).
    // A relative `path` is opened from the current directory like any file
    // name; the folder it names there is the base of the manifest paths.
    int loadPluginsFromConfig(const std::wstring& path);
    // Reads the UI rules file into the two rule maps. 0 when read, 1 when the
    // file could not be read or parsed (the maps stay as they were).
    int loadUIRulesFromConfig(const std::wstring& path);

    // The same readers over a document in memory, for callers that hold the
    // text already (and for fuzzing). `baseDir` stands for the configuration
    // file's folder: manifest paths and the "thirdparty" folder resolve
    // against it.
    int loadPluginsFromMemory(const char* data, size_t size, const std::wstring& baseDir);
    int loadUIRulesFromMemory(const char* data, size_t size);
    // One manifest document; takes a plug-in ID when it parses. Null when it
    // does not parse or lacks `name` or `dll` (logged as for a manifest file).
    std::shared_ptr<OrvanePluginMetadata> loadManifestFromMemory(const char* data, size_t size,
                                                                 const std::wstring& manifestDir);

    // Consulted with the absolute narrow path of every manifest before it is
    // opened; a path it refuses is treated like a file that cannot be read.
    // Unset (the default), every path is allowed.
    typedef std::function<bool(const std::string& path)> ManifestPathFilter;
    void setManifestPathFilter(ManifestPathFilter filter);

    // IOmbrixConfig
    OrvanePluginList getPluginsForProductMode(std::wstring productMode) override;
    OrvanePluginList getAllPlugins() override;
    std::shared_ptr<UiRuleMap> getConditionMethodMap() override;
    std::shared_ptr<UiRuleMap> getActionMethodMap() override;
    std::shared_ptr<OrvaneProductModeMap> getProductModes() override;
    std::wstring getDefaultProductMode() override;
    OrvanePluginList getCorePlugins() override;
    bool hasProductMode(std::wstring productMode) override;

    // The folder plug-ins, in the order read (only getPluginsForProductMode
    // hands them out through the interface).
    OrvanePluginList getFolderPlugins();

private:
    // The whole of a load, whichever way the document is read; `read` gives
    // null when there is no document.
    int loadPlugins(const std::wstring& label, const std::function<_xmlDoc*()>& read, const std::wstring& baseDir);
    int loadUIRules(const std::wstring& label, const std::function<_xmlDoc*()>& read);

    void processConfigFile(_xmlNode* first);
    OrvanePluginList processProductMode(_xmlNode* first, bool isCore);
    // `path` is absolute; it is opened in its narrow (UTF-8) form.
    std::shared_ptr<OrvanePluginMetadata> processPluginMetadata(const std::wstring& path);
    // `source` names the manifest (its path, or "(memory)") in records.
    std::shared_ptr<OrvanePluginMetadata> processManifest(const ManifestFields& fields, std::wstring manifestDir,
                                                          const std::string& source);
    void loadThirdPartyPlugins();
    void processUIConfigFile(_xmlNode* first);
    void processMessage(const std::wstring& method, _xmlNode* first);
    // The first action among a condition's children; none without one.
    std::optional<UiRuleAttributes> processActions(_xmlNode* first);

    std::wstring m_defaultProductMode;
    std::shared_ptr<UiRuleMap> m_conditionMethodMap;
    std::shared_ptr<UiRuleMap> m_actionMethodMap;
    std::shared_ptr<OrvaneProductModeMap> m_productModes;
    OrvanePluginList m_corePlugins;
    OrvanePluginList m_folderPlugins;
    // The configuration file's folder during a load, ending in '/'.
    std::wstring m_configDir;
    ManifestPathFilter m_manifestPathFilter;
};
