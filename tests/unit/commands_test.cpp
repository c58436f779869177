// Command texts with numbers in them: decimal digits for channels and steps,
// upper-case hexadecimal with a minimum width for the values service staff enter.
#include <gtest/gtest.h>

#include <string>

#include "driver/commands.h"

namespace qv::test {
namespace {

struct CommandCase {
    std::string built;
    const char* expected;
};

class CommandTextTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandTextTest, IsTheProtocolText) { EXPECT_EQ(GetParam().built, GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Commands, CommandTextTest,
    ::testing::Values(
        CommandCase{cmd::SetAttenuation(0), "UA0"}, CommandCase{cmd::ToggleOutput(9), "UC9"},
        CommandCase{cmd::MonitorParameter(1, 3), "UM13"}, CommandCase{cmd::ServiceParameter(4, 9), "UP49"},
        CommandCase{cmd::Service("H0H3"), "MSH0H3"}, CommandCase{cmd::StoreSwitches(), "USS"},
        CommandCase{cmd::SetPowerLimit(10), "SL0A"}, CommandCase{cmd::SetPowerLimit(300), "SL12C"},
        CommandCase{cmd::SetPowerLimit(-1), "SLFFFFFFFF"},
        CommandCase{cmd::SetOpticalUnit(0x1F, 84, "A12345XY"), "SO1F54A12345"},
        CommandCase{cmd::SetOpticalUnit(0, 5, "AB"), "SO0005AB"},
        CommandCase{cmd::SetOpticalUnit(0x10, -2, ""), "SO10FFFFFFFE"},
        CommandCase{cmd::SetServiceParameterValue(1, 3, 1500), "SP1305DC"},
        CommandCase{cmd::SetServiceParameterValue(2, 6, 0x12345), "SP2612345"},
        CommandCase{cmd::SetServiceParameterValue(3, 2, -1), "SP32FFFFFFFFFFFFFFFF"},
        CommandCase{cmd::SetServiceParameter(1, 0, "A12345"), "SP10A12345"},
        CommandCase{cmd::SetSerialNumber("654321"), "SN654321"},
        // Remote control: "MC" for models whose fourth character is "D".
        CommandCase{cmd::Remote("QVM-Q"), "MU"}, CommandCase{cmd::Remote("QVMD"), "MC"},
        CommandCase{cmd::Remote("QVM-D"), "MU"}, CommandCase{cmd::Remote("QVD"), "MU"}));

}  // namespace
}  // namespace qv::test
