/*
 * Keeps string tables and a chosen language file for each module pointer, and looks texts up by
 * id. Loading and registering may come in either order, since each creates the module's entry if
 * needed and sets only its own fields. One mutex guards the entries and the call record.
 */
#include "obr/cobrapp.h"

#include "orvaneutils/stringutils.h"

namespace Qz {

CObrApp* CObrApp::GetCurrentSession()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static CObrApp* session = new CObrApp;
    return session;
}

bool CObrApp::LoadModuleResources(void* module, const std::wstring& document, const std::wstring& languageFile)
{
    orvaneutils::LockGuard lock(m_mutex);
    m_calls.push_back(ResourceCall{true, module, document, languageFile});
    m_modules[module].languageFile = languageFile;
    return true;
}

bool CObrApp::ReleaseModuleResources(void* module)
{
    orvaneutils::LockGuard lock(m_mutex);
    m_calls.push_back(ResourceCall{false, module, L"", L""});
    auto it = m_modules.find(module);
    // The string tables stay, so a later load needs no new registration. An unknown module gets no
    // entry.
    if (it != m_modules.end()) it->second.languageFile.clear();
    return true;
}

void CObrApp::RegisterStrings(void* module, const std::map<uint32_t, std::wstring>& englishDefaults,
                              const std::map<std::wstring, std::map<uint32_t, std::wstring>>& translations)
{
    orvaneutils::LockGuard lock(m_mutex);
    auto& m = m_modules[module];
    m.english = englishDefaults;
    m.translations = translations;
}

std::string CObrApp::GetLocalizedString(void* module, uint32_t id)
{
    orvaneutils::LockGuard lock(m_mutex);
    auto it = m_modules.find(module);
    if (it == m_modules.end()) return "";
    const ModuleStrings& m = it->second;
    // A language that lacks this id falls through to the English table.
    if (auto lang = m.translations.find(m.languageFile); lang != m.translations.end())
        if (auto text = lang->second.find(id); text != lang->second.end()) return orvaneutils::toString(text->second);
    auto text = m.english.find(id);
    return text == m.english.end() ? "" : orvaneutils::toString(text->second);
}

std::vector<CObrApp::ResourceCall> CObrApp::resourceCalls()
{
    orvaneutils::LockGuard lock(m_mutex);
    return m_calls;
}

}  // namespace Qz
