// The emulator's instrument as a state machine: command line in, reply line out,
// time passed in. Only what is not obvious from reading one reply: timing,
// toggles, who may do what, and how the state shows in later replies.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "emulator/answer_time.h"
#include "emulator/control_commands.h"
#include "emulator/instrument.h"
#include "emulator/line_faults.h"

namespace qv::emu {
namespace {

// Reads len hexadecimal digits from position pos. A bare "!" is too short for the positions used
// here, so substr throws and the test fails instead of going on with a made-up number.
int HexField(const std::string& reply, std::size_t pos, std::size_t len) {
    return std::stoi(reply.substr(pos, len), nullptr, 16);
}

class InstrumentTest : public ::testing::Test {
protected:
    // Noise is off so that whole replies can be compared character by character. Tests that are
    // not about the wait set stabiliseMs to 0, which makes an active channel ready at once.
    static InstrumentConfig Config() {
        InstrumentConfig c;
        c.noise = false;
        c.stabiliseMs = 1000;
        return c;
    }
    // Remote control with every channel switched off and given time to settle.
    void TakeRemoteAllDeactivated(Instrument& i) {
        // US followed by a channel number toggles, so one command per channel clears the switches
        // only if all of them start on; the check of the low four bits proves that they did. A
        // failing ASSERT here leaves this helper, not the test that called it.
        ASSERT_EQ(i.Answer("MU", 0), "MU");
        for (int n = 1; n <= i.ChannelCount(); ++n) i.Answer("US" + std::to_string(n), 0);
        ASSERT_EQ(i.SwitchByte() & 0x0F, 0);
    }
    // A UC? reply is "UC", one more digit, then two hexadecimal digits per channel. Channel 2
    // therefore starts at 3 + 2 * 1 = 5, which in "UC127270027" is the second "27".
    std::uint8_t StateByte(Instrument& i, int channel, std::int64_t t) {
        const std::string r = i.Answer("UC?", t);
        return static_cast<std::uint8_t>(HexField(r, 3 + 2 * static_cast<std::size_t>(channel - 1), 2));
    }
};

TEST_F(InstrumentTest, TemperatureStabilisesTheConfiguredTimeAfterActivation) {
    Instrument i(Config());
    TakeRemoteAllDeactivated(i);
    // The mask takes the enabled, active and stable bits: five seconds without activation must not
    // make a channel stable.
    EXPECT_EQ(StateByte(i, 2, 5000) & 0x07, 0x00);

    EXPECT_EQ(i.Answer("US2", 10000), "US" + std::string("A2"));  // enable switch 2 on, remote, power monitor
    EXPECT_EQ(StateByte(i, 2, 10000), 0x03);  // enabled and active, not yet stable
    EXPECT_EQ(StateByte(i, 2, 10999), 0x03);
    // The limit is inclusive: activated at 10000 with a wait of 1000 ms, bit 2 appears at exactly
    // 11000.
    EXPECT_EQ(StateByte(i, 2, 11000), 0x07);

    // Deactivating and activating again starts the wait anew.
    i.Answer("US2", 12000);
    // The second activation is at 13000, so 13500 is halfway through the new wait and 14000 is its
    // end. Had the time from 10000 been kept, 13500 would already read 0x07.
    i.Answer("US2", 13000);
    EXPECT_EQ(StateByte(i, 2, 13500), 0x03);
    EXPECT_EQ(StateByte(i, 2, 14000), 0x07);
}

TEST_F(InstrumentTest, OutputGoesOnOnlyWhenTheChannelIsReady) {
    Instrument i(Config());
    TakeRemoteAllDeactivated(i);
    // A UC1 that cannot switch the output still answers with the full state, so the refusal shows
    // in the channel's byte and not as an error reply.
    EXPECT_EQ(i.Answer("UC1", 0).substr(3, 2), "00") << "an inactive channel stays off";
    i.Answer("US1", 0);
    EXPECT_EQ(i.Answer("UC1", 500).substr(3, 2), "03") << "not stable yet";
    // 0x27 is 0x07, enabled, active and stable, plus 0x20 in bit 5 for the output. The channel was
    // activated at 0, so it becomes ready at exactly 1000.
    EXPECT_EQ(i.Answer("UC1", 1000).substr(3, 2), "27");
    EXPECT_EQ(i.Answer("UC1", 1100).substr(3, 2), "07") << "a second UC1 switches it off again";

    // The output has to be on again here, or the deactivation that follows would have nothing to
    // take down.
    i.Answer("UC1", 1200);
    i.Answer("US1", 1300);  // deactivation takes the output with it
    EXPECT_EQ(StateByte(i, 1, 1300), 0x00);
}

TEST_F(InstrumentTest, AllChannelsCommandSwitchesAllOffWhenAnyIsOnElseAllReadyOnes) {
    InstrumentConfig c = Config();
    c.stabiliseMs = 0;
    Instrument i(c);
    ASSERT_EQ(i.Answer("MU", 0), "MU");
    i.Answer("US3", 0);  // channel 3 inactive: cannot go on
    // Channels 1, 2 and 4 go to 27 while channel 3 keeps 00: the inactive channel is passed over
    // and does not hold back the others.
    EXPECT_EQ(i.Answer("UC9", 0), "UC127270027");
    EXPECT_EQ(i.Answer("UC9", 0), "UC107070007");
    // One output on and two ready ones off tells the rule apart from a toggle per channel, which
    // would have left 1 and 2 on.
    i.Answer("UC4", 0);
    EXPECT_EQ(i.Answer("UC9", 0), "UC107070007") << "one output on: UC9 switches it off";
}

TEST_F(InstrumentTest, ReplyWidthsFollowTheChannelCountOfTheModel) {
    struct Case {
        const char* model;
        int channels;
    };
    // QVM-X names no known channel count and gives 0 channels. Its UC? reply is then just the
    // three leading characters, and its masks are 0.
    for (const Case& k : {Case{"QVM-S", 1}, Case{"QVM-D", 2}, Case{"QVM-T", 3}, Case{"QVM-Q", 4}, Case{"QVM-X", 0}}) {
        InstrumentConfig c = Config();
        c.model = k.model;
        // Without remote control the commands below would be answered with "!".
        c.remote = true;
        Instrument i(c);
        EXPECT_EQ(i.Answer("UC?", 0).size(), 3u + 2u * static_cast<unsigned>(k.channels)) << k.model;
        // The fitted bits of the optical unit and the enable switches follow the count.
        const int fitted = (1 << k.channels) - 1;
        // The mask has one bit per channel from bit 0 up: three channels give (1 << 3) - 1 = 7.
        EXPECT_EQ(HexField(i.Answer("UO", 0), 2, 2) & 0x0F, fitted) << k.model;
        EXPECT_EQ(HexField(i.Answer("US?", 0), 2, 2) & 0x0F, fitted) << k.model;
        // The first channel past the count is refused: UM51 on the four-channel model, UM11 on the
        // one without channels.
        EXPECT_EQ(i.Answer("UM" + std::to_string(k.channels + 1) + "1", 0).substr(0, 1), "?") << k.model;
    }
}

TEST_F(InstrumentTest, LocalControlAllowsOnlyIdentificationAndModeCommands) {
    Instrument i(Config());
    EXPECT_EQ(i.Answer("I", 0), "I:QVM-Q:12:123456");
    EXPECT_EQ(i.Answer("M?", 0), "ML");
    // The list mixes queries, a setting and service commands. Under local control they get the
    // same bare "!", unlike the "?" with the command echoed that remote control gives.
    for (const char* refused : {"UC?", "US?", "UT", "UM11", "UA3", "UO", "SE", "SL10"})
        EXPECT_EQ(i.Answer(refused, 0), "!") << refused;
    EXPECT_EQ(i.Attenuation(), 0) << "a refused command changes nothing";
    EXPECT_EQ(i.Answer("MC", 0), "MU") << "MC takes remote control like MU";
    // The same command that was refused above now takes effect, so it was the mode that held it
    // back.
    EXPECT_EQ(i.Answer("UA3", 0), "UA3");
    EXPECT_EQ(i.Answer("ML", 0), "ML");
    EXPECT_EQ(i.Answer("UT", 0), "!");
}

TEST_F(InstrumentTest, ServiceModeNeedsTheAccessCode) {
    InstrumentConfig c = Config();
    c.accessCode = "K9Z2";
    c.remote = true;
    Instrument i(c);
    EXPECT_EQ(i.Answer("MSH0H3", 0), "MU") << "a wrong code leaves the mode as it was";
    EXPECT_EQ(i.Answer("SE", 0), "?SE") << "service commands need service mode";
    EXPECT_EQ(i.Answer("MS", 0), "MU");
    EXPECT_EQ(i.Answer("MSK9Z2", 0), "MS");
    EXPECT_EQ(i.Answer("SE", 0), "SE1");
    EXPECT_EQ(i.Answer("UC?", 0).substr(0, 2), "UC") << "user commands work in service mode";
    EXPECT_EQ(i.Answer("MU", 0), "MU") << "MU leaves service mode";
    EXPECT_EQ(i.Answer("SE", 0), "?SE");
    // Service mode is entered again so that ML is tried straight from it. SE then gives "!" and
    // not "?SE": local control is tested before the need for service mode.
    i.Answer("MSK9Z2", 0);
    EXPECT_EQ(i.Answer("ML", 0), "ML");
    EXPECT_EQ(i.Answer("SE", 0), "!");
}

TEST_F(InstrumentTest, RemoteControlSwitchDecidesWhetherTheComputerMayTakeControl) {
    InstrumentConfig c = Config();
    c.remote = true;
    Instrument i(c);
    // The byte starts as 0xAF, and clearing bit 5 (0x20) leaves 0x8F. The command is still
    // answered in full, although it ends the remote control under which it was given.
    EXPECT_EQ(i.Answer("US6", 0), "US8F") << "bit 5 off";
    EXPECT_EQ(i.Mode(), ControlMode::Local) << "without the switch the front panel rules";
    EXPECT_EQ(i.Answer("MU", 0), "ML") << "remote control refused";
    EXPECT_EQ(i.Answer("MSH0H3", 0), "ML");
    EXPECT_EQ(i.Answer("US6", 0), "!") << "under local control the switch is the front panel's";

    i.SetSwitchByte(0xAF, 0);  // switched on again at the front panel
    EXPECT_EQ(i.Answer("MU", 0), "MU");
    // 0xAF with bit 7 (0x80) flipped is 0x2F. Bit 5 stays set, so remote control goes on and USS
    // below is accepted.
    EXPECT_EQ(i.Answer("US7", 0), "US2F") << "US7 toggles the power monitor switch, bit 7";
    EXPECT_EQ(i.Answer("USS", 0), "US2F");
    EXPECT_EQ(i.StoredSwitchByte(), 0x2F);
    EXPECT_EQ(i.Answer("US5", 0), "?US5") << "bit 4 is no switch";
}

TEST_F(InstrumentTest, AttenuationCommandsAndItsDefault) {
    InstrumentConfig c = Config();
    c.remote = true;
    Instrument i(c);
    EXPECT_EQ(i.Answer("UA7", 0), "UA7");
    // UA? and a bare UA both read the present step without changing it.
    EXPECT_EQ(i.Answer("UA?", 0), "UA7");
    EXPECT_EQ(i.Answer("UA", 0), "UA7");
    EXPECT_EQ(i.Answer("UAS", 0), "UA7") << "storing the default answers with the digit, so it decodes";
    EXPECT_EQ(i.DefaultAttenuation(), 7);
    EXPECT_EQ(i.Answer("UAX", 0), "?UAX");

    // The changed configuration goes into a second instrument. Its missing attenuator shows twice:
    // UA7 is answered with step 0, and bit 6 of the UO flags is clear.
    c.attenuator = false;
    Instrument without(c);
    EXPECT_EQ(without.Answer("UA7", 0), "UA0") << "no attenuator: the step stays 0";
    EXPECT_EQ(HexField(without.Answer("UO", 0), 2, 2) & 0x40, 0);
}

TEST_F(InstrumentTest, OutputPowerFollowsOutputsAttenuationAndLimitInTheFirmwaresWidth) {
    for (const char* firmware : {"12", "21"}) {
        InstrumentConfig c = Config();
        c.stabiliseMs = 0;
        c.remote = true;
        c.firmware = firmware;
        Instrument i(c);
        // Firmware beginning with 1 sends the power in two hexadecimal digits, the other one in
        // three.
        const std::size_t width = firmware[0] == '1' ? 2 : 3;
        // The reply is "UT", two digits of temperature, 0x19 being 25, then the power. The checks
        // are EXPECT because an ASSERT cannot stand in a lambda that returns a value.
        auto power = [&] {
            const std::string r = i.Answer("UT", 0);
            EXPECT_EQ(r.size(), 4 + width) << r;
            EXPECT_EQ(r.substr(2, 2), "19") << "25 degrees";
            return HexField(r, 4, width);
        };
        EXPECT_EQ(power(), 0);
        i.Answer("UC1", 0);
        const int one = power();
        EXPECT_GT(one, 0);
        i.Answer("UC2", 0);
        const int two = power();
        EXPECT_GT(two, one);
        i.Answer("UA5", 0);
        EXPECT_LT(power(), two);
        // The attenuation is taken back first, so that the last reading is held down by the limit
        // and not by the step.
        i.Answer("UA0", 0);
        // Two outputs are on at this point, so the first UC9 switches off and it takes a second
        // one to switch on all four.
        i.Answer("UC9", 0);  // all off
        i.Answer("UC9", 0);  // all four on
        // SL is a service command and needs the access code first.
        i.Answer("MSH0H3", 0);
        i.Answer("SL01", 0);
        // The power field counts tenths of a milliwatt, so a limit of 1 mW reads as 10.
        EXPECT_EQ(power(), 10) << "capped at the 1 mW power limit";
    }
}

TEST_F(InstrumentTest, NegativeTemperatureGoesOutAsASignedByte) {
    InstrumentConfig c = Config();
    c.remote = true;
    Instrument i(c);
    i.SetTemperature(-5);
    // Two's complement in one byte: 256 - 5 = 251, which is FB.
    EXPECT_EQ(i.Answer("UT", 0).substr(2, 2), "FB");
}

TEST_F(InstrumentTest, CoolingTecCurrentIsEncodedAbove255) {
    InstrumentConfig c = Config();
    c.remote = true;
    Instrument i(c);
    // The value is the four hexadecimal digits after "UM11". A raw 300, for example, would be read
    // by the program as 256 - 300 = -44.
    const int raw = HexField(i.Answer("UM11", 5000), 4, 4);
    ASSERT_GT(raw, 255);
    EXPECT_LT(256 - raw, 0) << "the program reads 256 minus the value: a cooling current";
    // US1 toggles channel 1 off; the same query at the same time must then give zero.
    i.Answer("US1", 5000);
    EXPECT_EQ(i.Answer("UM11", 5000), "UM110000") << "an inactive channel draws no TEC current";
}

TEST_F(InstrumentTest, FaultsShowInTheStateAndTakeTheOutputDown) {
    InstrumentConfig c = Config();
    c.stabiliseMs = 0;
    c.remote = true;
    Instrument i(c);
    i.Answer("UC9", 0);
    i.SetTecError(1, true, 0);
    i.SetFault(2, true, 0);
    i.SetNeverStable(3, true, 0);
    i.SetCurrentLimit(4, true);
    // By channel: 0B is enabled and active with the TEC error in bit 3 and no stable bit; 87 is
    // ready with the fault in bit 7 and the output off; 03 stays unstable; 67 is 27 plus the
    // current limit in bit 6, which leaves the output on.
    EXPECT_EQ(i.Answer("UC?", 0), "UC10B870367");
    i.SetInterlockOpen(true, 0);
    // The leading digit falls from 1 to 0 and channel 4 from 67 to 47: the output bit goes and the
    // current limit bit stays. The UC4 after it cannot switch the output on while the interlock is
    // open.
    EXPECT_EQ(i.Answer("UC?", 0), "UC00B870347") << "open interlock: every output off";
    EXPECT_EQ(i.Answer("UC4", 0), "UC00B870347");
    i.SetInterlockOpen(false, 0);
    i.SetTecError(1, false, 100);
    // 0x07 and not 0x27: the channel is ready again, but its output does not come back by itself.
    EXPECT_EQ(StateByte(i, 1, 100), 0x07) << "a cleared TEC error lets the channel stabilise again";
}

TEST_F(InstrumentTest, ServiceParametersAreStoredAndTheOperatingTimeCounts) {
    InstrumentConfig c = Config();
    c.remote = true;
    Instrument i(c);
    // Remote control alone is not enough to write a service parameter; the same text is accepted
    // once service mode is on.
    EXPECT_EQ(i.Answer("SP23ABCD", 0), "?SP23ABCD");
    ASSERT_EQ(i.Answer("MSH0H3", 0), "MS");
    EXPECT_EQ(i.Answer("SP23ABCD", 0), "SP23ABCD");
    EXPECT_EQ(i.Answer("UP23", 0), "UP23ABCD");
    // 0xABCD is 43981, and ten times that no longer fits four hexadecimal digits, so the reply
    // stops at FFFF.
    EXPECT_EQ(i.Answer("UM22", 0), "UM22FFFF") << "the monitor limit is ten times the service limit, capped";
    EXPECT_EQ(i.Answer("SP20X1", 0), "SP20X1    ") << "serial texts keep their six-character field";
    // This row takes 0 and refuses 2; a refused write echoes the whole command after the "?".
    EXPECT_EQ(i.Answer("SP212", 0), "?SP212");
    EXPECT_EQ(i.Answer("SP210", 0), "SP210");
    EXPECT_EQ(i.Answer("SP29FF", 0), "?SP29FF") << "the operating time cannot be written";
    // The operating time is eight hexadecimal digits after "UP19". It counts seconds: the 60000 ms
    // between the two queries add 60.
    const int t0 = HexField(i.Answer("UP19", 1000), 4, 8);
    const int t1 = HexField(i.Answer("UP19", 61000), 4, 8);
    EXPECT_EQ(t1 - t0, 60);
    EXPECT_EQ(i.Answer("SNAB12CD", 0), "SNAB12CD");
    EXPECT_EQ(i.Answer("I", 0), "I:QVM-Q:12:AB12CD");
    // The reply puts the firmware digits 12 between the value 54 and the serial text. The flags 1F
    // leave bit 6 clear, which is why the UA3 that follows is answered with step 0.
    EXPECT_EQ(i.Answer("SO1F54A12345", 0), "SO1F5412A12345") << "the unit's firmware stays its own";
    EXPECT_EQ(i.Answer("UA3", 0), "UA0") << "the new flags carry no attenuator";
    i.SetSaveFails(true);
    EXPECT_EQ(i.Answer("SE", 0), "SE0");
}

// The line faults: the timed pieces in which a reply goes out.
TEST(LineFaults, ShapeDelaySplitGarbageAndSilence) {
    LineFaults f;
    // The last two arguments are the present time and the earliest time the reply may start. With
    // no faults set, the reply is one piece due at once.
    auto whole = ShapeReply("UC1\r\n", f, 100, 0);
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].dueMs, 100);
    EXPECT_EQ(whole[0].bytes, "UC1\r\n");

