// How large the problem-report settings file may grow. The crash path rewrites
// the whole file from buffers reserved before any crash, so the file must stay
// within a size known in advance: every setting is bounded in length, the keys
// outside the fixed set are bounded in number, and the reserve follows from
// both. A setting that would pass a bound is refused (and logged) by the
// launcher; nothing here allocates or logs.
#pragma once

#include <cstddef>
#include <iterator>

namespace prt {

// A value's characters: PATH_MAX, so that any real path fits.
constexpr size_t kMaxSettingValueLength = 4096;
// A section's or a key's characters.
constexpr size_t kMaxSettingNameLength = 256;

// The keys of "Config" that the runtime object and the launcher write. Always
// accepted (within the length bounds).
inline constexpr const wchar_t* kConfigSection = L"Config";
inline constexpr const wchar_t* kConfigKeys[] = {
    L"ProcessID",        L"LangID",           L"ProductMode",         L"ProductName",
    L"OrvaneLogDirectory", L"DeleteLogs",     L"EnablePRTEncryption", L"PRTCertificateName",
    L"LogServerURL",     L"RemotePRTServer",  L"ProblemReportToolOnPrem", L"AutoUploadPRT",
    L"DisableCreateDumpFile", L"EnableForensicsContactData", L"ExceptionAddress", L"ThreadId",
    L"Eip",              L"Esp",              L"Ebp",
};
constexpr size_t kConfigKeyCount = std::size(kConfigKeys);

// The extra locations the tool collects, one key each.
inline constexpr const wchar_t* kAdditionalPathsSection = L"AdditionalPrtPaths";
constexpr size_t kMaxAdditionalPrtPaths = 32;

// Any other key, of "Config" or of any other section: few are ever written.
constexpr size_t kMaxOtherSettings = 8;

constexpr size_t kMaxSettingsKeys = kConfigKeyCount + kMaxAdditionalPrtPaths + kMaxOtherSettings;
// "Config", "AdditionalPrtPaths", and one per other key at most.
constexpr size_t kMaxSettingsSections = 2 + kMaxOtherSettings;

// The largest file the bounds allow, in bytes: UTF-16LE, where a character
// takes at most two units; each line ends in CR LF.
constexpr size_t kMaxUnitsPerCharacter = 2;
constexpr size_t kMaxSectionLineUnits = 1 + kMaxSettingNameLength * kMaxUnitsPerCharacter + 1 + 2;  // [name]
constexpr size_t kMaxKeyLineUnits =
    kMaxSettingNameLength * kMaxUnitsPerCharacter + 1 + kMaxSettingValueLength * kMaxUnitsPerCharacter + 2;
constexpr size_t kMaxSettingsFileBytes =
    2 + 2 * (kMaxSettingsSections * kMaxSectionLineUnits + kMaxSettingsKeys * kMaxKeyLineUnits);

}  // namespace prt
