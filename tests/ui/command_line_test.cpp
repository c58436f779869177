// The program's command line, the display check made before any window, and
// the program's icon.
#include <gmock/gmock.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QImage>

#include <map>

#include "app/command_line.h"
#include "app/display_check.h"
#include "app/program_start.h"

namespace qv {
namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Feeds option lists to the command-line parser and made-up environments to the display check, and
// judges both by the values they return, so neither needs a new process or a changed environment.
// This helper puts the program name in front, the place it has in a real argument list, and the
// tests pass only the options after it. The icon test differs in that it changes the running
// application, setting its identity and reading the window icon back.
CommandLine Parse(const QStringList& options) { return ParseCommandLine(QStringList{"quorvantidel"} + options); }

// Options not given leave an empty string or false. A port may follow as the next argument or
// after an equals sign. An absolute configuration path is kept as it is, while bench.ini becomes
// the working folder's path plus /bench.ini.
TEST(CommandLine, OptionsForThisRun) {
    struct Case {
        QStringList options;
        QString port;
        QString configFile;
        bool serviceView;
    } cases[] = {
        {{}, "", "", false},
        {{"--port", "ttyUSB1"}, "ttyUSB1", "", false},
        {{"--port=/run/user/1000/quorvantidel-emulator"}, "/run/user/1000/quorvantidel-emulator", "", false},
        {{"--config", "/etc/qv/bench.ini", "--service-view"}, "", "/etc/qv/bench.ini", true},
        {{"--config", "bench.ini"}, "", QDir::current().absoluteFilePath("bench.ini"), false},
    };
    for (const Case& c : cases) {
        const CommandLine line = Parse(c.options);
        const std::string what = c.options.join(' ').toStdString();
        EXPECT_EQ(line.action, CommandLine::Action::Run) << what << ": " << line.text.toStdString();
        EXPECT_EQ(line.portForThisRun, c.port) << what;
        EXPECT_EQ(line.configFile, c.configFile) << what << " (made absolute against the working folder)";
        EXPECT_EQ(line.serviceView, c.serviceView) << what;
    }
}

// The word stray would be an error without -h, so this shows that a help request also beats a
// faulty command line.
TEST(CommandLine, HelpAndVersionWinOverEverythingElse) {
    const CommandLine help = Parse({"--port", "x", "-h", "stray"});
    EXPECT_EQ(help.action, CommandLine::Action::Help);
    EXPECT_TRUE(help.text.startsWith("Usage: quorvantidel [options]\n")) << help.text.toStdString();
    EXPECT_EQ(Parse({"--service-view", "--version"}).action, CommandLine::Action::Version);
}

// Each entry is parsed alone, so one mistake cannot hide another. An empty value after the equals
// sign is an error and is not treated as an option left out.
TEST(CommandLine, WhatItDoesNotUnderstandIsAnErrorThatSaysWhat) {
    const std::map<QString, QString> cases = {
        {"--frobnicate", "Unknown option 'frobnicate'"},
        {"COM1", "Unexpected argument 'COM1'"},
        {"--port=", "--port needs a port name"},
        {"--config=", "--config needs a file name"},
    };
    for (const auto& [option, says] : cases) {
        const CommandLine line = Parse({option});
        EXPECT_EQ(line.action, CommandLine::Action::Error) << option.toStdString();
        EXPECT_THAT(line.text.toStdString(), HasSubstr(says.toStdString()));
    }
}

// With no platform named, either display variable is enough. A named platform needs its own: xcb
// is not satisfied by WAYLAND_DISPLAY, nor wayland-egl by DISPLAY. What follows the name, as in
// xcb:display=:1, does not change which variable is wanted. In a list such as wayland;xcb one
// usable entry is enough, and offscreen and minimal need no display.
TEST(DisplayCheck, AWindowNeedsADisplayUnlessThePlatformDrawsElsewhere) {
    struct Case {
        std::map<std::string, std::string> environment;
        bool missing;
    } cases[] = {
        {{}, true},
        {{{"DISPLAY", ":0"}}, false},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, false},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, false},
        {{{"QT_QPA_PLATFORM", "minimal"}}, false},
        {{{"QT_QPA_PLATFORM", "xcb"}}, true},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, true},
        {{{"QT_QPA_PLATFORM", "xcb:display=:1"}, {"DISPLAY", ":0"}}, false},
        {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":0"}}, true},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, false},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}}, true},
    };
    for (const Case& c : cases) {
        const std::string message =
            MissingDisplayMessage([&](const char* name) {
                // The check reads variables through this function, so the test machine's own
                // display settings cannot affect the result. An unset variable reads as an empty
                // string.
                const auto found = c.environment.find(name);
                return found == c.environment.end() ? std::string() : found->second;
            });
        std::string what;
        for (const auto& [name, value] : c.environment) what += name + "=" + value + " ";
        if (c.missing) {
            EXPECT_THAT(message, HasSubstr("quorvantidel: no display")) << what;
            EXPECT_EQ(message.find('\n'), std::string::npos) << "one line";
        } else {
            EXPECT_THAT(message, IsEmpty()) << what;
        }
    }
}

// The icon is an SVG drawn by Qt's SVG plugins at run time: without them, or
// without the icon in the program, the window has no icon at all.
TEST(ProgramIdentity, TheWindowIconIsDrawnAtEverySize) {
    // The icon is read from the application afterwards, so the identity has to be set first.
    SetProgramIdentity();
    const QIcon icon = QApplication::windowIcon();
    for (int size : {16, 32, 48, 256}) {
        const QImage image = icon.pixmap(size).toImage();
        // An icon that cannot be drawn gives an image of width 0, and QIcon may also return less
        // than the size asked for. Stopping here keeps the pixel reads below inside the image.
        ASSERT_EQ(image.width(), size) << "the icon renders at " << size;
        // For size 16 this is pixel (8, 8), which must be fully opaque, so a blank image of the
        // right size fails too.
        const QColor middle = image.pixelColor(size / 2, size / 2);
        EXPECT_EQ(middle.alpha(), 255) << size;
        EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << "the corners of the rounded tile are clear at " << size;
    }
}

}  // namespace
}  // namespace qv
