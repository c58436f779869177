#include "rtf_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/errors.h"

namespace qv {

namespace {
constexpr char kHeader[] =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab2300"
    "{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}}\r\n"
    "\\viewkind4\\uc1\\pard\\f0\\fs16 ";
constexpr char kHexDigits[] = "0123456789abcdef";
}  // namespace

std::string RtfEscape(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (byte < 0x20 || byte >= 0x7F) {
            out += "\\'";
            out += kHexDigits[byte >> 4];
            out += kHexDigits[byte & 0xF];
        } else {
            out += c;
        }
    }
    return out;
}

std::string RtfDocument(const std::vector<std::string>& lines) {
    std::string out = kHeader;
    for (const auto& line : lines) out += RtfEscape(line) + "\\par\r\n";
    out += "}\r\n";
    return out;
}

void SaveRtfFile(const std::string& path, const std::vector<std::string>& lines) {
    const std::string text = RtfDocument(lines);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

}  // namespace qv
