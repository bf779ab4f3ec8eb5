// The window and resource library's session: localised resource documents
// per module, and localised strings by id.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "orvaneutils/lock.h"
#include "platform_export.h"

namespace Qz {

class OMBRIX_PLATFORM_API CObrApp {
public:
    struct ResourceCall {
        bool load;  // true: load, false: release
        void* module;
        std::wstring document;
        std::wstring languageFile;
    };

    static CObrApp* GetCurrentSession();

    // Registers a module's localised resource document for a language file
    // name ("OBRRES_DE"). Strings of that module are then served in that
    // language where it has them. Returns true.
    bool LoadModuleResources(void* module, const std::wstring& document, const std::wstring& languageFile);
    bool ReleaseModuleResources(void* module);

    // Registers a module's string tables: the English defaults, and per
    // language file name the translations. Modules call this at load time.
    void RegisterStrings(void* module, const std::map<uint32_t, std::wstring>& englishDefaults,
                         const std::map<std::wstring, std::map<uint32_t, std::wstring>>& translations);

    // The localised text of `id` for `module` as UTF-8: the language loaded for
    // the module when it has the text, else the English default, else "".
    std::string GetLocalizedString(void* module, uint32_t id);

    // Every load and release so far, for tests.
    std::vector<ResourceCall> resourceCalls();

private:
    struct ModuleStrings {
        std::map<uint32_t, std::wstring> english;
        std::map<std::wstring, std::map<uint32_t, std::wstring>> translations;
        std::wstring languageFile;
    };
    orvaneutils::Lock m_mutex;
    std::map<void*, ModuleStrings> m_modules OMBRIX_GUARDED_BY(m_mutex);
    std::vector<ResourceCall> m_calls OMBRIX_GUARDED_BY(m_mutex);
};

}  // namespace Qz
