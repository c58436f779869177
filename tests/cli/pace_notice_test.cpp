// record's notice of an interval the steps cannot keep: said once, by the
// window's measure of the steps, naming what would shorten them.
#include <gmock/gmock.h>

#include "connection/pace_notice.h"

namespace qv {
namespace {

constexpr char kRemedy[] = "--fast-replies shortens them";

// Feeds steps starting at the given times [ms]; returns every notice given.
std::vector<std::string> Notices(PaceNotice& notice, const std::vector<std::int64_t>& starts) {
    std::vector<std::string> told;
    for (const std::int64_t t : starts)
        if (std::string text = notice.StepStarted(t); !text.empty()) told.push_back(text);
    return told;
}

TEST(PaceNoticeTest, StepsLaterThanTheIntervalAreToldOnceWithTheRemedy) {
    PaceNotice notice(1, false, kRemedy);
    EXPECT_THAT(Notices(notice, {0}), ::testing::IsEmpty()) << "one step says nothing yet";
    EXPECT_THAT(Notices(notice, {3400, 6800, 10200}),
                ::testing::ElementsAre("a line every 3.4 s: the instrument's waits take longer than the 1 s interval; "
                                       "--fast-replies shortens them\n"));
    notice.Forget();
    EXPECT_THAT(Notices(notice, {20000, 25000, 30000}), ::testing::IsEmpty()) << "once for the whole recording";
}

TEST(PaceNoticeTest, WithFastRepliesOnTheInstrumentsAnswersAreNamed) {
    PaceNotice notice(0.5, true, kRemedy);
    EXPECT_THAT(Notices(notice, {0, 1200}),
                ::testing::ElementsAre("a line every 1.2 s: the instrument's answers take longer than the 0.5 s interval\n"));
}

TEST(PaceNoticeTest, StepsThatKeepUpSayNothing) {
    PaceNotice notice(1, false, kRemedy);
    EXPECT_THAT(Notices(notice, {0, 1000, 2050, 3000, 4100, 5000}), ::testing::IsEmpty())
        << "up to a tenth late is not worth a word";
    PaceNotice afterAbsence(2, false, kRemedy);
    EXPECT_THAT(Notices(afterAbsence, {0, 2000}), ::testing::IsEmpty());
    afterAbsence.Forget();  // the instrument was away for a minute
    EXPECT_THAT(Notices(afterAbsence, {62000, 64000}), ::testing::IsEmpty()) << "the absence is no slow step";
}

}  // namespace
}  // namespace qv
