/*
 * Converts the instrument's code page 1251 bytes to UTF-8 and escapes text for terminals and JSON,
 * working byte by byte on UTF-8 so that multi-byte characters pass through whole.
 */
#include "text_output.h"

#include <cstdio>

#include "platform/cp1251.h"
#include "platform/formatting.h"

namespace qv {

std::string Utf8FromCp1251(const std::string& bytes) {
    std::string out;
    for (const char16_t c : Cp1251ToUtf16(bytes)) {
        if (c < 0x80) {
            // Code page 1251 maps to no character above U+FFFF, so three bytes are enough. U+0410
            // takes the two-byte branch and becomes D0 90.
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string HexEscape(unsigned char byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The high nibble comes first: byte 0x1B gives digits 1 and B.
    return {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
}

std::string TerminalText(const std::string& utf8) {
    std::string out;
    for (const char c : utf8) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            out += HexEscape(byte);
        else
            out += c;
    }
    return out;
}

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
            out += escaped;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string IsoDateTime(TDateTime local, int utcOffsetMinutes) {
    return FormatIsoDateTime(local, utcOffsetMinutes, false);
}

}  // namespace qv
