#include "report_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/errors.h"
#include "text_output.h"

namespace qv {

std::string RtfReportPath(const std::string& name) {
    return std::filesystem::path(name).has_extension() ? name : name + ".rtf";
}

void SaveTextReport(const std::string& path, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += Utf8FromCp1251(line) + "\n";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
    file.write(text.data(), static_cast<std::streamsize>(text.size()));
    file.close();
    if (!file) throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(errno));
}

std::string WhyNotWritable(const std::string& path) {
    std::error_code ignored;
    const bool existed = std::filesystem::exists(path, ignored);
    // Opened to append, so a file that is there keeps what it holds.
    std::FILE* file = std::fopen(path.c_str(), "ab");
    if (!file) return std::strerror(errno);
    std::fclose(file);
    if (!existed) std::remove(path.c_str());
    return std::string();
}

}  // namespace qv
