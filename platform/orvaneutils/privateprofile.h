// The initialisation-file writer behind WritePrivateProfileStringW.
//
// A write sets one key of one section: the section and the key are found
// without regard to case (the first of each counts); an existing key keeps its
// spelling and gets the new value, a missing key is added after the last line
// of its section, a missing section is added at the end. Lines end in CR LF.
// The file is always written as UTF-16LE with the byte-order mark FF FE, also
// when it did not exist or was read without one (a file without the mark is
// read as UTF-8).
//
// What the writer refuses, with a level-2 record of the logger
// "orvaneutils-PrivateProfile" and nothing written: a null text (section, key,
// value or path); a section, key or value holding CR, LF or a zero; a key
// holding '=' or starting (after blanks) with ';' or '['; a section holding
// ']'; a path that names a link or anything but a regular file.
//
// Files are replaced atomically: the new content goes to a temporary file in
// the same folder, created with mode 0600 and O_NOFOLLOW, which is then
// renamed over the old one. A reader never sees half a file. Writes of one
// process are serialised; the writer never deletes or reads anything else.
#pragma once

#include <cstddef>
#include <string>

#include "com/com.h"
#include "platform_export.h"

// Nonzero when the file now holds the value.
OMBRIX_PLATFORM_API BOOL WritePrivateProfileStringW(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                                    const wchar_t* path);

namespace orvaneutils {

class OMBRIX_PLATFORM_API PrivateProfile {
public:
    // WritePrivateProfileStringW for texts whose length is known, so that an
    // embedded zero is seen (and refused) rather than cutting the text short.
    static bool writeString(const std::wstring& section, const std::wstring& key, const std::wstring& value,
                            const std::wstring& path);

    // Creates `path` holding only the byte-order mark FF FE, mode 0600, never
    // through a link. False (and a level-2 record) when it exists or cannot be made.
    static bool createEmptyFile(const std::wstring& path);

    // For crash handlers, which must not allocate, lock or log: the same edit
    // as writeString on a narrow (UTF-8) path, using only buffers reserved
    // beforehand by reserveSignalSafeBuffers. A file larger than the reserve,
    // or a call before the reserve, is left alone (false). Texts are
    // zero-terminated; the refusals above apply, without a record. Not to be
    // called from two threads at once.
    static void reserveSignalSafeBuffers(size_t maxFileBytes);
    static bool writeStringSignalSafe(const wchar_t* section, const wchar_t* key, const wchar_t* value,
                                      const char* path) noexcept;
};

}  // namespace orvaneutils
