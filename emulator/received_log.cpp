/*
 * Keeps received lines in memory and, once a file is open, appends each line, reply and event to
 * it as one stamped line. The three public recorders share File, which does nothing without a
 * file; the escaping functions at the end turn raw bytes into printable text and back.
 */
#include "received_log.h"

#include <cerrno>
#include <cstring>

namespace qv::emu {

ReceivedLog::~ReceivedLog() {
    if (file_) std::fclose(file_);
}

bool ReceivedLog::OpenFile(const std::string& path, std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "a");
    if (!f) {
        error = std::strerror(errno);
        return false;
    }
    // The old file is closed only after the new one has opened, so a failed call leaves logging as
    // it was.
    if (file_) std::fclose(file_);
    file_ = f;
    return true;
}

void ReceivedLog::Received(double ms, const std::string& line) {
    lines_.push_back({ms, line});
    File(ms, '<', line);
}

void ReceivedLog::Sent(double ms, const std::string& bytes) { File(ms, '>', bytes); }

void ReceivedLog::Event(double ms, const std::string& text) { File(ms, '#', text); }

void ReceivedLog::File(double ms, char mark, const std::string& text) {
    if (!file_) return;
    // Escaping keeps an entry on one line even when the bytes contain line ends.
    std::fprintf(file_, "%s %c %s\n", FormatMs(ms).c_str(), mark, EscapeBytes(text).c_str());
    std::fflush(file_);  // a test may read the file while the emulator runs
}

std::string FormatMs(double ms) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.3f", ms);
    return buf;
}

std::string EscapeBytes(const std::string& bytes) {
    std::string out;
    // As a signed char, a byte such as 0xFF would be negative and print as more than two hex
    // digits.
    for (unsigned char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            }
        }
    }
    return out;
}

namespace {
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
}  // namespace

std::string UnescapeBytes(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is copied.
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const char e = text[i + 1];
        if (e == '\\') { out += '\\'; ++i; }
        else if (e == 'r') { out += '\r'; ++i; }
        else if (e == 'n') { out += '\n'; ++i; }
        else if (e == 't') { out += '\t'; ++i; }
        else if (e == 'x' && i + 3 < text.size() && HexValue(text[i + 2]) >= 0 && HexValue(text[i + 3]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 2]) * 16 + HexValue(text[i + 3]));
            // With the loop's own step this passes all four characters: "\x0D" gives 0 * 16 + 13,
            // a single CR.
            i += 3;
        } else {
            // Only the backslash is copied here; the next round copies the character after it.
            out += text[i];
        }
    }
    return out;
}

}  // namespace qv::emu
