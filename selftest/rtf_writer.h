// The report as an RTF document: Courier New 8 point, code page 1251, default
// language 1049, default tab stops every 2300 twips, one paragraph per line, on
// A4 paper.
//
// Some readers (WordPad and the rich-text control behind it) ignore the default
// tab width and put their own stops every half inch, which scrambles the
// columns. So each paragraph with tabs also names its stops: every 2300 twips,
// as far as its tabs reach, the very places the default puts them.
#pragma once

#include <string>
#include <vector>

namespace qv {

// The report's page: A4 (210 x 297 mm) with margins of 20 mm; the widest table,
// four SLD columns with their closing tab at 9200 twips, fits its 9638 twips.
inline constexpr int kRtfPageWidthTwips = 11906;
inline constexpr int kRtfPageHeightTwips = 16838;
inline constexpr int kRtfMarginTwips = 1134;
inline constexpr int kRtfTabTwips = 2300;

// The RTF text of one line's characters. The line is a byte string in code
// page 1251: "\", "{" and "}" are escaped, a tab becomes \tab, and every byte
// outside printable ASCII goes out as \'hh.
std::string RtfEscape(const std::string& text);

// The tab stops (in twips from the left margin) that the line's tabs reach when
// every character is as wide as one of Courier New at 8 point, and stops are
// every 2300 twips; none for a line without tabs.
std::vector<int> TabStopsReached(const std::string& text);

// The whole document, each line a paragraph ended by \par.
std::string RtfDocument(const std::vector<std::string>& lines);

// Writes the document to the file, replacing it; raises EInOutError when the
// file cannot be created or written.
void SaveRtfFile(const std::string& path, const std::vector<std::string>& lines);

}  // namespace qv
