// Windows keeps the configuration, the record file and the trace log beside the
// program file, whichever separator the path uses, unless the program was
// installed or its folder cannot be written: then in %APPDATA%\Quorvantidel\.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_locations.h"
#include "platform/program_dir.h"

namespace qv {
namespace {

TEST(Win32FileLocations, FilesLieBesideTheProgramAndTheTraceLogIsNamedAfterIt) {
    struct Case {
        const char* program;
        FileLocations expected;
    } cases[] = {
        {"C:\\Lab\\qv.d\\quorvantidel-cli.exe",
         {"C:\\Lab\\qv.d\\quorvantidel.ini", "C:\\Lab\\qv.d\\Quorvantidel.dat", "C:\\Lab\\qv.d\\quorvantidel-cli.err"}},
        {"Z:/tmp/quorvantidel.exe", {"Z:/tmp/quorvantidel.ini", "Z:/tmp/Quorvantidel.dat", "Z:/tmp/quorvantidel.err"}},
        {"quorvantidel", {".\\quorvantidel.ini", ".\\Quorvantidel.dat", ".\\quorvantidel.err"}},
    };
    for (const Case& c : cases) {
        const FileLocations got = BesideProgram(c.program);
        EXPECT_EQ(got.configFile, c.expected.configFile) << c.program;
        EXPECT_EQ(got.recordFile, c.expected.recordFile) << c.program;
        EXPECT_EQ(got.traceLog, c.expected.traceLog) << c.program;
    }
}

TEST(Win32FileLocations, AnInstalledOrUnwritableProgramKeepsItsFilesInAppData) {
    const std::string program = "C:\\Program Files\\Quorvantidel\\quorvantidel.exe";
    const std::string appData = "C:\\Users\\lab\\AppData\\Roaming";
    // BesideProgram is pinned to literal paths by the test before, so it can serve as an expected
    // value here and this test judges only the choice between the two places.
    const FileLocations besideProgram = BesideProgram(program);
    const FileLocations inAppData{appData + "\\Quorvantidel\\quorvantidel.ini",
                                  appData + "\\Quorvantidel\\Quorvantidel.dat",
                                  appData + "\\Quorvantidel\\quorvantidel.err"};
    struct Case {
        const char* what;
        bool writable;
        // An uninstaller outweighs a writable folder: the second case may write Program Files and
        // still goes to %APPDATA%.
        bool uninstallerBeside;
        std::string appData;
        FileLocations expected;
    } cases[] = {
        {"a portable copy", true, false, appData, besideProgram},
        {"installed, run by an administrator who may write Program Files", true, true, appData, inAppData},
        {"installed, run by a user", false, true, appData, inAppData},
        {"a copy in a folder the user may not write", false, false, appData, inAppData},
        {"%APPDATA% with its separator", false, false, appData + "\\", inAppData},
        {"no %APPDATA%: the program folder is the only place known", false, true, "", besideProgram},
    };
    for (const Case& c : cases) {
        std::vector<std::string> asked;
        // The two callbacks answer in place of the disk: first whether a folder can be written,
        // then whether a file exists. They hold c and asked by reference, so the probe must not
        // outlive this pass of the loop.
        const FolderProbe probe{[&](const std::string& folder) {
                                    asked.push_back(folder);
                                    return c.writable;
                                },
                                [&](const std::string& path) {
                                    return c.uninstallerBeside && path == "C:\\Program Files\\Quorvantidel\\Uninstall.exe";
                                }};
        const FileLocations got = DecideWindowsFileLocations(program, c.appData, probe);
        EXPECT_EQ(got.configFile, c.expected.configFile) << c.what;
        EXPECT_EQ(got.recordFile, c.expected.recordFile) << c.what;
        EXPECT_EQ(got.traceLog, c.expected.traceLog) << c.what;
        // The loop also passes when nothing was asked, since the decision may be made without the
        // write check. If it does ask, it must name the program's folder with its trailing
        // separator.
        for (const std::string& folder : asked) EXPECT_EQ(folder, "C:\\Program Files\\Quorvantidel\\") << c.what;
    }
}

TEST(Win32FileLocations, ThisProgramKeepsItsFilesInItsOwnFolder) {
    // This one asks about the running test program, so it depends on that program being named
    // unit_tests and lying in a writable folder without an uninstaller.
    const FileLocations files = SystemFileLocations();
    EXPECT_EQ(files.configFile, ProgramDir() + "quorvantidel.ini");
    EXPECT_EQ(files.recordFile, ProgramDir() + "Quorvantidel.dat");
    EXPECT_EQ(files.traceLog, ProgramDir() + "unit_tests.err");
}

}  // namespace
}  // namespace qv
