/*
 * Checks where the program keeps its settings file, record file and trace log, and how the folders
 * for them are made. The decision cases hand in the program path and the user's folders as plain
 * strings, together with a fake probe that answers from two sets, so their results do not depend
 * on the machine. The last test works on a real temporary directory, because folder modes can only
 * be seen on a real file system.
 */
#include "platform/file_locations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "support/temp_dir.h"

namespace qv {
namespace {

// A file system in which only the named folders can be written and only the
// named paths exist.
FolderProbe FakeProbe(std::set<std::string> writableFolders, std::set<std::string> existing = {}) {
    // Both sets are captured by value, so the probe stays usable after the arguments are gone.
    // Lookups compare whole strings: "/opt/qv/" counts as writable only when asked for with its
    // trailing slash.
    return {[writableFolders](const std::string& folder) { return writableFolders.count(folder) > 0; },
            [existing](const std::string& path) { return existing.count(path) > 0; }};
}

TEST(FileLocations, BesideAWritableProgramFolderOtherwiseInTheUsersXdgFolders) {
    // Spelled with the ".." left in, because the fake probe finds a path only by its exact text,
    // not by the place it leads to.
    const std::string installedMarker = std::string("/usr/bin/../share/applications/") + kDesktopEntryName;
    struct Case {
        const char* what;
        // In order: the program file, the home folder, the XDG config folder and the XDG data
        // folder.
        LocationInputs inputs;
        FolderProbe probe;
        // Settings belong under the config folder, the record file and trace log under the data
        // folder. In the last case the data folder alone is usable, yet all three files go beside
        // the program: the set is not split.
        FileLocations expected;
    } cases[] = {
        {"a portable copy in a folder the user may write",
         {"/opt/qv/quorvantidel", "/home/ann", "/x/cfg", "/x/data"},
         FakeProbe({"/opt/qv/"}),
         {"/opt/qv/quorvantidel.ini", "/opt/qv/Quorvantidel.dat", "/opt/qv/quorvantidel.err"}},
        {"a program folder the user cannot write, XDG folders set",
         {"/opt/qv/quorvantidel", "/home/ann", "/x/cfg", "/x/data"},
         FakeProbe({"/opt/"}),
         {"/x/cfg/quorvantidel/quorvantidel.ini", "/x/data/quorvantidel/Quorvantidel.dat",
          "/x/data/quorvantidel/quorvantidel.err"}},
        {"XDG folders unset: their defaults under the home folder",
         {"/usr/bin/quorvantidel", "/home/ann", "", ""},
         FakeProbe({}),
         {"/home/ann/.config/quorvantidel/quorvantidel.ini", "/home/ann/.local/share/quorvantidel/Quorvantidel.dat",
          "/home/ann/.local/share/quorvantidel/quorvantidel.err"}},
        {"relative XDG folders count as unset",
         {"/usr/bin/quorvantidel", "/home/ann/", "cfg", "./data"},
         FakeProbe({}),
         {"/home/ann/.config/quorvantidel/quorvantidel.ini", "/home/ann/.local/share/quorvantidel/Quorvantidel.dat",
          "/home/ann/.local/share/quorvantidel/quorvantidel.err"}},
        {"an installed program whose folder root can write",
         {"/usr/bin/quorvantidel", "/root", "", "/x/data/"},
         FakeProbe({"/usr/bin/"}, {installedMarker}),
         {"/root/.config/quorvantidel/quorvantidel.ini", "/x/data/quorvantidel/Quorvantidel.dat",
          "/x/data/quorvantidel/quorvantidel.err"}},
        {"the trace log drops the program file's extension",
         {"/opt/qv/quorvantidel.bin", "/home/ann", "", ""},
         FakeProbe({}),
         {"/home/ann/.config/quorvantidel/quorvantidel.ini", "/home/ann/.local/share/quorvantidel/Quorvantidel.dat",
          "/home/ann/.local/share/quorvantidel/quorvantidel.err"}},
        {"no home folder and no XDG folders: nowhere but the program folder",
         {"/opt/qv/quorvantidel", "", "", "/x/data"},
         FakeProbe({}),
         {"/opt/qv/quorvantidel.ini", "/opt/qv/Quorvantidel.dat", "/opt/qv/quorvantidel.err"}},
    };
    for (const Case& c : cases) {
        const FileLocations got = DecideFileLocations(c.inputs, c.probe);
        // Compared field by field, so that a failure shows which file is misplaced; the case's
        // text tells which row it was.
        EXPECT_EQ(got.configFile, c.expected.configFile) << c.what;
        EXPECT_EQ(got.recordFile, c.expected.recordFile) << c.what;
        EXPECT_EQ(got.traceLog, c.expected.traceLog) << c.what;
    }
}

TEST(FileLocations, BesideProgramNamesTheTraceLogAfterTheProgramFile) {
    // Cutting at the first dot of the path would give "/opt/qv.err"; only the dot in the last
    // component starts an extension.
    const FileLocations files = BesideProgram("/opt/qv.d/quorvantidel.exe");
    EXPECT_EQ(files.configFile, "/opt/qv.d/quorvantidel.ini");
    EXPECT_EQ(files.recordFile, "/opt/qv.d/Quorvantidel.dat");
    EXPECT_EQ(files.traceLog, "/opt/qv.d/quorvantidel.err") << "a dot in the folder name is not an extension";
}

TEST(FileLocations, CreateFoldersMakesMissingFoldersPrivateAndKeepsExistingOnes) {
    test::TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directory(dir.path / "shared");
    // Mode 0750 differs from the 0700 expected of new folders, so a reset of the existing folder's
    // mode would show.
    fs::permissions(dir.path / "shared", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    const std::string root = dir.path.string();
    // The arguments name files, but their folders are what gets made. The last two share a folder,
    // so meeting one that was just created must not be an error.
    CreateFolders({root + "/cfg/quorvantidel/quorvantidel.ini", root + "/shared/data/quorvantidel/Quorvantidel.dat",
                   root + "/shared/data/quorvantidel/quorvantidel.err"});

    // The levels in between, "cfg" and "shared/data", are checked as well as the innermost
    // folders.
    for (const char* folder : {"cfg", "cfg/quorvantidel", "shared/data", "shared/data/quorvantidel"}) {
        // Stops here if the folder is absent, which would otherwise be reported as a wrong mode.
        ASSERT_TRUE(fs::is_directory(dir.path / folder)) << folder;
        EXPECT_EQ(fs::status(dir.path / folder).permissions(), fs::perms::owner_all) << folder;
    }
    EXPECT_EQ(fs::status(dir.path / "shared").permissions(),
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec)
        << "an existing folder keeps its mode";
}

}  // namespace
}  // namespace qv
