// Fast replies: an exchange that ends as soon as its reply line is in. Every case
// is played twice on the virtual clock, once with the fixed waits and once with
// fast replies, and must come out the same: the reply, the device's state, what
// went on the wire and the trace log's records. Only the time differs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "driver/uSLDriverUnit.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/recording_host.h"
#include "platform/fakes/virtual_clock.h"
#include "support/temp_dir.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

struct Arrival {
    std::int64_t atMs;  // after the start of the exchange
    const char* bytes;
};

// What an exchange leaves behind, all but its time.
struct Outcome {
    std::string reply;
    bool deviceValid = false;
    bool linkLost = false;
    std::vector<std::string> written;
    std::vector<std::string> logRecords;  // without their time stamps
    std::vector<std::string> messages;
    int channelCount = 0;

    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    out << "reply '" << o.reply << "' valid " << o.deviceValid << " lost " << o.linkLost << " log:";
    for (const auto& r : o.logRecords) out << " [" << r << "]";
    return out;
}

// One driver on the fake port and the virtual clock, its trace log switched on.
class Link {
public:
    explicit Link(bool fastReplies) : port_(clock), driver(port_, clock, host_, (dir_.path / "trace.err").string()) {
        driver.FastReplies = fastReplies;
        driver.ErrorLogEnabled = true;
    }

    // Opens the port on an instrument whose identification is waiting.
    void OpenIdentified(bool remote) {
        port_.Arrive("I:QVM-Q:12:123456\r\n");
        driver.Open("ttyUSB0");
        driver.RemoteMode = remote;
        port_.ClearWritten();
        std::filesystem::remove(driver.LogFileName);
    }

    // The instrument's bytes, at times from now.
    void Script(const std::vector<Arrival>& arrivals, std::int64_t hangUpAfterMs) {
        const std::int64_t now = clock.ElapsedMs();
        for (const Arrival& a : arrivals) port_.Arrive(now + a.atMs, a.bytes);
        if (hangUpAfterMs >= 0) port_.HangUp(now + hangUpAfterMs);
    }

    Outcome Result(const std::string& reply) const {
        return {reply, driver.DeviceValid, driver.LinkLost, port_.WrittenLines(), LogRecords(), host_.messages,
                driver.ChannelCount};
    }

    const FakeSerialPort& Port() const { return port_; }

    VirtualClock clock;

private:
    std::vector<std::string> LogRecords() const {
        std::ifstream in(driver.LogFileName, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string text = ss.str();
        const std::string end = " !EOL\r\n";
        std::vector<std::string> records;
        for (std::size_t start = 0, stop; (stop = text.find(end, start)) != std::string::npos; start = stop + end.size()) {
            // "<date> <time> <text>": the text is what must not change.
            const std::size_t dateEnd = text.find(' ', start);
            const std::size_t timeEnd = text.find(' ', dateEnd + 1);
            records.push_back(text.substr(timeEnd + 1, stop - timeEnd - 1));
        }
        return records;
    }

    TempDir dir_;
    FakeSerialPort port_;
    RecordingHost host_;

public:
    TSLDriver driver;
};

// --- Query ---------------------------------------------------------------------

struct QueryCase {
    const char* name;
    const char* command;
    bool remote;
    bool deviceValid;              // before the exchange
    const char* earlier;           // bytes of an earlier exchange waiting before the command
    std::vector<Arrival> reply;
    std::int64_t hangUpAfterMs;    // -1: the line stays
    const char* result;
    bool validAfter;
    bool lostAfter;
    std::int64_t fixedMs;          // how long the exchange takes with the fixed waits
    std::int64_t fastMs;           // and with fast replies
};

class FastQueryTest : public ::testing::TestWithParam<QueryCase> {
protected:
    struct Run {
        Outcome outcome;
        std::int64_t elapsedMs;
    };