    f.delayMs = 30;
    f.chunkBytes = 2;
    f.gapMs = 10;
    f.garbageBytes = 1;
    auto pieces = ShapeReply("UC1\r\n", f, 100, 0);
    std::string joined;
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        // The first piece is due at 100 + 30 = 130 and each later one 10 ms after the one before.
        // One junk byte and five of the reply make six bytes, sent at most two at a time.
        EXPECT_EQ(pieces[k].dueMs, 130 + 10 * static_cast<std::int64_t>(k));
        EXPECT_LE(pieces[k].bytes.size(), 2u);
        joined += pieces[k].bytes;
    }
    EXPECT_EQ(joined, GarbageBytes(1) + "UC1\r\n");
    // One junk byte and "UC1" fill positions 0 to 3, so the first line end must be at 4.
    EXPECT_EQ(joined.find_first_of("\r\n"), 4u) << "junk never holds a line end";

    // The delay alone would give 130; the later of the two times wins, so a reply cannot overtake
    // the one before it.
    EXPECT_EQ(ShapeReply("UC1\r\n", f, 100, 500).front().dueMs, 500) << "replies stay in order";
    f.silent = true;
    EXPECT_TRUE(ShapeReply("UC1\r\n", f, 100, 0).empty());
}

// The instrument's answer time: a fixed part and a spread drawn for each reply,
// the same series in every run.
TEST(AnswerTime, FixedTimePlusASpreadDrawnForEachReply) {
    EXPECT_EQ(AnswerTime().Next(), 0) << "at once by default";
    AnswerTime fixed(5, 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(fixed.Next(), 5);

    // Two objects with the same arguments must draw the same series. The spread includes both
    // ends, 5 and 5 + 3 = 8, and a repeatable series means the 200 draws cannot reach them in one
    // run and miss them in another.
    AnswerTime spread(5, 3), again(5, 3);
    std::vector<int> drawn;
    for (int i = 0; i < 200; ++i) drawn.push_back(spread.Next());
    EXPECT_EQ(*std::min_element(drawn.begin(), drawn.end()), 5);
    EXPECT_EQ(*std::max_element(drawn.begin(), drawn.end()), 8);
    for (const int ms : drawn) EXPECT_EQ(again.Next(), ms);
}

// Unasked lines at a steady pace: a loop that was held up goes on at that pace
// instead of sending the lines it missed all at once.
TEST(LineFaults, FloodKeepsItsPaceAndNeverBursts) {
    LineFaults f;
    // The time the next line is due. FloodLinesDue reads it and moves it on, so the caller has to
    // keep it between calls.
    std::int64_t next = 0;
    EXPECT_EQ(FloodLinesDue(f, next, 1000), 0) << "no flood asked for";

    f.floodPerSecond = 100;  // one line every 10 ms
    EXPECT_EQ(FloodLinesDue(f, next, 1000), 1) << "a flood that starts late starts now";
    EXPECT_EQ(next, 1010);
    EXPECT_EQ(FloodLinesDue(f, next, 1005), 0);
    // The lines due at 1010 and 1020 are both sent: a delay this short is caught up, unlike the
    // long one below.
    EXPECT_EQ(FloodLinesDue(f, next, 1020), 2);
    EXPECT_EQ(FloodLinesDue(f, next, 5000), 1) << "held up for seconds: one line, not four hundred";
    EXPECT_EQ(next, 5010);
}

// The control language on a link that only records what it is asked.
class RecordingLink final : public LinkActions {
public:
    bool Plugged() const override { return plugged; }
    // The assignment yields false, so its negation reports success while plugged is cleared.
    bool Unplug(std::string&) override { return !(plugged = false); }
    bool Replug(std::string&) override { return plugged = true; }
    bool WriteNow(const std::string& bytes, std::string&) override {
        written += bytes;
        return true;
    }
    void Quit() override { quit = true; }
    bool plugged = true, quit = false;
    std::string written;
};

TEST(ControlCommands, SetFaultsWriteBytesAndReportErrors) {
    InstrumentConfig config;
    config.remote = true;
    config.stabiliseMs = 0;
    Instrument instrument(config);
    LineFaults faults;
    ReceivedLog log;
    RecordingLink link;
    ControlContext c{instrument, faults, log, link, 0};
    using R = std::vector<std::string>;

    EXPECT_EQ(RunControlCommand("split 4 25", c), R{"OK"});
    EXPECT_EQ(faults.chunkBytes, 4u);
    EXPECT_EQ(faults.gapMs, 25);
    // The doubled backslash passes the four characters \x41 to the control language, which reads
    // two hexadecimal digits and gives "A". As a C++ escape, \x41BCDEF would swallow the letters
    // after it as further digits.
    EXPECT_EQ(RunControlCommand("send I:QVM-T:21:\\x41BCDEF", c), R{"OK"});
    EXPECT_EQ(link.written, "I:QVM-T:21:ABCDEF\r\n");
    EXPECT_EQ(RunControlCommand("raw a\\r\\nb", c), R{"OK"});
    // The line sent before is 17 characters and its line end, 19 bytes. send adds that line end
    // itself, while raw writes just what it is given.
    EXPECT_EQ(link.written.substr(19), "a\r\nb");
    EXPECT_EQ(RunControlCommand("flood 100 I:QVM-T:21:\\x41BCDEF", c), R{"OK"});
    EXPECT_EQ(faults.floodPerSecond, 100);
    EXPECT_EQ(faults.floodLine, "I:QVM-T:21:ABCDEF");
    EXPECT_EQ(RunControlCommand("flood 100", c).back().substr(0, 4), "ERR ") << "a flood of nothing";
    EXPECT_EQ(RunControlCommand("flood 0", c), R{"OK"});
    EXPECT_EQ(faults.floodPerSecond, 0);
    EXPECT_EQ(RunControlCommand("interlock open", c), R{"OK"});
    EXPECT_TRUE(instrument.InterlockOpen());
    EXPECT_EQ(RunControlCommand("tec-error 5 on", c).back().substr(0, 4), "ERR ");
    EXPECT_EQ(RunControlCommand("delay soon", c).back().substr(0, 4), "ERR ");
    EXPECT_EQ(RunControlCommand("frobnicate", c).back().substr(0, 4), "ERR ");
    EXPECT_EQ(RunControlCommand("unplug", c), R{"OK"});
    EXPECT_FALSE(link.plugged);

    // Another program takes the instrument out of remote control and back.
    EXPECT_EQ(RunControlCommand("mode local", c), R{"OK"});
    EXPECT_EQ(instrument.Answer("UT", 0), "!");
    EXPECT_EQ(RunControlCommand("mode remote", c), R{"OK"});
    EXPECT_EQ(instrument.Mode(), ControlMode::Remote);
    // The argument is hexadecimal: 01 leaves bit 5, the remote control switch, off, so the mode
    // falls back to local and "mode remote" is refused.
    RunControlCommand("switches 01", c);
    EXPECT_EQ(instrument.Mode(), ControlMode::Local) << "the front panel's switch takes remote control away";
    EXPECT_EQ(RunControlCommand("mode remote", c).back(), "ERR the remote control switch is off");
    EXPECT_EQ(RunControlCommand("mode", c).back().substr(0, 4), "ERR ");

    log.Received(12.5, "UC?");
    log.Received(13.25, "A\rB");
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. A carriage return in a received line is shown escaped, so each entry stays on one
    // line.
    EXPECT_EQ(RunControlCommand("received", c), (R{"12.500 UC?", "13.250 A\\rB", "OK"}));
    // The seven bytes include the backslash itself and values outside printable text, the ones
    // escaping could lose on the way there and back.
    EXPECT_EQ(UnescapeBytes(EscapeBytes(std::string("\\\x01\xff\r\n z", 7))), std::string("\\\x01\xff\r\n z", 7));
    RunControlCommand("clear-received", c);
    EXPECT_EQ(RunControlCommand("received", c), R{"OK"});
}

}  // namespace
}  // namespace qv::emu
