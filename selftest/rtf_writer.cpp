/*
 * Turns report lines into an RTF document and writes it to a file. Each line becomes one paragraph
 * with its own tab stops, followed by its escaped text; the document is built whole in memory
 * before the file is opened.
 */
#include "rtf_writer.h"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "platform/errors.h"
#include "platform/file_access.h"

namespace qv {

namespace {
// The page's size and margins sit in the document's formatting, before the text.
const std::string kHeader =
    "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab" + std::to_string(kRtfTabTwips) +
    "{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}}\r\n"
    "\\paperw" + std::to_string(kRtfPageWidthTwips) + "\\paperh" + std::to_string(kRtfPageHeightTwips) +
    "\\margl" + std::to_string(kRtfMarginTwips) + "\\margr" + std::to_string(kRtfMarginTwips) +
    "\\margt" + std::to_string(kRtfMarginTwips) + "\\margb" + std::to_string(kRtfMarginTwips) + "\r\n"
    "\\viewkind4\\uc1\\f0\\fs16 ";
constexpr char kHexDigits[] = "0123456789abcdef";
// Courier New is fixed-pitch: 0.6 em, at 8 point 4.8 point, 96 twips a character.
constexpr int kCharTwips = 96;

// The paragraph's formatting: the defaults, with the stops its tabs reach.
std::string ParagraphStart(const std::string& line) {
    // \pard drops the stops of the paragraph before, so each line has to list its own.
    std::string out = "\\pard";
    for (const int stop : TabStopsReached(line)) out += "\\tx" + std::to_string(stop);
    // The space ends the last control word and is not part of the text.
    return out + " ";
}
}  // namespace

// Follows the text's width to find how far its tabs reach. If a tab were 1440 twips, 15 characters
// would end exactly at 1440, the tab after them would go on to 2880, and the stops would be 1440
// and 2880. Text after the last tab adds none.
std::vector<int> TabStopsReached(const std::string& text) {
    int x = 0;
    int furthest = 0;
    for (const char c : text) {
        if (c == '\t') {
            x = (x / kRtfTabTwips + 1) * kRtfTabTwips;
            furthest = x;
        } else {
            x += kCharTwips;
        }
    }
    std::vector<int> stops;
    for (int stop = kRtfTabTwips; stop <= furthest; stop += kRtfTabTwips) stops.push_back(stop);
    return stops;
}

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
            // Bytes outside printable ASCII are written as two hex digits, 0xC0 as \'c0, and read
            // by the code page named in the header.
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
    for (const auto& line : lines) out += ParagraphStart(line) + RtfEscape(line) + "\\par\r\n";
    // Closes the group that the header opened.
    out += "}\r\n";
    return out;
}

void SaveRtfFile(const std::string& path, const std::vector<std::string>& lines) {
    const std::string text = RtfDocument(lines);
    // Binary mode keeps the CR LF pairs as they are; truncation discards an existing file's
    // content.
    std::ofstream file(FilePath(path), std::ios::binary | std::ios::trunc);
    if (!file) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write error that shows only now is caught by the test
    // below.
    file.close();
    if (!file) throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

}  // namespace qv
