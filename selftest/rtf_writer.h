// The report as an RTF document: Courier New 8 point, code page 1251, default
// language 1049, default tab stops every 2300 twips, one paragraph per line.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The RTF text of one line's characters. The line is a byte string in code
// page 1251: "\", "{" and "}" are escaped, a tab becomes \tab, and every byte
// outside printable ASCII goes out as \'hh.
std::string RtfEscape(const std::string& text);

// The whole document, each line ended by \par.
std::string RtfDocument(const std::vector<std::string>& lines);

// Writes the document to the file, replacing it; raises EInOutError when the
// file cannot be created or written.
void SaveRtfFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace qv
