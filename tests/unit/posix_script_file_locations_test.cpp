// The files a script's connection takes, found from the library's own file: the
// files of the programs it lies beside (the build folder's layouts, an install),
// and the user's files when no program lies beside it (a Python package
// installed on its own). POSIX folders and XDG variables.
#include "connection/script_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "support/temp_dir.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the length of a test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

void Touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "";
}

TEST(ScriptFileLocations, TheProgramsFilesBesideThemOtherwiseTheUsersFiles) {
    test::TempDir dir;
    const fs::path root = dir.path;
    const ScopedVariable config("XDG_CONFIG_HOME", (root / "cfg").string());
    const ScopedVariable data("XDG_DATA_HOME", (root / "data").string());
    const std::string userConfig = (root / "cfg/quorvantidel/quorvantidel.ini").string();
    Touch(root / "build/app/quorvantidel-cli");
    Touch(root / "usr/bin/quorvantidel-cli");
    Touch(root / "usr/share/applications" / kDesktopEntryName);
    struct Case {
        const char* what;
        const char* library;
        std::string configFile;
        std::string traceLog;
    } cases[] = {
        {"the build folder's library", "build/c_interface/libquorvantidel.so.0",
         (root / "build/app/quorvantidel.ini").string(), (root / "build/app/quorvantidel-python.err").string()},
        {"its copy in the build folder's Python package", "build/python/quorvantidel/libquorvantidel.so.0",
         (root / "build/app/quorvantidel.ini").string(), (root / "build/app/quorvantidel-python.err").string()},
        {"installed beside installed programs", "usr/lib/x86_64-linux-gnu/quorvantidel/libquorvantidel.so.0", userConfig,
         (root / "data/quorvantidel/quorvantidel-python.err").string()},
        {"a package installed on its own, in a folder the user may write",
         "site-packages/quorvantidel/libquorvantidel.so.0", userConfig,
         (root / "data/quorvantidel/quorvantidel-python.err").string()},
    };
    for (const Case& c : cases) {
        Touch(root / c.library);
        const FileLocations files = ScriptFileLocations((root / c.library).string());
        EXPECT_EQ(files.configFile, c.configFile) << c.what;
        EXPECT_EQ(files.traceLog, c.traceLog) << c.what;
    }
}

}  // namespace
}  // namespace qv
