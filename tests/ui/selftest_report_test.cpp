// The report document and its RTF text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "selftest/report_document.h"
#include "selftest/rtf_writer.h"
#include "support/selftest_fixture.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;

TEST(ReportDocumentTest, BlockCellsGoToTheirRowsAndLaterLinesFollowTheBlock) {
    ReportDocument report;
    std::vector<std::size_t> changed;
    report.OnLineChanged = [&](std::size_t line) { changed.push_back(line); };
    report.Append("title");
    EXPECT_EQ(report.StartBlock(2), 3u);
    report.AddCell(1, "b1");
    report.AddCell(0, "a1");
    report.AddCell(1, "");
    report.Append("after");
    EXPECT_THAT(report.Lines(), ElementsAre("", "title", "", "a1\t", "b1\t\t", "after"));
    EXPECT_THAT(changed, ElementsAre(1, 2, 3, 4, 4, 3, 4, 5));
    EXPECT_THROW(report.AddCell(3, "x"), std::out_of_range);

    report.Reset();
    EXPECT_THAT(report.Lines(), ElementsAre(""));
}

TEST(ReportDocumentTest, ControlCharactersOtherThanTabAreLeftOut) {
    ReportDocument report;
    report.Append("QVM-Q #12\r\n v. 1.2");
    report.StartBlock(1);
    report.AddCell(0, "a\tb\x7F\x01");
    EXPECT_THAT(report.Lines(), ElementsAre("", "QVM-Q #12 v. 1.2", "", "a\tb\t"));
}

TEST(RtfTest, EscapesInstrumentTexts) {
    struct Case {
        std::string text, rtf;
    };
    for (const Case& c : {Case{"plain 1.2", "plain 1.2"}, Case{"{x}", "\\{x\\}"}, Case{"a\\b", "a\\\\b"},
                          Case{"a\tb", "a\\tab b"}, Case{"\t ", "\\tab  "},
                          Case{"\xC0\xFF\x80", "\\'c0\\'ff\\'80"}, Case{"\x7F", "\\'7f"}})
        EXPECT_EQ(RtfEscape(c.text), c.rtf) << c.text;
}

TEST(RtfTest, DocumentHasTheHeaderSettingsAnA4PageAndOneParagraphPerLine) {
    EXPECT_EQ(RtfDocument({"", "15.12.2026 10:01:00", "a\tb\t"}),
              "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab2300"
              "{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}}\r\n"
              "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\r\n"
              "\\viewkind4\\uc1\\f0\\fs16 \\pard \\par\r\n"
              "\\pard 15.12.2026 10:01:00\\par\r\n"
              "\\pard\\tx2300\\tx4600 a\\tab b\\tab \\par\r\n"
              "}\r\n");
}

// Readers that ignore the default tab width get the same stops spelled out: as
// far as each line's tabs reach, counting 96 twips a character, and a cell that
// runs past a stop takes its tab to the next one, as the default stops do.
TEST(RtfTest, EachTableParagraphNamesTheStopsItsTabsReach) {
    struct Case {
        std::string line;
        std::vector<int> stops;
    };
    const std::string cell23(23, 'x');  // 2208 twips: its tab still ends at 2300
    const std::string cell24(24, 'x');  // 2304 twips: past the first stop
    for (const Case& c : {Case{"no tabs at all", {}}, Case{"\t", {2300}}, Case{cell23 + "\t1\t", {2300, 4600}},
                          Case{cell24 + "\t1\t", {2300, 4600, 6900}},
                          Case{"T_REAL\t12000\t12001\t11999\t12002\t", {2300, 4600, 6900, 9200, 11500}},
                          Case{"label\tvalue without a tab", {2300}},
                          Case{"a label of 29 characters here\tvalue", {2300, 4600}}})
        EXPECT_EQ(TabStopsReached(c.line), c.stops) << c.line;
}

// The four-SLD report's tables, the widest there are, fit the line of the A4
// page: no reader wraps a row.
TEST(RtfTest, TheFourSldReportsTablesFitTheLineOfThePage) {
    std::ifstream file(std::filesystem::path(QV_TEST_DATA_DIR) / "selftest_report_four_sld.txt", std::ios::binary);
    ASSERT_TRUE(file);
    int widest = 0;
    // The file shows each tab as "\t".
    for (std::string line; std::getline(file, line);) {
        for (std::size_t at; (at = line.find("\\t")) != std::string::npos;) line.replace(at, 2, "\t");
        const std::vector<int> stops = TabStopsReached(line);
        if (!stops.empty()) widest = std::max(widest, stops.back());
    }
    EXPECT_EQ(widest, 4 * kRtfTabTwips) << "four columns, each ended by a tab";
    EXPECT_LE(widest, kRtfPageWidthTwips - 2 * kRtfMarginTwips);
}

// A serial number cut short arrives with its line end; the report keeps one line
// for it, so the block rows that follow stay where they belong.
TEST_F(SelfTestFixture, ShortSerialNumberKeepsTheReportLines) {
    auto& i = Connect(1, false, true);
    i.serial = "12";
    RunSequence();
    ASSERT_GE(ReportLines().size(), 3u);
    EXPECT_EQ(ReportLines()[2], "QVM-S #12 v. 1.2");
    EXPECT_EQ(ReportLines()[3], "");
    EXPECT_EQ(ReportLines()[4], "Optical unit:");
}

}  // namespace
}  // namespace qv::test
