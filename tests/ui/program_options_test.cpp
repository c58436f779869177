// The program file run with its command-line options: what it prints and how it
// ends without a display, that a port given for one run is not saved, and where
// it keeps its files when its own folder cannot be written.
#include <gmock/gmock.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/build_info.h"
#include "platform/ini_file.h"
#include "support/child_process.h"
#include "support/emulator_process.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

namespace fs = std::filesystem;

// No display of any kind: the environment of a login over ssh or of a service.
std::vector<std::string> NoDisplay() {
    // Qt takes its platform plugin from QT_QPA_PLATFORM, so a value such as offscreen inherited
    // from the shell would let the program start with no display at all. That is why it is listed
    // beside the two display variables.
    return EnvironmentWith({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}});
}

// A file that cannot be opened gives an empty string, not an error, so the waits below can poll a
// log that does not exist yet.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every program names itself, the version, the revision and the licence.
TEST(ProgramOptions, EveryProgramsVersionNamesItsRevisionAndItsLicence) {
    // MatchesRegex must match the whole string, so an empty revision, or one with a space or line
    // break in it, fails here before it is used to build the expected first line below.
    EXPECT_THAT(BuildRevision(), MatchesRegex("[^ \n]+")) << "one word: git describe or unknown";
    // The main program is checked in every build, the other two only where the build defines their
    // paths.
    std::vector<std::pair<const char*, const char*>> programs{{QV_PROGRAM_PATH, "quorvantidel"}};
#ifdef QV_CLI_PATH
    programs.emplace_back(QV_CLI_PATH, "quorvantidel-cli");
#endif
#ifdef QV_EMULATOR_PATH
    programs.emplace_back(QV_EMULATOR_PATH, "quorvantidel-emulator");
#endif
    for (const auto& [path, name] : programs) {
        SCOPED_TRACE(name);
        ChildProcess version({path, "--version"}, NoDisplay());
        ASSERT_EQ(version.Wait(), 0) << version.Err();
        const std::string out = version.Out();
        // The +1 keeps the line break in the compared text. Output with no line break at all makes
        // find return npos, and npos + 1 wraps to 0, so an empty string is compared and the check
        // fails.
        EXPECT_EQ(out.substr(0, out.find('\n') + 1),
                  std::string(name) + " " + BuildVersion() + " (revision " + BuildRevision() + ")\n");
        EXPECT_THAT(out, HasSubstr("Licence GPL-3.0-or-later: GNU GPL version 3 or later"));
        EXPECT_THAT(out, HasSubstr("NO WARRANTY"));
        EXPECT_THAT(version.Err(), IsEmpty());
    }
}

TEST(ProgramOptions, HelpPrintsAndEndsWithoutADisplay) {
    ChildProcess help({QV_PROGRAM_PATH, "--help"}, NoDisplay());
    ASSERT_EQ(help.Wait(), 0) << help.Err();
    const std::string text = help.Out();
    EXPECT_THAT(text, HasSubstr("Usage: quorvantidel [options]"));
    for (const char* option : {"--help", "--version", "--port <NAME>", "--config <FILE>", "--service-view"})
        EXPECT_THAT(text, HasSubstr(option));
    // Only the label is looked for, because the path after it depends on where the program can
    // write. The test with the write-protected folder checks the paths themselves.
    EXPECT_THAT(text, HasSubstr("configuration  "));
    EXPECT_THAT(help.Err(), IsEmpty());
}

