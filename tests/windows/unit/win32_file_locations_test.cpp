// Windows keeps the configuration, the record file and the trace log beside the
// program file, whichever separator the path uses.
#include <gtest/gtest.h>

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

TEST(Win32FileLocations, ThisProgramKeepsItsFilesInItsOwnFolder) {
    const FileLocations files = SystemFileLocations();
    EXPECT_EQ(files.configFile, ProgramDir() + "quorvantidel.ini");
    EXPECT_EQ(files.recordFile, ProgramDir() + "Quorvantidel.dat");
    EXPECT_EQ(files.traceLog, ProgramDir() + "unit_tests.err");
}

}  // namespace
}  // namespace qv
