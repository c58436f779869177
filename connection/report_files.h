// The files the program writes besides the record lines: the self-test report as
// RTF (as the window saves it) and as plain text.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The name as the window's save dialog completes it: ".rtf" added when the name
// has no extension.
std::string RtfReportPath(const std::string& name);

// The report lines as UTF-8 text, one per line with LF, tabs kept. Raises
// EInOutError when the file cannot be written.
void SaveTextReport(const std::string& path, const std::vector<std::string>& lines);

// Whether the file could be written (created or appended to), without changing
// it: the system's text of what stands in the way, or empty.
std::string WhyNotWritable(const std::string& path);

}  // namespace qv
