// The programs' files in a folder whose name lies outside the ANSI code page, as
// a user's profile folder does for a user name in Cyrillic, Greek or CJK: each
// file is made, found and read back under that very name, which the test looks
// up through the wide calls itself.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "connection/report_files.h"
#include "driver/uSLDriverUnit.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "platform/file_access.h"
#include "platform/file_locations.h"
#include "platform/ini_file.h"
#include "platform/move_file_over.h"
#include "recording/record_line.h"
#include "selftest/rtf_writer.h"
#include "support/temp_dir.h"

namespace qv {
namespace {

// Cyrillic, Greek and CJK: no ANSI code page holds all three.
const std::filesystem::path kFolderName = L"Проба Δοκιμή 試験";

// Asks Windows by the wide name, so a file made under a garbled name counts as absent. A path
// whose attributes cannot be read for another reason counts as absent too.
bool ExistsWide(const std::filesystem::path& path) {
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Binary mode keeps \r\n as it is on disk, so the tests can check line ends. A file that cannot be
// opened reads as empty text.
std::string ReadWide(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class UnicodePathTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running without its folder.
    void SetUp() override { ASSERT_TRUE(std::filesystem::create_directory(folder)); }
    // The UTF-8 path the programs hold for a file in the folder.
    std::string InFolder(const std::string& name) const { return PathText(folder / FilePath(name)); }

    // Must stay declared before folder, which is built from its path: members are initialised in
    // the order of declaration.
    test::TempDir dir;
    const std::filesystem::path folder = dir.path / kFolderName;
};

TEST_F(UnicodePathTest, APortableCopyKeepsItsFilesBesideItAndMakesThemThere) {
    // No program file is made under this name. The folder alone decides: it can be written and
    // holds no uninstaller.
    const FileLocations files = SystemFileLocations(InFolder("quorvantidel.exe"));
    EXPECT_EQ(files.configFile, InFolder("quorvantidel.ini")) << "the folder was taken for one that cannot be written";
    EXPECT_EQ(files.recordFile, InFolder("Quorvantidel.dat"));
    EXPECT_EQ(files.traceLog, InFolder("quorvantidel.err"));

    // Each step uses a new IniFile, so a value read back has to have gone through the file.
    IniFile(files.configFile).WriteString("COMPORT", "NAME", "COM7");
    EXPECT_TRUE(ExistsWide(folder / "quorvantidel.ini"));
    EXPECT_EQ(IniFile(files.configFile).ReadString("COMPORT", "NAME", ""), "COM7");
    IniFile(files.configFile).WriteString("COMPORT", "NAME", "COM8");  // over the file that is there
    EXPECT_EQ(IniFile(files.configFile).ReadString("COMPORT", "NAME", ""), "COM8");
    // A leftover temporary file would mean that the new contents never replaced the old file under
    // its proper name.
    EXPECT_FALSE(ExistsWide(folder / "quorvantidel.ini.tmp"));

    AppendRecordLine(files.recordFile, "a;1");
    EXPECT_EQ(ReadWide(folder / "Quorvantidel.dat"), "a;1\r\n");

    VirtualClock clock;
    FakeSerialPort port(clock);
    RecordingHost host;
    TSLDriver driver(port, clock, host, files.traceLog);
    driver.ErrorLogEnabled = true;
    driver.WriteLog("a record");
    // A log that cannot be written would show up as a message to the host. The first message is
    // fetched only when the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(host.messages.empty()) << host.messages.front();
    EXPECT_NE(ReadWide(folder / "quorvantidel.err").find("a record"), std::string::npos);
}

TEST_F(UnicodePathTest, AnInstalledProgramMakesItsFolderInAnAppDataOutsideTheCodePage) {
    const std::filesystem::path installed = dir.path / "Program Files";
    std::filesystem::create_directory(installed);
    // One byte is enough, as only the file's presence matters. The folder itself can be written,
    // so it is the uninstaller that sends the files to %APPDATA%.
    std::ofstream(installed / kUninstallerName).put('x');
    // The variable belongs to the whole process, so its value is kept and put back straight after
    // the one lookup, before any check can fail. Putting back a null pointer removes a variable
    // that was not there before.
    wchar_t saved[MAX_PATH]{};
    const bool hadAppData = ::GetEnvironmentVariableW(L"APPDATA", saved, MAX_PATH) > 0;
    ASSERT_TRUE(::SetEnvironmentVariableW(L"APPDATA", folder.c_str()));

    const FileLocations files = SystemFileLocations(PathText(installed / "quorvantidel-cli.exe"));
    ::SetEnvironmentVariableW(L"APPDATA", hadAppData ? saved : nullptr);

    EXPECT_EQ(files.configFile, InFolder("Quorvantidel\\quorvantidel.ini"));
    EXPECT_EQ(files.traceLog, InFolder("Quorvantidel\\quorvantidel-cli.err"));
    // By now %APPDATA% has its old value again, so the folder to make must come from the paths in
    // files.
    CreateFolders(files);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "Quorvantidel"));
}

TEST_F(UnicodePathTest, ReportsAndReplacedFilesKeepTheirNames) {
    SaveRtfFile(InFolder("отчёт.rtf"), {"QVM-Q #123456 v. 1.2"});
    // The report must begin with the RTF signature, found at position 0.
    EXPECT_EQ(ReadWide(folder / L"отчёт.rtf").rfind("{\\rtf1", 0), 0u);
    SaveTextReport(InFolder("報告.txt"), {"QVM-Q #123456 v. 1.2"});
    EXPECT_EQ(ReadWide(folder / L"報告.txt"), "QVM-Q #123456 v. 1.2\n");
    // An empty answer means the file can be written. The name is not in use yet, so the check has
    // to cope with a file that does not exist.
    EXPECT_EQ(WhyNotWritable(InFolder("άλλο.rtf")), "");
    EXPECT_FALSE(ExistsWide(folder / L"άλλο.rtf")) << "the check leaves no file behind";

    // The target already holds the RTF report, so this covers replacing a file. An empty answer
    // means success, and the text then read under the target's name is that of the moved report.
    EXPECT_EQ(MoveFileOver(InFolder("報告.txt"), InFolder("отчёт.rtf")), "");
    EXPECT_EQ(ReadWide(folder / L"отчёт.rtf"), "QVM-Q #123456 v. 1.2\n");

    std::FILE* file = OpenFile(InFolder("Δ.txt"), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_TRUE(ExistsWide(folder / L"Δ.txt"));
    // Mode 0 asks only whether the file exists, and 0 is the answer for yes.
    EXPECT_EQ(AccessFile(InFolder("Δ.txt"), 0), 0);
}

}  // namespace
}  // namespace qv
