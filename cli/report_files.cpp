/*
 * Names a report file, writes report lines to disk as UTF-8 and probes whether a path can be
 * written. SaveTextReport throws on failure, while WhyNotWritable returns the system's reason,
 * empty when the path opens for writing.
 */
#include "report_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "text_output.h"

namespace qv::cli {

std::string RtfReportPath(const std::string& name) {
    // Only the last path component counts: "a.b/run" becomes "a.b/run.rtf", "run.txt" stays.
    return std::filesystem::path(name).has_extension() ? name : name + ".rtf";
}

void SaveTextReport(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += Utf8FromCp1251(line) + "\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    // Closing flushes the buffer, so a full disk may show only here.
    if (!file) throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

std::string WhyNotWritable(const std::string& path) {
    const bool existed = ::access(path.c_str(), F_OK) == 0;
    // Appending without O_TRUNC keeps an existing report's content intact.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    if (!existed) ::unlink(path.c_str());
    return std::string();
}

}  // namespace qv::cli
