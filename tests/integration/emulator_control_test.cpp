// The emulator program as the client of another emulator's control channel: one
// command out, the answer printed, the exit code telling OK from ERR.
#include <gmock/gmock.h>

#include "support/child_process.h"
#include "support/emulator_process.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::MatchesRegex;

// Uses the emulator program in two roles: EmulatorProcess keeps one instance serving, while Send
// runs another as a client and returns its exit code and both outputs. An accepted command ends
// with 0 and OK on standard output, a refused one with 1 and the ERR answer on standard error, and
// a path without an emulator with 3.
struct Sent {
    int exitCode;
    std::string out;
    std::string err;
};

Sent Send(const std::vector<std::string>& args) {
    // The program's own path comes first, as argument zero, and the caller's words follow it.
    std::vector<std::string> argv{QV_EMULATOR_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess client(argv, EnvironmentWith({}));
    // Waiting comes before Out and Err are read, so the client has ended by then.
    const int exitCode = client.Wait();
    return {exitCode, client.Out(), client.Err()};
}

TEST(EmulatorControl, OneCommandIsSentItsAnswerPrintedAndTheExitCodeSaysOkOrErr) {
    EmulatorProcess emu({"--model", "QVM-Q"});
    ASSERT_TRUE(emu.Running());

    const Sent fault = Send({"--control", emu.ControlPath(), "fault", "4", "on"});
    EXPECT_EQ(fault.exitCode, 0) << fault.err;
    EXPECT_EQ(fault.out, "OK\n");
    EXPECT_THAT(fault.err, IsEmpty());
    // A first hex digit of 8 to F means the top bit of the state byte is set: 8 is 1000 in binary.
    EXPECT_THAT(emu.Control("state"), Contains(MatchesRegex("channel 4 [89A-F][0-9A-F]")))
        << "the command reached the emulator: SLD 4's state has its fault bit";

    const Sent state = Send({"--link", emu.LinkPath(), "state"});
    EXPECT_EQ(state.exitCode, 0) << "the control socket follows the link path: " << state.err;
    // The leading line break requires another line before this one.
    EXPECT_THAT(state.out, HasSubstr("\nchannel 4 ")) << "data lines first";
    EXPECT_THAT(state.out, testing::EndsWith("\nOK\n"));

    const Sent refused = Send({"--control", emu.ControlPath(), "fault", "9", "on"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_THAT(refused.out, IsEmpty());
    EXPECT_THAT(refused.err, testing::StartsWith("ERR "));
}

TEST(EmulatorControl, NoEmulatorAtThePathIsItsOwnExitCode) {
    TempDir dir;
    // The directory is new and empty, so it exists but the socket in it cannot.
    const Sent sent = Send({"--control", (dir.path / "absent.ctl").string(), "state"});
    EXPECT_EQ(sent.exitCode, 3);
    EXPECT_THAT(sent.err, HasSubstr("absent.ctl"));
    EXPECT_THAT(sent.err, HasSubstr("No such file or directory"));
}

}  // namespace
}  // namespace qv::test
