// The programs hold every text, paths included, as UTF-8; Windows' own calls take
// and give UTF-16. The conversion happens here, at the call, so that a name
// outside the ANSI code page (a user name in Cyrillic, Greek or CJK) reaches the
// system as the user wrote it.
#pragma once

#include <string>
#include <string_view>

namespace qv {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

}  // namespace qv
