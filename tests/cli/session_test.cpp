// The connection's session on the fake port and the virtual clock: what an
// instrument that answers late, or keeps talking, makes of opening and the first
// exchanges.
#include <gmock/gmock.h>

#include <memory>

#include "connection/failure.h"
#include "connection/session.h"
#include "platform/fakes/fake_serial_port.h"
#include "platform/fakes/virtual_clock.h"

namespace qv::test {
namespace {

class NeverStop final : public StopSource {
public:
    const StopRequest& Request() const override { return request_; }
    bool WaitOrStop(long long) override { return false; }
    int StoppedCode() const override { return 130; }

private:
    StopRequest request_;
};

class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        auto owned = std::make_unique<FakeSerialPort>(clock);
        port = owned.get();
        SessionSettings settings;
        settings.portName = "ttyUSB0";
        settings.timeoutSeconds = 10;
        session = std::make_unique<Session>(settings, std::move(owned), clock, stop, [](const std::string&) {});
    }

    VirtualClock clock;
    NeverStop stop;
    FakeSerialPort* port = nullptr;
    std::unique_ptr<Session> session;
};

// Every reply 1.1 s late: the probe's "I" goes unanswered within its second, the
// identification asks again and takes the first answer; the second answer comes
// during the next exchange, which it does not answer, and the mode the
// instrument gives in time is the one read.
TEST_F(SessionTest, ASlowInstrumentsLateIdentificationBelongsToNoLaterCommand) {
    port->SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
        if (line == "I") return {"I:QVM-Q:12:123456\r\n", 1100};
        if (line == "M?") return {"ML\r\n", 1100};
        return {"?" + line + "\r\n", 1100};
    });

    session->Connect();
    ASSERT_TRUE(session->Driver().DeviceValid);
    EXPECT_EQ(session->Driver().SerialNumber, "123456");

    EXPECT_NO_THROW(session->ReadMode());
    EXPECT_TRUE(session->FoundLocal());
    EXPECT_THAT(port->WrittenLines(), ::testing::ElementsAre("I", "I", "M?"));
}

// Bytes that are no identification keep coming (a line every 50 ms): between
// its attempts the session waits on the clock instead of asking the port again
// at once. On the virtual clock, a session that never waits sees no time pass.
TEST_F(SessionTest, BetweenAttemptsOnANoisyLineTheSessionWaits) {
    SessionSettings settings;
    settings.portName = "ttyUSB0";
    settings.timeoutSeconds = 0.3;  // on the steady clock
    auto owned = std::make_unique<FakeSerialPort>(clock);
    for (int ms = 0; ms < 60000; ms += 50) owned->Arrive(ms, "X\r\n");
    Session noisy(settings, std::move(owned), clock, stop, [](const std::string&) {});

    EXPECT_THROW(noisy.Connect(), Failure);
    // The probe after opening waits its second; every attempt after it waits too.
    EXPECT_GE(clock.ElapsedMs(), 1000 + 10 * 20) << "the attempts waited between them";
}

}  // namespace
}  // namespace qv::test
