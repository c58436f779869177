// The record of every line the instrument received, with monotonic time stamps,
// so tests can tell what the program sent and when. Optionally also written to a
// file together with the replies and the events of the line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qv::emu {

struct ReceivedLine {
    double ms;         // CLOCK_MONOTONIC in milliseconds, the clock of std::chrono::steady_clock
    std::string text;  // the line without its line end
};

class ReceivedLog {
public:
    ReceivedLog() = default;
    ~ReceivedLog();
    ReceivedLog(const ReceivedLog&) = delete;
    ReceivedLog& operator=(const ReceivedLog&) = delete;

    // Appends to the file from now on. False with the system's text when it cannot be opened.
    bool OpenFile(const std::string& path, std::string& error);

    void Received(double ms, const std::string& line);  // kept, and filed as "<ms> < line"
    void Sent(double ms, const std::string& bytes);     // filed only, as "<ms> > bytes"
    void Event(double ms, const std::string& text);     // filed only, as "<ms> # text"

    const std::vector<ReceivedLine>& Lines() const { return lines_; }
    void Clear() { lines_.clear(); }

private:
    void File(double ms, char mark, const std::string& text);
    std::vector<ReceivedLine> lines_;
    std::FILE* file_ = nullptr;
};

// Backslash escapes for bytes that would break a text line: \\ \r \n \t and \xNN
// for every other byte outside printable ASCII.
std::string EscapeBytes(const std::string& bytes);
// The reverse of EscapeBytes; an unknown or cut escape is kept as it stands.
std::string UnescapeBytes(const std::string& text);

// "<ms> " with three decimals.
std::string FormatMs(double ms);

}  // namespace qv::emu
