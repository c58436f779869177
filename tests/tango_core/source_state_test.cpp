// The device's state and status for what its loop read, and the attributes of
// an instrument with the value each one serves.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "connection/record_format.h"
#include "source_attributes.h"
#include "source_reading.h"

namespace qv::tango {
namespace {

using ::testing::HasSubstr;

// Checks the pure step from a reading to what the device shows, with no port or loop involved.
// TwoSlds and Remote build a healthy two-SLD reading under remote control, and each test starts
// from it and changes only what its case is about. The parameterised cases pass it through
// DecideState, which fills in state and status; the remaining tests ask for the list of
// attributes, their values and the parts of their names. The numbers in the two builders are the
// ones the value tests expect, so they must change together.
StatusSnapshot TwoSlds() {
    StatusSnapshot status;
    status.identity = {"QVM-D", 2, "1.2", "123456"};
    status.mode = "remote";
    status.powerMonitor = true;
    status.outputPowerMw = 2.5F;
    status.temperatureC = 26;
    status.attenuator = true;
    status.attenuation = 4;
    for (int n = 1; n <= 2; ++n) {
        SldState sld;
        sld.number = n;
        sld.installed = sld.enabled = true;
        status.slds.push_back(sld);
    }
    return status;
}

// The identity and mode are copied out of the snapshot because they are served even when its
// values are not valid. State and status stay at their defaults until DecideState sets them.
SourceReading Remote(const StatusSnapshot& status) {
    SourceReading reading;
    reading.identified = true;
    reading.identity = status.identity;
    reading.away = false;
    reading.mode = status.mode;
    reading.values = status;
    // One entry per SLD, in the order TEC current, thermistor, drive current, photodiode current,
    // as the value tests below show. The second entry has no drive or photodiode current, matching
    // an SLD that is off.
    reading.monitors = {{0.12, 10500, 120.5, 310.2}, {0.2, 9800, 0, 0}};
    reading.valuesValid = true;
    return reading;
}

// The arrange function gets the healthy reading, an idle activity and an empty failure text, and
// changes just what its case needs. The name becomes part of the test's name, so it may hold only
// letters and digits.
struct StateCase {
    const char* name;
    std::function<void(SourceReading&, SourceActivity&, std::string&)> arrange;
    SourceState state;
    const char* statusHas;
};

class DecideStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(DecideStateTest, GivesTheStateAndSaysWhy) {
    SourceReading reading = Remote(TwoSlds());
    SourceActivity activity;
    std::string failure;
    GetParam().arrange(reading, activity, failure);
    // Works in place: the reading goes in with its values and comes out with state and status set.
    DecideState(reading, activity, failure, CsvLocale());
    EXPECT_EQ(reading.state, GetParam().state);
    EXPECT_THAT(reading.status, HasSubstr(GetParam().statusHas));
}

// The cases also fix which condition wins. An alarm beats an output that is on, and a running
// command beats Off. A failure text alone gives Fault, even though the reading is not marked away.
// A failed background command changes only the status: the state remains Off.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecideStateTest,
    ::testing::Values(
        StateCase{"AllOff", [](SourceReading&, SourceActivity&, std::string&) {}, SourceState::Off, "SLD 1:         off"},
        StateCase{"AnOutputOn", [](SourceReading& r, SourceActivity&, std::string&) { r.values->slds[1].on = true; },
                  SourceState::On, "Output power:  2.5 mW"},
        StateCase{"InterlockOpen", [](SourceReading& r, SourceActivity&, std::string&) { r.values->interlockOpen = true; },
                  SourceState::Alarm, "Interlock open"},
        StateCase{"TecErrorWhileOn",
                  [](SourceReading& r, SourceActivity&, std::string&) {
                      // SLD 1 on would give On by itself; the error is on the other SLD, so one
                      // faulty SLD is enough for Alarm.
                      r.values->slds[0].on = true;
                      r.values->slds[1].tecError = true;
                  },
                  SourceState::Alarm, "SLD 2: TEC error"},
        StateCase{"CurrentLimit", [](SourceReading& r, SourceActivity&, std::string&) { r.values->slds[0].currentLimit = true; },
                  SourceState::Alarm, "SLD 1: current limit"},
        StateCase{"PowerOnWait", [](SourceReading&, SourceActivity& a, std::string&) { a.running = "Switching SLD 1 on"; },
                  SourceState::Running, "Switching SLD 1 on"},
        StateCase{"LocalControl",
                  [](SourceReading& r, SourceActivity&, std::string&) {
                      // The snapshot itself stays filled, so this also shows that leftover values
                      // do not count once they are marked invalid.
                      r.mode = "local";
                      r.valuesValid = false;
                  },
                  SourceState::Disable, "run Remote"},
        StateCase{"Away", [](SourceReading&, SourceActivity&, std::string& f) { f = "The instrument on /dev/ttyUSB0 is disconnected"; },
                  SourceState::Fault, "is disconnected"},
        StateCase{"AnsweredButNotReadYet", [](SourceReading& r, SourceActivity&, std::string&) { r.values.reset(); },
                  SourceState::Init, "Reading the state of the QVM-D #123456 for the first time"},
        StateCase{"ACommandInTheBackgroundFailed",
                  [](SourceReading&, SourceActivity& a, std::string&) { a.lastFailure = "Self-test failed: Stopped"; },
                  SourceState::Off, "Self-test failed: Stopped"}),
    [](const auto& info) { return std::string(info.param.name); });

// The order matters as well as the names: the attenuator first, then six attributes for each SLD
// in turn. Two SLDs with an attenuator give 13 names; four without one give 24, and the list then
// starts at "Sld1On".
TEST(SourceAttributesTest, AnInstrumentHasTheAttributesOfWhatIsFitted) {
    std::vector<std::string> names;
    for (const AttributeInfo& info : InstrumentAttributes(2, true)) names.push_back(info.name);
    EXPECT_THAT(names, ::testing::ElementsAre("Attenuation", "Sld1On", "Sld1Current", "Sld1Thermistor", "Sld1TecCurrent",
                                              "Sld1PhotodiodeCurrent", "Sld1Fault", "Sld2On", "Sld2Current",
                                              "Sld2Thermistor", "Sld2TecCurrent", "Sld2PhotodiodeCurrent", "Sld2Fault"));
    EXPECT_EQ(InstrumentAttributes(4, false).size(), 24U);
    EXPECT_EQ(InstrumentAttributes(4, false).front().name, "Sld1On");
}

// Each get names the exact type served and throws if the value holds another, so the types are
// checked along with the numbers. The power is stored as a float, and 2.5 converts to double
// without rounding.
TEST(SourceAttributesTest, ValuesComeFromTheReadingWithTheirUnits) {
    const SourceReading reading = Remote(TwoSlds());
    EXPECT_EQ(std::get<std::string>(*ValueOf("Model", reading)), "QVM-D");
    EXPECT_EQ(std::get<std::int32_t>(*ValueOf("SldCount", reading)), 2);
    EXPECT_DOUBLE_EQ(std::get<double>(*ValueOf("OutputPower", reading)), 2.5);
    EXPECT_DOUBLE_EQ(std::get<double>(*ValueOf("Temperature", reading)), 26);
    EXPECT_EQ(std::get<std::int32_t>(*ValueOf("Attenuation", reading)), 4);
    // These four take different columns of the first monitor entry, so two swapped columns would
    // show here. The second SLD's thermistor shows that the entry is chosen by number.
    EXPECT_DOUBLE_EQ(std::get<double>(*ValueOf("Sld1Current", reading)), 120.5);
    EXPECT_DOUBLE_EQ(std::get<double>(*ValueOf("Sld1Thermistor", reading)), 10500);
    EXPECT_DOUBLE_EQ(std::get<double>(*ValueOf("Sld1TecCurrent", reading)), 0.12);
    EXPECT_DOUBLE_EQ(std::get<double>(*ValueOf("Sld1PhotodiodeCurrent", reading)), 310.2);
    EXPECT_DOUBLE_EQ(std::get<double>(*ValueOf("Sld2Thermistor", reading)), 9800);
    EXPECT_EQ(std::get<bool>(*ValueOf("RemoteControl", reading)), true);
    EXPECT_EQ(std::get<bool>(*ValueOf("Sld2On", reading)), false);
}

TEST(SourceAttributesTest, ValuesNotKnownNowAreInvalidButTheIdentityStays) {
    SourceReading local = Remote(TwoSlds());
    local.mode = "local";
    local.valuesValid = false;
    EXPECT_FALSE(ValueOf("OutputPower", local));
    EXPECT_FALSE(ValueOf("Sld1On", local));
    // Under local control the answer is a valid false, not an unknown value; only without a mode,
    // as below, does it become invalid.
    EXPECT_EQ(std::get<bool>(*ValueOf("RemoteControl", local)), false);
    EXPECT_EQ(std::get<std::string>(*ValueOf("SerialNumber", local)), "123456");

    // Starts from the local reading, so the values are already invalid; being away adds the loss
    // of the mode, while the identity is kept.
    SourceReading away = local;
    away.away = true;
    away.mode.clear();
    EXPECT_FALSE(ValueOf("RemoteControl", away));
    EXPECT_EQ(std::get<std::string>(*ValueOf("Firmware", away)), "1.2");

    // With the power monitor off only the power has no value; the temperature from the same
    // snapshot is still served.
    StatusSnapshot monitorOff = TwoSlds();
    monitorOff.powerMonitor = false;
    EXPECT_FALSE(ValueOf("OutputPower", Remote(monitorOff)));
    EXPECT_TRUE(ValueOf("Temperature", Remote(monitorOff)));

    // An SLD beyond the fitted two has no value, and a reading that was never identified has not
    // even a model.
    EXPECT_FALSE(ValueOf("Sld3On", Remote(TwoSlds())));
    EXPECT_FALSE(ValueOf("Model", SourceReading{}));
}

// The number and the rest of the name come back as a pair. The refused names cover a missing
// number, a missing attribute, an attribute no SLD has, and a small first letter.
TEST(SourceAttributesTest, SldAttributeNamesAreReadBack) {
    EXPECT_EQ(SldAttribute("Sld3On"), std::make_pair(3, std::string("On")));
    EXPECT_EQ(SldAttribute("Sld1PhotodiodeCurrent"), std::make_pair(1, std::string("PhotodiodeCurrent")));
    for (const char* other : {"SldCount", "Sld", "Sld1", "Sld1Power", "SelfTestResult", "sld1On"})
        EXPECT_FALSE(SldAttribute(other)) << other;
}

}  // namespace
}  // namespace qv::tango
