// A script's connection on the fake port and the virtual clock: what it takes
// it hands back, also when taking remote control fails half-way, and closing
// ends the recordings still open before it hands the instrument back once.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "connection/failure.h"
#include "connection/script_connection.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/virtual_clock.h"
#include "support/scripted_instrument.h"

namespace qv::test {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

class NoStop final : public StopSource {
public:
    const StopRequest& Request() const override { return request_; }
    bool WaitOrStop(long long) override { return request_.Requested(); }
    int StoppedCode() const override { return StoppedBySignal(2); }

private:
    StopRequest request_;
};

ScriptSettings SettingsFor(const std::string& portName) {
    ScriptSettings settings;
    settings.portName = portName;
    return settings;
}

class ScriptConnectionTest : public ::testing::Test {
protected:
    ScriptConnectionTest() {
        instrument.intercept = [this](const std::string& line, std::string& reply) { return ModeQuery(line, reply); };
        Connect();
    }

    // Answered in every mode, as by the instrument.
    bool ModeQuery(const std::string& line, std::string& reply) const {
        if (line != "M?") return false;
        reply = instrument.remote ? "MU" : "ML";
        return true;
    }

    // A new connection to the instrument, found under local control.
    void Connect() {
        connection.reset();
        auto owned = std::make_unique<FakeSerialPort>(clock);
        port = owned.get();
        instrument.remote = false;
        instrument.Attach(*port);
        connection = std::make_unique<ScriptConnection>(SettingsFor("ttyUSB0"), std::move(owned), clock, stop);
        connection->Open();
        port->ClearWritten();
    }

    VirtualClock clock;
    NoStop stop;
    ScriptedInstrument instrument{clock, 1, true};
    FakeSerialPort* port = nullptr;  // owned by the connection
    std::unique_ptr<ScriptConnection> connection;
};

// How the instrument meets "MU": what it does and what it answers.
struct TakingCase {
    const char* name;
    bool switches;      // it goes under remote control
    std::string reply;  // empty: the reply is lost
    bool handedBack;    // an "ML" follows: whether it switched is not known, or it did
};

const TakingCase kTakingCases[] = {
    {"ReplyLostAfterTheSwitch", true, "", true},
    {"AnotherCommandsReply", true, "UT1900", true},
    {"Refused", false, "ML", false},
};

// The calls that take remote control from local control.
const std::pair<const char*, std::function<void(ScriptConnection&)>> kTakingCalls[] = {
    {"Status", [](ScriptConnection& c) { c.Status(); }},
    {"Remote", [](ScriptConnection& c) { c.Remote(); }},
};

TEST_F(ScriptConnectionTest, FailedTakingOfRemoteControlIsUndoneUnlessRefused) {
    for (const auto& [callName, call] : kTakingCalls) {
        for (const TakingCase& c : kTakingCases) {
            SCOPED_TRACE(std::string(callName) + " " + c.name);
            Connect();
            const auto modeQuery = instrument.intercept;
            instrument.intercept = [&](const std::string& line, std::string& reply) {
                if (line != "MU") return modeQuery(line, reply);
                instrument.remote = c.switches;
                reply = c.reply;
                return true;
            };
            EXPECT_THROW(call(*connection), Failure);
            instrument.intercept = modeQuery;
            std::vector<std::string> sent{"M?", "MU"};
            if (c.handedBack) sent.push_back("ML");
            EXPECT_THAT(port->WrittenLines(), ElementsAreArray(sent));
            EXPECT_FALSE(instrument.remote);
        }
    }
}

TEST_F(ScriptConnectionTest, CloseEndsOpenRecordingsAndHandsTheInstrumentBackOnce) {
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held by Remote" : "taken by the recording");
        Connect();
        if (held) connection->Remote();
        ScriptConnection::RecordingCall recording(*connection, RecordingSettings{1.0, std::nullopt, 10});
        ASSERT_TRUE(recording.Next());
        ASSERT_TRUE(instrument.remote);
        port->ClearWritten();

        connection->Close();
        EXPECT_THAT(port->WrittenLines(), ElementsAre("ML"));
        EXPECT_FALSE(instrument.remote);
        EXPECT_TRUE(connection->Closed());

        // Nothing goes out after the close, and each use says why.
        const std::function<void()> later[] = {
            [&] { recording.Next(); },
            [&] { connection->Status(); },
            [&] { connection->Remote(); },
            [&] { connection->Connected(); },
        };
        for (const auto& use : later) {
            try {
                use();
                ADD_FAILURE() << "no Failure after Close";
            } catch (const Failure& failure) {
                EXPECT_THAT(failure.what(), HasSubstr("closed"));
            }
        }
        recording.End();
        connection->Close();
        EXPECT_THAT(port->WrittenLines(), ElementsAre("ML"));
    }
}

}  // namespace
}  // namespace qv::test