TEST(ProgramOptions, WithoutADisplayOneLineSaysWhyAndTheExitCodeIsOne) {
    struct Case {
        const char* what;
        std::vector<std::string> environment;
    } cases[] = {
        {"no display variables", NoDisplay()},
        {"the X11 platform chosen without an X display",
         EnvironmentWith({{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", "xcb"}})},
    };
    for (const Case& c : cases) {
        ChildProcess program({QV_PROGRAM_PATH}, c.environment);
        EXPECT_EQ(program.Wait(), 1) << c.what;
        const std::string err = program.Err();
        // The pattern covers the whole of the error output: one line, ended by its line break. A
        // second line, for instance a message from Qt itself, would fail it, and the xvfb-run hint
        // checked next must stand in that same line.
        EXPECT_THAT(err, MatchesRegex("quorvantidel: no display[^\n]*\n")) << c.what;
        EXPECT_THAT(err, HasSubstr("xvfb-run")) << c.what;
        EXPECT_THAT(program.Out(), IsEmpty()) << c.what;
    }
}

TEST(ProgramOptions, ACommandLineItDoesNotUnderstandIsAUsageError) {
    // A missing value and an empty one are separate cases. A final --port has no value, while
    // --port= and --config followed by an empty argument do pass one, which is empty, and the
    // expected messages differ.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"COM3"}, "Unexpected argument 'COM3'"},
        {{"--port"}, "Missing value after '--port'"},
        {{"--port="}, "--port needs a port name"},
        {{"--config", ""}, "--config needs a file name"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{QV_PROGRAM_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ChildProcess program(args, NoDisplay());
        // Without a display a correct command line ends with 1, so a 2 in the same environment
        // shows that the arguments are judged before a display is needed.
        EXPECT_EQ(program.Wait(), 2) << c.args.front();
        EXPECT_THAT(program.Err(), HasSubstr(c.says));
        EXPECT_THAT(program.Err(), HasSubstr("Try 'quorvantidel --help'."));
    }
}

// The program file copied into a folder of its own, so that what it writes
// beside itself lies there.
struct ProgramCopy {
    // copy_file throws when the target exists, so each folder takes one copy. Only the path is
    // kept here; the folder belongs to the TempDir passed in.
    explicit ProgramCopy(const TempDir& dir) : path(dir.path / "quorvantidel") {
        fs::copy_file(QV_PROGRAM_PATH, path);
    }
    fs::path path;
};

TEST(ProgramOptions, APortAndAConfigurationFileGivenOnTheCommandLineServeThisRunAndThePortIsNotSaved) {
    EmulatorProcess emu({"--model", "QVM-D"});
    ASSERT_TRUE(emu.Running());
    // The configuration file lies in a different folder from the program, so the checks at the end
    // can tell which of the two places was written to.
    TempDir programDir, configDir;
    const ProgramCopy program(programDir);
    const fs::path config = configDir.path / "bench-a.ini";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the program starts. It names no port, so a COMPORT entry found later could only come from
    // the run.
    std::ofstream(config) << "[SERVICE]\nERRLOG=1\n";

    ChildProcess run({program.path.string(), "--config", config.string(), "--port", emu.LinkPath()},
                     EnvironmentWith({{"QT_QPA_PLATFORM", "offscreen"}}));
    const fs::path log = programDir.path / "quorvantidel.err";
    ASSERT_TRUE(EmulatorProcess::WaitFor([&] { return ReadFile(log).find("Open_End") != std::string::npos; },
                                         std::chrono::seconds(20)))
        << "without a saved port the program opened the one given, not the settings dialog\n"
        << run.Err();
    EXPECT_THAT(ReadFile(log), HasSubstr("I:QVM-D:")) << "the configuration file given switched the trace log on";

    // The configuration file is read only after this stop, so anything the program writes on its
    // way out is covered by the checks.
    ASSERT_EQ(run.Stop(SIGTERM), 0) << run.Err();
    const IniFile ini(config.string());
    EXPECT_FALSE(ini.ValueExists("COMPORT", "NAME")) << ReadFile(config);
    // The default of -1 differs from the expected 263, so a missing entry fails as well as a wrong
    // one.
    EXPECT_EQ(ini.ReadInteger("MainForm", "Top", -1), 263) << "the window state went to the file given";
    EXPECT_FALSE(fs::exists(programDir.path / "quorvantidel.ini"));
}

// Made private to the user the program runs as, as a home folder is.
void GiveTo(const fs::path& root, const std::optional<RunAs>& user) {
    if (!user) return;
    ASSERT_EQ(::chown(root.c_str(), user->uid, user->gid), 0) << root;
    // The iterator visits what lies below the root but not the root itself, which is why that is
    // changed separately above.
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::chown(entry.path().c_str(), user->uid, user->gid), 0) << entry.path();
}

// Root writes into any folder, so the real check runs the program as an
// unprivileged user when the tests run as root.
TEST(ProgramOptions, FromAFolderItCannotWriteTheProgramKeepsItsFilesInTheUsersXdgFolders) {
    const std::optional<RunAs> user = UnprivilegedUser();
    if (::geteuid() == 0) {
        ASSERT_TRUE(user) << "no user 'nobody' to run the program as";
    }
    TempDir programDir, home;
    const ProgramCopy program(programDir);
    // The copy has to be in place before this, as an ordinary user could not add it afterwards.
    // Read and execute stay open to everyone, so that another user can still enter the folder and
    // start the program.
    fs::permissions(programDir.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path configFolder = home.path / "config" / "quorvantidel";
    fs::create_directories(configFolder);
    std::ofstream(configFolder / "quorvantidel.ini") << "[SERVICE]\nERRLOG=1\n";
    // This comes after the folders and the file are made: anything created later by root would
    // stay root's, and the program could not save its window state there.
    GiveTo(home.path, user);
    // Configuration, data and home each get a different folder, so a file put in the wrong one
    // shows. XDG_RUNTIME_DIR belongs to the user running the tests, who may not be the one the
    // program runs as.
    const auto environment = EnvironmentWith({{"QT_QPA_PLATFORM", "offscreen"},
                                              {"HOME", (home.path / "home").string()},
                                              {"XDG_CONFIG_HOME", (home.path / "config").string()},
                                              {"XDG_DATA_HOME", (home.path / "data").string()},
                                              {"XDG_RUNTIME_DIR", std::nullopt}});

    ChildProcess help({program.path.string(), "--help"}, environment, user);
    ASSERT_EQ(help.Wait(), 0) << help.Err();
    EXPECT_THAT(help.Out(), HasSubstr((configFolder / "quorvantidel.ini").string()));
    EXPECT_THAT(help.Out(), HasSubstr((home.path / "data" / "quorvantidel" / "Quorvantidel.dat").string()));

    // No emulator runs in this test. The wait below needs only the Open_End entry in the trace
    // log, which ERRLOG=1 in the file above switches on.
    ChildProcess run({program.path.string(), "--port", "Velmoret4"}, environment, user);
    const fs::path dataFolder = home.path / "data" / "quorvantidel";
    const fs::path log = dataFolder / "quorvantidel.err";
    ASSERT_TRUE(EmulatorProcess::WaitFor([&] { return ReadFile(log).find("Open_End") != std::string::npos; },
                                         std::chrono::seconds(20)))
        << "the trace log goes to the data folder, made when missing\n"
        << run.Err();
    ASSERT_EQ(run.Stop(SIGTERM), 0) << run.Err();

    EXPECT_EQ(IniFile((configFolder / "quorvantidel.ini").string()).ReadInteger("MainForm", "Top", -1), 263)
        << "the window state went to the user's configuration file";
    // The comparison is exact: 0700 passes, while 0750 or 0755 would fail.
    EXPECT_EQ(fs::status(dataFolder).permissions(), fs::perms::owner_all) << "a new folder is the user's alone";
    std::vector<std::string> besideProgram;
    // The listing takes in every entry, whatever its name, so a stray log, data or temporary file
    // would fail the comparison. With a single name expected, the unspecified order of the listing
    // does not matter.
    for (const auto& entry : fs::directory_iterator(programDir.path)) besideProgram.push_back(entry.path().filename());
    EXPECT_EQ(besideProgram, std::vector<std::string>{"quorvantidel"}) << "nothing was written beside the program";
    if (user) {
        // A new file belongs to the user its process runs as, so the log's owner shows who ran the
        // program. The word struct is needed because stat is also the name of the function.
        struct stat st {};
        ASSERT_EQ(::stat(log.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, user->uid) << "the program ran as the unprivileged user";
    }
}

}  // namespace
}  // namespace qv::test