    static Run Play(const QueryCase& c, bool fast) {
        Link link(fast);
        link.OpenIdentified(c.remote);
        link.driver.DeviceValid = c.deviceValid;
        if (*c.earlier) link.Script({{0, c.earlier}}, -1);
        link.Script(c.reply, c.hangUpAfterMs);
        const std::int64_t start = link.clock.ElapsedMs();
        const std::string reply = link.driver.Query(c.command);
        return {link.Result(reply), link.clock.ElapsedMs() - start};
    }
};

TEST_P(FastQueryTest, EndsWhenTheLineIsInWithTheOutcomeOfTheFixedWaits) {
    const QueryCase& c = GetParam();
    const Run fixed = Play(c, false);
    const Run fast = Play(c, true);

    EXPECT_EQ(fixed.outcome.reply, c.result);
    EXPECT_EQ(fixed.outcome.deviceValid, c.validAfter);
    EXPECT_EQ(fixed.outcome.linkLost, c.lostAfter);
    EXPECT_THAT(fixed.outcome.written, ElementsAre(c.command));
    EXPECT_EQ(fast.outcome, fixed.outcome);
    EXPECT_EQ(fixed.elapsedMs, c.fixedMs);
    EXPECT_EQ(fast.elapsedMs, c.fastMs);
}

INSTANTIATE_TEST_SUITE_P(
    Replies, FastQueryTest,
    ::testing::Values(
        QueryCase{"WholeWithinTheFirstWait", "UC?", true, true, "", {{12, "UC1\r\n"}}, -1, "UC1\r\n", true, false, 50, 12},
        QueryCase{"LongWaitCommand", "UM13", true, true, "", {{150, "UM130001\r\n"}}, -1, "UM130001\r\n", true, false,
                  200, 150},
        QueryCase{"PiecesWithinTheFirstWait", "UC?", true, true, "", {{5, "UC"}, {9, "1"}, {20, "\r\n"}}, -1, "UC1\r\n",
                  true, false, 50, 20},
        QueryCase{"PiecesAcrossEveryWait", "UC?", true, true, "", {{30, "UC"}, {80, "1"}, {900, "24\r\n"}}, -1,
                  "UC124\r\n", true, false, 1100, 900},
        QueryCase{"LineEndAfterTheShortWaits", "UC?", true, true, "", {{120, "UC1\r\n"}}, -1, "UC1\r\n", true, false,
                  1100, 120},
        QueryCase{"LineEndTooLate", "UC?", true, true, "", {{10, "UC1"}, {1500, "\r\n"}}, -1, "UC1", false, false, 1100,
                  1100},
        QueryCase{"NeverEnds", "UT", true, true, "", {{10, "UT19"}}, -1, "UT19", false, false, 1100, 1100},
        QueryCase{"NothingFromADeviceAlreadySilent", "UC?", true, false, "", {}, -1, "", false, false, 100, 100},
        // Under remote control nothing waiting is thrown away: a line end of an
        // earlier reply would end the exchange before its own reply came.
        QueryCase{"EarlierReplyWaitingUnderRemoteControl", "UT", true, true, "UC1\r\n", {{20, "UT1977\r\n"}}, -1,
                  "UC1\r\nUT1977\r\n", true, false, 50, 50},
        QueryCase{"EarlierPieceWaitingUnderRemoteControl", "UT", true, true, "C1", {{20, "UT1977\r\n"}}, -1,
                  "C1UT1977\r\n", true, false, 50, 50},
        // Under local control the command throws away what waits: its reply is its own.
        QueryCase{"EarlierReplyWaitingUnderLocalControl", "I", false, true, "UC1\r\n", {{20, "I:QVM-Q:12:123456\r\n"}},
                  -1, "I:QVM-Q:12:123456\r\n", true, false, 50, 20},
        QueryCase{"LostMidReply", "UC?", true, true, "", {{10, "UC"}}, 30, "", false, true, 100, 30},
        QueryCase{"LostBeforeAnyReply", "UM11", true, true, "", {}, 500, "", false, true, 1400, 500}),
    [](const ::testing::TestParamInfo<QueryCase>& info) { return std::string(info.param.name); });

// --- opening the port: the probe -------------------------------------------------

struct ProbeCase {
    const char* name;
    std::vector<Arrival> answer;  // to the "I" sent after opening
    bool valid;
    int channels;
    bool noDeviceMessage;
    std::int64_t fixedMs;
    std::int64_t fastMs;
};

class FastProbeTest : public ::testing::TestWithParam<ProbeCase> {
protected:
    struct Run {
        Outcome outcome;
        std::int64_t elapsedMs;
    };

