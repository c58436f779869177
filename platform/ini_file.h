// An INI profile file read and written one key at a time, the way the system's
// profile functions do it: section and key names match without regard to letter
// case, lines that are not keys (comments, blank lines, anything unknown) stay as
// they are, CR LF and LF line ends read the same, and the file is created on the
// first write. Every write goes to the file at once.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qv {

class IniFile {
public:
    // Reads the file if it exists; a missing file reads as empty.
    explicit IniFile(std::string path);

    const std::string& FileName() const { return path_; }

    bool SectionExists(const std::string& section) const;
    // A key with an empty value exists.
    bool ValueExists(const std::string& section, const std::string& key) const;

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal (or "$"/"0x" hexadecimal) text; any other text reads as def.
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    // An integer, 0 false and any other number true; text that is no number reads as def.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Each write raises EInOutError when the file cannot be written; the file is
    // then left as it was.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, int value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

private:
    struct Line {
        std::string text;  // without its line end
    };
    std::optional<std::size_t> FindSection(const std::string& section) const;
    // Index of the key's line inside the section that starts at sectionLine.
    std::optional<std::size_t> FindKey(std::size_t sectionLine, const std::string& key) const;
    std::optional<std::string> Lookup(const std::string& section, const std::string& key) const;
    void Save(const std::vector<Line>& lines) const;

    std::string path_;
    std::vector<Line> lines_;
    std::string lineEnd_ = "\n";
};

}  // namespace qv
