// The Windows code page that stands for a character set name, as the C
// library names the locale's character set (nl_langinfo(CODESET)).
#pragma once

#include "../win32.h"

#include <string>

namespace posix {

// Case, '-' and '_' do not matter ("utf8" is "UTF-8"). A name we do not know
// gives 20127 (US-ASCII): only its bytes below 128 can be relied on.
UINT CodePageForCharset(const std::string& charset);

} // namespace posix
