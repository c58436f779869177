/*
 * Exercises reading and writing of settings against a real file in a temporary folder. A test
 * either puts raw text on disk and reads it through IniFile, or writes through IniFile and
 * compares the file's bytes. Content is checked while the writing object is still alive, so each
 * write must reach the disk at once. Fresh objects on the same path then show that the values can
 * be read back.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/errors.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

class IniFileTest : public ::testing::Test {
protected:
    std::string Path() const { return (dir.path / "quorvantidel.ini").string(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before an
    // IniFile is made. Binary mode keeps "\r\n" as given.
    void Write(const std::string& text) const { std::ofstream(Path(), std::ios::binary) << text; }
    std::string Content() const {
        std::ifstream in(Path(), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    test::TempDir dir;
};

TEST_F(IniFileTest, SectionsAndKeysMatchWithoutRegardToCaseAndCrLfReadsTheSame) {
    for (const std::string end : {"\n", "\r\n"}) {
        // The blanks around the key, the "=" and the value must be dropped: "  ServiceView = 1 "
        // reads as 1.
        Write("; comment" + end + "[Service]" + end + "  ServiceView = 1 " + end + "servicecode=Q1W2" + end +
              "[comport]" + end + "Name=" + end);
        const IniFile ini(Path());
        EXPECT_TRUE(ini.ReadBool("SERVICE", "SERVICEVIEW", false)) << "line end " << end.size();
        // The default differs from the stored value, so falling back to it would be noticed.
        EXPECT_EQ(ini.ReadString("SERVICE", "SERVICECODE", "H0H3"), "Q1W2");
        EXPECT_TRUE(ini.ValueExists("COMPORT", "NAME")) << "a key with an empty value exists";
        EXPECT_EQ(ini.ReadString("COMPORT", "NAME", "x"), "");
        EXPECT_FALSE(ini.ValueExists("SERVICE", "NAME")) << "keys belong to their section";
    }
}

TEST_F(IniFileTest, IntegersAndBooleansFallBackToTheDefaultOnText) {
    // $ marks hexadecimal: $1F is 16 + 15 = 31. The huge value does not fit an int and gives the
    // default rather than a clipped number.
    Write("[S]\nnum=250\nhex=$1F\nneg=-2000\nword=yes\nzero=0\nseven=7\nhuge=99999999999\nempty=\n");
    const IniFile ini(Path());
    struct Case {
        const char* key;
        int asInt;      // with default 42
        // A number other than 0 is true, negative ones included; what does not read as an integer
        // leaves the default.
        bool asBool;    // with default false
    } cases[] = {
        {"num", 250, true},  {"hex", 31, true},    {"neg", -2000, true}, {"word", 42, false},
        {"zero", 0, false},  {"seven", 7, true},   {"huge", 42, false},  {"empty", 42, false},
        {"absent", 42, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.ReadInteger("S", c.key, 42), c.asInt) << c.key;
        EXPECT_EQ(ini.ReadBool("S", c.key, false), c.asBool) << c.key;
    }
    EXPECT_TRUE(ini.ReadBool("S", "word", true)) << "\"yes\" reads as the default, whatever it is";
}

TEST_F(IniFileTest, FirstWriteCreatesTheFile) {
    ASSERT_FALSE(std::filesystem::exists(Path()));
    // A missing file is no error for the constructor or for reading.
    IniFile ini(Path());
    EXPECT_EQ(ini.ReadString("COMPORT", "NAME", "none"), "none");
    ini.WriteString("COMPORT", "NAME", "ttyUSB0");
    EXPECT_EQ(Content(), "[COMPORT]\nNAME=ttyUSB0\n");
    EXPECT_EQ(IniFile(Path()).ReadString("comport", "name", ""), "ttyUSB0");
}

TEST_F(IniFileTest, WritesKeepUnknownLinesCommentsAndTheFilesLineEnds) {
    Write("; made by hand\r\n[MainForm]\r\nTop=1\r\n\r\n[SERVICE]\r\nERRLOG=1\r\nsome junk line\r\n");
    IniFile ini(Path());
    // The replaced line takes the caller's spelling, Top becoming TOP, while the section header
    // keeps its own.
    ini.WriteInteger("mainform", "TOP", 5);        // replaces, whatever the case
    // The new key goes before the blank line that closes the section, not after it.
    ini.WriteInteger("MainForm", "Left", 7);       // new key after the section's last key
    ini.WriteBool("SETTINGS", "FLAG", true);       // new section at the end
    EXPECT_EQ(Content(),
              "; made by hand\r\n[MainForm]\r\nTOP=5\r\nLeft=7\r\n\r\n[SERVICE]\r\nERRLOG=1\r\nsome junk line\r\n"
              "\r\n[SETTINGS]\r\nFLAG=1\r\n");
    const IniFile again(Path());
    EXPECT_EQ(again.ReadInteger("MainForm", "Top", 0), 5);
    EXPECT_EQ(again.ReadInteger("MainForm", "Left", 0), 7);
    EXPECT_TRUE(again.ReadBool("settings", "flag", false));
}

TEST_F(IniFileTest, AFailedWriteRaisesAnInOutErrorAndLeavesTheFileAsItWas) {
    // A folder in the file's place cannot be written over, whoever runs the test.
    std::filesystem::create_directory(Path());
    // Construction succeeds even with a folder at the path; only the write reports the trouble.
    IniFile ini(Path());
    EXPECT_THROW(ini.WriteString("COMPORT", "NAME", "ttyS0"), EInOutError);
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_FALSE(std::filesystem::exists(Path() + ".tmp"));
    EXPECT_FALSE(ini.ValueExists("COMPORT", "NAME")) << "a failed write is not remembered";

    // Writing does not create a missing parent folder; it fails with the same error type.
    IniFile missingFolder((dir.path / "absent" / "quorvantidel.ini").string());
    EXPECT_THROW(missingFolder.WriteInteger("MainForm", "Top", 1), EInOutError);
}

}  // namespace
}  // namespace qv
