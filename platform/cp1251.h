// Texts from the instrument are byte strings in the Windows ANSI code page 1251;
// the report window shows them as the characters they stand for.
#pragma once

#include <string>

namespace qv {

std::u16string Cp1251ToUtf16(const std::string& bytes);

}  // namespace qv
