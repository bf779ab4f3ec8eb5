// The hang dialog's localised texts (string ids 101 and 102) that this library
// carries: a string table with the English defaults, one translation per
// language, and one resource document per language ("OBRRES_" + tag).
//
// The string tables are registered with the window and resource library's
// session for this library's own module handle when the library is loaded;
// the session then serves each text in the language whose document the host
// has loaded for the module (Qz::CObrApp::LoadModuleResources), English
// otherwise. Everything here is constant data; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ombrix-host/hostexport.h"

namespace prt {

constexpr uint32_t kHangMessageId = 101;
constexpr uint32_t kHangCaptionId = 102;

struct HangTexts {
    const wchar_t* tag;  // "DE", "PT-BR", ...
    uint32_t languageId;
    const wchar_t* message;  // text 101
    const wchar_t* caption;  // text 102
};

// The library's module handle: the address at which it is loaded.
OMBRIX_HOST_API void* ownModuleHandle();

// The 32 languages, English among them, in the order of the resource list.
OMBRIX_HOST_API const std::vector<HangTexts>& hangTexts();

// The resource document of a language file name ("OBRRES_DE"): UTF-8 with a
// byte-order mark, root `obr`. Empty for a name the library does not carry.
OMBRIX_HOST_API std::string resourceDocument(const std::wstring& languageFileName);

// "OBRRES_" + each tag, in the order of hangTexts().
OMBRIX_HOST_API std::vector<std::wstring> resourceDocumentNames();

// Registers the string tables with the session (again); done at load time.
OMBRIX_HOST_API void registerHangTexts();

}  // namespace prt
