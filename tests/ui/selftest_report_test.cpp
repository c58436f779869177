// The report document and its RTF text.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

TEST(RtfTest, DocumentHasTheHeaderSettingsAndOneParagraphPerLine) {
    EXPECT_EQ(RtfDocument({"", "15.12.2026 10:01:00", "a\tb\t"}),
              "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049\\deftab2300"
              "{\\fonttbl{\\f0\\fnil\\fcharset204 Courier New;}}\r\n"
              "\\viewkind4\\uc1\\pard\\f0\\fs16 \\par\r\n"
              "15.12.2026 10:01:00\\par\r\n"
              "a\\tab b\\tab \\par\r\n"
              "}\r\n");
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
