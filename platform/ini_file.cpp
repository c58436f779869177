/*
 * Keeps a configuration file in memory as its list of lines and finds sections and keys by parsing
 * those lines at each request. Because only the line concerned is changed or added, comments,
 * blank lines and the order of entries survive a write. The constructor loads the file;
 * WriteString, which the other writers go through, edits a copy, saves it and only then takes it
 * over, so a save that throws leaves the object as it was.
 */
#include "ini_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <unistd.h>

#include "errors.h"
#include "file_access.h"
#include "formatting.h"
#include "move_file_over.h"

namespace qv {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string Trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Folds ASCII letters only; the bytes of other UTF-8 characters have to match exactly.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// The section a line opens, if it is a section line.
std::optional<std::string> SectionName(const std::string& line) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    const std::size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    // Text after the closing bracket is ignored: "[ Main ] ; note" opens "Main".
    return Trim(t.substr(1, close - 1));
}

struct KeyLine {
    std::string key, value;
};

// The key and value a line holds, if it holds one. Comment lines hold none.
std::optional<KeyLine> ParseKey(const std::string& line) {
    const std::string t = Trim(line);
    if (t.empty() || t.front() == ';' || t.front() == '[') return std::nullopt;
    // The first "=" divides the line, so "a=b=c" is the key "a" with the value "b=c".
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos) return std::nullopt;
    KeyLine kv{Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
    // A value in a pair of matching quotes reads without them.
    const std::string& v = kv.value;
    // The size test keeps a value that is a single quote character as it is. substr builds a new
    // string before kv.value, which v refers to, is overwritten.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        kv.value = v.substr(1, v.size() - 2);
    return kv;
}

}  // namespace

IniFile::IniFile(std::string path) : path_(std::move(path)) {
    // A file that cannot be read reads as empty, like a missing one.
    std::FILE* f = OpenFile(path_, "rb");
    if (!f) return;
    std::string content;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
    std::fclose(f);
    // A UTF-8 byte order mark would otherwise stick to the first line and hide a section header
    // there.
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) content.erase(0, 3);
    const std::size_t firstLf = content.find('\n');
    // The first line end decides for the whole file: Save writes this one after every line.
    if (firstLf != std::string::npos && firstLf > 0 && content[firstLf - 1] == '\r') lineEnd_ = "\r\n";
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        // A last line without a line end still counts, while a closing line end adds no empty
        // line: "a\nb\n" gives two lines.
        if (end == std::string::npos) end = content.size();
        std::string text = content.substr(start, end - start);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        lines_.push_back({std::move(text)});
        start = end + 1;
    }
}

// The first section of a name wins; keys in a later one of the same name are not found.
std::optional<std::size_t> IniFile::FindSection(const std::string& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const auto name = SectionName(lines_[i].text);
        if (name && SameName(*name, section)) return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::FindKey(std::size_t sectionLine, const std::string& key) const {
    // The search ends at the next section line, so a key of the same name further down is not
    // mistaken for this one.
    for (std::size_t i = sectionLine + 1; i < lines_.size() && !SectionName(lines_[i].text); ++i) {
        const auto kv = ParseKey(lines_[i].text);
        if (kv && SameName(kv->key, key)) return i;
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Lookup(const std::string& section, const std::string& key) const {
    const auto s = FindSection(section);
    if (!s) return std::nullopt;
    const auto k = FindKey(*s, key);
    if (!k) return std::nullopt;
    // Safe to dereference, since FindKey returns only lines that ParseKey accepted.
    return ParseKey(lines_[*k].text)->value;
}

bool IniFile::SectionExists(const std::string& section) const { return FindSection(section).has_value(); }

bool IniFile::ValueExists(const std::string& section, const std::string& key) const {
    return Lookup(section, key).has_value();
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    return Lookup(section, key).value_or(def);
}

int IniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    const auto text = Lookup(section, key);
    long long v = 0;
    if (!text || !TryStrToInt(*text, v)) return def;
    // A number that does not fit an int gives the default instead of being cut down.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
    return static_cast<int>(v);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Every number but 0 is true; a word such as "yes" is no number and gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<Line> lines = lines_;
    const std::string entry = key + "=" + value;
    // The positions are found in lines_ but used on the copy, which holds only while the copy is
    // still unchanged.
    if (const auto s = FindSection(section)) {
        if (const auto k = FindKey(*s, key)) {
            lines[*k].text = entry;
        } else {
            // After the section's last key, ahead of the blank lines that part it from the next.
            std::size_t at = *s + 1;
            for (std::size_t i = *s + 1; i < lines.size() && !SectionName(lines[i].text); ++i)
                if (!Trim(lines[i].text).empty()) at = i + 1;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), Line{entry});
        }
    } else {
        // A new section goes to the end, set off by a blank line unless one is there already or
        // the file is empty.
        if (!lines.empty() && !Trim(lines.back().text).empty()) lines.push_back({""});
        lines.push_back({"[" + section + "]"});
        lines.push_back({entry});
    }
    Save(lines);
    // Reached only when Save did not throw.
    lines_ = std::move(lines);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::Save(const std::vector<Line>& lines) const {
    std::string content;
    for (const Line& line : lines) content += line.text + lineEnd_;
    // Written beside the file and renamed over it, so a failed write never leaves
    // half a configuration behind.
    const std::string temp = path_ + ".tmp";
    // Always throws, so the code after a failure never runs on with a null file. An error in
    // removing the temporary file is ignored to keep the original reason in the message.
    auto failWith = [&](const std::string& reason) {
        std::error_code ignored;
        std::filesystem::remove(FilePath(temp), ignored);
        throw EInOutError("Unable to write to " + path_ + ": " + reason);
    };
    auto fail = [&](int err) { failWith(std::strerror(err)); };
    // Replacing a file by renaming needs rights on the folder, not on the file, so a
    // write-protected configuration has to be refused here. A missing file passes and is created.
    if (AccessFile(path_, F_OK) == 0 && AccessFile(path_, W_OK) != 0) fail(errno);
    std::FILE* f = OpenFile(temp, "wb");
    if (!f) fail(errno);
    const bool written = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    // Saved at once because fclose can change errno.
    const int writeErr = errno;
    // fclose stands first so that it runs even after a short write. It also flushes the remaining
    // data, so a full disk may show only here.
    if (std::fclose(f) != 0 || !written) fail(written ? errno : writeErr);
    if (const std::string error = MoveFileOver(temp, path_); !error.empty()) failWith(error);
}

}  // namespace qv
