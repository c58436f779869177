/*
 * Completes report names, writes report text and probes whether a path can be written, taking the
 * reason for a failure from errno.
 */
#include "report_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "platform/file_access.h"
#include "text_output.h"

namespace qv {

std::string RtfReportPath(const std::string& name) {
    return FilePath(name).has_extension() ? name : name + ".rtf";
}

void SaveTextReport(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += Utf8FromCp1251(line) + "\n";
    // Binary mode keeps Windows from turning each LF into CR LF.
    std::ofstream file(FilePath(path), std::ios::binary | std::ios::trunc);
    if (!file) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a late write error such as a full disk reaches the check
    // below.
    file.close();
    if (!file) throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

std::string WhyNotWritable(const std::string& path) {
    std::error_code ignored;
    // Noted before opening, because "ab" creates a missing file, which is then removed again.
    const bool existed = std::filesystem::exists(FilePath(path), ignored);
    // Opened to append, so a file that is there keeps what it holds.
    std::FILE* file = OpenFile(path, "ab");
    if (!file) return std::strerror(errno);
    std::fclose(file);
    if (!existed) std::filesystem::remove(FilePath(path), ignored);
    return std::string();
}

}  // namespace qv
