// The command line: what each subcommand takes, and the words that are refused
// before anything reaches the instrument.
#include <gmock/gmock.h>

#include <sstream>

#include "cli/options.h"

namespace qv::cli {
namespace {

using ::testing::HasSubstr;

// Feeds whole command lines to ParseCommandLine and checks the result: either an empty error with
// the options filled in, or an error containing the expected complaint. Words splits a literal at
// white space and knows no quoting, so an argument that is empty or contains a space must be
// passed as a list instead. Refused lines stand in a table run one row at a time, and the help
// text is searched separately.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

TEST(OptionsTest, SubcommandsWithTheirArguments) {
    // Options may follow the subcommand's own arguments, as here, or come before it, as in the
    // next line, with the value as a separate word or joined by an equals sign.
    auto sld = ParseCommandLine(Words("sld 2 on --port ttyUSB0 --timeout 2.5"));
    // ASSERT ends the test on a refused line, so the options are compared only after a line that
    // parsed.
    ASSERT_EQ(sld.error, "");
    EXPECT_EQ(sld.options.command, Command::Sld);
    EXPECT_EQ(sld.options.sld, 2);
    EXPECT_TRUE(sld.options.on);
    EXPECT_EQ(sld.options.port, "ttyUSB0");
    EXPECT_DOUBLE_EQ(sld.options.timeoutSeconds, 2.5);

    auto all = ParseCommandLine(Words("--port=/tmp/link sld all off"));
    ASSERT_EQ(all.error, "");
    // The word all is stored as 9, outside the single numbers 1 to 4, so one integer field holds
    // both forms.
    EXPECT_EQ(all.options.sld, 9);
    EXPECT_FALSE(all.options.on);
    EXPECT_EQ(all.options.port, "/tmp/link");

    auto status = ParseCommandLine(Words("status --json --watch 0.5"));
    ASSERT_EQ(status.error, "");
    EXPECT_TRUE(status.options.json);
    EXPECT_EQ(status.options.watchSeconds, 0.5);
    EXPECT_FALSE(status.options.port) << "no --port: the saved one";

    auto record = ParseCommandLine(Words("record --interval 2 --duration 60 --out log.csv --csv"));
    ASSERT_EQ(record.error, "");
    EXPECT_DOUBLE_EQ(record.options.intervalSeconds, 2);
    EXPECT_EQ(record.options.durationSeconds, 60);
    EXPECT_EQ(record.options.outPath, "log.csv");
    EXPECT_TRUE(record.options.csv);

    auto selftest = ParseCommandLine(Words("selftest --report r.rtf --text r.txt --yes"));
    ASSERT_EQ(selftest.error, "");
    EXPECT_EQ(selftest.options.reportPath, "r.rtf");
    EXPECT_EQ(selftest.options.textPath, "r.txt");
    EXPECT_TRUE(selftest.options.yes);

    auto sw = ParseCommandLine(Words("switch 7 off"));
    ASSERT_EQ(sw.error, "");
    EXPECT_EQ(sw.options.switchNumber, 7);

    // Without the -- a word with a leading dash is read as an option, as `attenuation -1` is in
    // the table of refused lines.
    auto send = ParseCommandLine({"send", "--", "-X"});
    ASSERT_EQ(send.error, "") << "-- ends the options";
    EXPECT_EQ(send.options.rawCommand, "-X");

    auto config = ParseCommandLine(Words("ports --config lab/q.ini"));
    ASSERT_EQ(config.error, "") << "every command takes --config";
    EXPECT_EQ(config.options.configFile, "lab/q.ini");
    EXPECT_FALSE(ParseCommandLine(Words("identify")).options.configFile) << "none: the usual file";
    EXPECT_TRUE(ParseCommandLine(Words("ports --json")).options.json) << "every reading command has --json";

    // Step 0 is a real value and must stay distinct from a missing argument, which is refused.
    EXPECT_EQ(ParseCommandLine(Words("attenuation 0")).options.attenuationStep, 0);
    // The option replaces the command already read: the line says status, the result is Help.
    EXPECT_EQ(ParseCommandLine(Words("status --help")).options.command, Command::Help);
}

struct BadLine {
    const char* line;
    // Compared as a substring, so it needs only the telling part of the error, not its full
    // wording.
    const char* complaint;
};

class BadCommandLineTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(BadCommandLineTest, IsRefusedWithItsReason) {
    EXPECT_THAT(ParseCommandLine(Words(GetParam().line)).error, HasSubstr(GetParam().complaint));
}

// Each row breaks one rule, and the complaint shows which check answers first: `attenuation -1`
// fails as an option before its range is looked at. Numbers must be whole words, finite and in
// range, so 1s, nan and 1e9 are all refused. An option known to another command gets a different
// complaint from one that no command knows, and an empty value after an equals sign is told apart
// from a missing one.
INSTANTIATE_TEST_SUITE_P(
    Lines, BadCommandLineTest,
    ::testing::Values(BadLine{"", "no command"}, BadLine{"statos", "unknown command 'statos'"},
                      BadLine{"status --colour", "unknown option --colour"},
                      BadLine{"identify --watch 2", "--watch is not an option of identify"},
                      BadLine{"status --csv", "--csv is not an option of status"},
                      BadLine{"status --watch 0", "above 0"}, BadLine{"status --watch", "needs a value"},
                      BadLine{"status --timeout -1", "number of seconds"},
                      BadLine{"status --timeout 1s", "number of seconds"},
                      BadLine{"record --interval 1 --duration 1e9", "up to 100000000"},
                      BadLine{"status --watch nan", "number of seconds"},
                      BadLine{"status --json=yes", "takes no value"}, BadLine{"status --port=", "port name"},
                      BadLine{"status --config=", "--config needs a file name"}, BadLine{"status --config", "needs a value"},
                      BadLine{"status now", "takes no argument 'now'"}, BadLine{"sld 5 on", "1 to 4 or all"},
                      BadLine{"sld 0 on", "1 to 4 or all"}, BadLine{"sld 1 up", "on or off"},
                      BadLine{"sld 1", "on or off"}, BadLine{"switch 5 on", "1 to 4, 6 or 7"},
                      BadLine{"switch 1 yes", "on or off"}, BadLine{"attenuation 10", "0 to 9"},
                      BadLine{"attenuation -1", "unknown option -1"}, BadLine{"attenuation", "0 to 9"},
                      BadLine{"selftest --yes", "--report"}, BadLine{"record", "--interval"},
                      BadLine{"record --interval 0", "above 0"}, BadLine{"send", "one command"},
                      BadLine{"send UC? UT", "one command"}));

TEST(OptionsTest, FastRepliesIsTakenByEveryCommandAndOffWithoutIt) {
    // The option stands after, before and between the other words, since its place must not
    // matter.
    for (const char* line : {"status --fast-replies", "--fast-replies record --interval 1", "selftest --report r --fast-replies",
                             "send UC? --fast-replies", "identify --fast-replies"}) {
        const ParseResult parsed = ParseCommandLine(Words(line));
        ASSERT_EQ(parsed.error, "") << line;
        EXPECT_TRUE(parsed.options.fastReplies) << line;
    }
    EXPECT_FALSE(ParseCommandLine(Words("status")).options.fastReplies);
    // A plain switch refuses any value, even one that would mean on.
    EXPECT_THAT(ParseCommandLine(Words("status --fast-replies=1")).error, HasSubstr("takes no value"));
}

TEST(OptionsTest, HelpNamesEveryCommandAndExitStatus) {
    const std::string help = HelpText();
    // This proves only that each word occurs somewhere in the help, not that it has an entry of
    // its own.
    for (const char* word : {"ports", "identify", "status", "remote", "local", "sld", "attenuation", "switch",
                             "selftest", "record", "send", "--port", "--config", "--timeout", "--fast-replies"})
        EXPECT_THAT(help, HasSubstr(word));
    // The line break and the two spaces tie each number to the start of a line, so a digit
    // elsewhere in the text cannot satisfy the check.
    for (const char* status : {"\n  0    done", "\n  1    the instrument refused", "\n  2    usage",
                               "\n  3    port or connection error", "\n  4    no answer"})
        EXPECT_THAT(help, HasSubstr(status));
}

}  // namespace
}  // namespace qv::cli
