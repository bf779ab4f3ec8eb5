// The process's key for secure strings: 32 random bytes that RAND_bytes makes
// at first use. It is never built into the library and never leaves the
// process; values encrypted under it are readable only here, which is all they
// need, since none is ever stored or sent encrypted.
//
// The key lives in a page of its own, locked in memory and left out of core
// dumps where the system allows, and is wiped when the platform library is
// unloaded. Private to the secure-string code. Any thread.
#pragma once

#include <cstddef>

namespace qel::internal {

constexpr size_t kSecureStringKeySize = 32;

// The key, made on the first call. Null when it could not be made (logged at
// level 2; a later call tries again, since nothing can have been encrypted
// under a key that does not exist) and once the library is being unloaded.
// The bytes are used in place and never copied.
const unsigned char* secureStringKey() noexcept;

}  // namespace qel::internal