    static Run Play(const ProbeCase& c, bool fast) {
        Link link(fast);
        link.Script(c.answer, -1);
        link.driver.Open("ttyUSB0");
        return {link.Result(std::string()), link.clock.ElapsedMs()};
    }
};

TEST_P(FastProbeTest, EndsWhenTheIdentificationIsInWithTheOutcomeOfTheFixedWait) {
    const ProbeCase& c = GetParam();
    const Run fixed = Play(c, false);
    const Run fast = Play(c, true);

    EXPECT_EQ(fixed.outcome.deviceValid, c.valid);
    EXPECT_EQ(fixed.outcome.channelCount, c.channels);
    EXPECT_EQ(!fixed.outcome.messages.empty() && fixed.outcome.messages.front() == "No valid device in ttyUSB0",
              c.noDeviceMessage);
    EXPECT_EQ(fast.outcome, fixed.outcome);
    EXPECT_EQ(fixed.elapsedMs, c.fixedMs);
    EXPECT_EQ(fast.elapsedMs, c.fastMs);
}

INSTANTIATE_TEST_SUITE_P(
    Probe, FastProbeTest,
    ::testing::Values(
        ProbeCase{"Answers", {{8, "I:QVM-D:12:123456\r\n"}}, true, 2, false, 1000, 8},
        ProbeCase{"AnswersInPieces", {{8, "I:QVM"}, {40, "-T:12:123456\r\n"}}, true, 3, false, 1000, 40},
        // Nothing by the time limit: the identification asks again, with the
        // fixed waits of its own exchange, and the late answer is taken.
        ProbeCase{"AnswerAfterTheLimit", {{1020, "I:QVM-Q:12:123456\r\n"}}, true, 4, true, 1050, 1020},
        // Too little of it by the time limit: the bytes of an earlier exchange, so
        // no "I" goes out until the line has been quiet.
        ProbeCase{"LineEndAfterTheLimit", {{8, "I:Q"}, {1020, "VM-Q:12:123456\r\n"}}, false, 0, true, 1000, 1000},
        ProbeCase{"Silent", {}, false, 0, true, 2100, 2100}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return std::string(info.param.name); });

// --- the wait for a reply already asked for ---------------------------------------

TEST(FastRepliesTest, AnAbandonedReplyIsAwaitedUntilItsLineEndAndKeptForGetLine) {
    for (const bool fast : {false, true}) {
        Link link(fast);
        link.OpenIdentified(true);
        link.Script({{15, "UT19"}, {60, "77\r\n"}, {300, "XX"}}, -1);
        const std::int64_t start = link.clock.ElapsedMs();
        link.driver.AwaitReplyLine(500);
        EXPECT_EQ(link.clock.ElapsedMs() - start, fast ? 60 : 500) << fast;
        EXPECT_EQ(link.driver.GetLine(), fast ? "UT1977\r\n" : "UT1977\r\nXX") << fast;
    }
}

// Waiting is the port's own wait, never a loop of looks: one wait per arrival,
// and one to the limit when nothing comes.
TEST(FastRepliesTest, TheExchangeSleepsInThePortsWaitOncePerArrival) {
    Link link(true);
    link.OpenIdentified(true);
    link.Script({{30, "UC"}, {80, "1"}, {900, "24\r\n"}}, -1);
    const std::size_t before = link.Port().Waits().size();
    link.driver.Query("UC?");
    // 30: "UC", the rest of the first 50; 80: "1", the rest of the second; 900: the end.
    EXPECT_THAT(std::vector<int>(link.Port().Waits().begin() + static_cast<std::ptrdiff_t>(before),
                                 link.Port().Waits().end()),
                ElementsAre(50, 20, 50, 20, 1000));
    EXPECT_THAT(link.clock.Sleeps(), IsEmpty()) << "no fixed wait waited out";
}

}  // namespace
}  // namespace qv::test
