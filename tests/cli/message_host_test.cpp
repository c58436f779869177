// The driver's message boxes on the command line: held while connecting, where
// the ones about the connection are the session's own to report, and every other
// one told once.
#include <gmock/gmock.h>

#include "connection/message_host.h"

namespace qv::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Runs a MessageHost whose callback appends to `told`, so a test can compare what was passed on
// with what is still held. Hold makes ShowMessage keep its texts, and Release drops those its
// predicate accepts, passes on the rest and lets later messages straight through. A text that has
// been passed on is not passed on again, even across a hold.
class MessageHostTest : public ::testing::Test {
protected:
    std::vector<std::string> told;
    // `told` is declared first, so it is built before the host and outlives it; the callback may
    // append at any time in the host's life.
    MessageHost host{[this](const std::string& text) { told.push_back(text); }};
};

TEST_F(MessageHostTest, HeldMessagesAreToldAtTheReleaseExceptThoseTheCallerReports) {
    host.Hold();
    host.ShowMessage("Cannot write the trace log /x.err: Is a directory. The trace log is off.");
    host.ShowMessage("No valid device in /dev/ttyUSB0");
    EXPECT_THAT(told, IsEmpty());
    EXPECT_THAT(host.Held(), ElementsAre("Cannot write the trace log /x.err: Is a directory. The trace log is off.",
                                         "No valid device in /dev/ttyUSB0"));

    // rfind with position 0 can match only at the start, so this accepts texts by their prefix.
    host.Release([](const std::string& text) { return text.rfind("No valid device", 0) == 0; });
    EXPECT_THAT(told, ElementsAre("Cannot write the trace log /x.err: Is a directory. The trace log is off."));
    EXPECT_THAT(host.Held(), IsEmpty());

    host.ShowMessage("Saved");
    EXPECT_THAT(told, ElementsAre("Cannot write the trace log /x.err: Is a directory. The trace log is off.", "Saved"))
        << "told as it comes once released";
}

TEST_F(MessageHostTest, EachTextIsToldOnce) {
    for (const char* text : {"Saved", "Saving error", "Saved", "Saved"}) host.ShowMessage(text);
    host.Hold();
    // This text was already told before the hold, so a release that drops nothing still adds
    // nothing.
    host.ShowMessage("Saving error");
    host.Release([](const std::string&) { return false; });
    EXPECT_THAT(told, ElementsAre("Saved", "Saving error"));
}

TEST(BoxTextAsLinesTest, ABoxsLineBreaksBecomeLines) {
    // Each \r becomes \n, the spaces before a break go, a double break keeps its empty line and
    // the last break is dropped.
    EXPECT_EQ(BoxTextAsLines("Can't open COM5  \rAccess is denied.\r\rClose the program that holds it.\r"),
              "Can't open COM5\nAccess is denied.\n\nClose the program that holds it.");
    EXPECT_EQ(BoxTextAsLines("Saved"), "Saved");
}

}  // namespace
}  // namespace qv::cli
