// The offset of local time from UTC, by the rules of the system's time zone, and
// the system clock's reading of it: the times written for scripts carry it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "platform/clock.h"

namespace qv {
namespace {

// Central European time by its rules (POSIX TZ): +01:00, and +02:00 from the
// last Sunday of March, 02:00, to the last Sunday of October, 03:00.
constexpr char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";
const std::int64_t kUnixEpochMs = DateTimeToMilliseconds(EncodeDateTime(1970, 1, 1, 0, 0, 0, 0));

// Sets TZ for one test and puts the one before back.
class TimeZoneTest : public ::testing::Test {
protected:
    void UseZone(const char* zone) {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    void TearDown() override {
        if (before_)
            ::setenv("TZ", before_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> before_ = std::getenv("TZ") ? std::optional<std::string>(std::getenv("TZ")) : std::nullopt;
};

TEST_F(TimeZoneTest, TheOffsetFollowsTheZonesRulesForThatDate) {
    UseZone(kCentralEurope);
    struct Case {
        TDateTime local;
        int offset;
    };
    for (const Case& c : {Case{EncodeDateTime(2026, 12, 16, 4, 19, 51, 0), 60},
                          Case{EncodeDateTime(2026, 7, 1, 12, 0, 0, 0), 120},
                          Case{EncodeDateTime(2026, 3, 29, 1, 59, 59, 0), 60},
                          Case{EncodeDateTime(2026, 3, 29, 3, 0, 0, 0), 120},
                          Case{EncodeDateTime(2026, 10, 25, 1, 59, 0, 0), 120},
                          Case{EncodeDateTime(2026, 10, 25, 3, 0, 0, 0), 60}})
        EXPECT_EQ(UtcOffsetMinutesAt(c.local), c.offset) << DecodeDateTime(c.local).month;
    // The hour that comes twice has one of its two offsets.
    const int repeated = UtcOffsetMinutesAt(EncodeDateTime(2026, 10, 25, 2, 30, 0, 0));
    EXPECT_TRUE(repeated == 60 || repeated == 120) << repeated;

    UseZone("IST-5:30");
    EXPECT_EQ(UtcOffsetMinutesAt(EncodeDateTime(2026, 12, 16, 4, 19, 51, 0)), 330);
    UseZone("NST+3:30");
    EXPECT_EQ(UtcOffsetMinutesAt(EncodeDateTime(2026, 12, 16, 4, 19, 51, 0)), -210);
}

// The system clock's reading holds the local time and the offset of that very
// moment: local time minus the offset is UTC now.
TEST_F(TimeZoneTest, TheSystemClocksReadingIsUtcPlusItsOffset) {
    for (const char* zone : {kCentralEurope, "IST-5:30", "NST+3:30", "UTC0"}) {
        UseZone(zone);
        const std::time_t before = std::time(nullptr);
        const ClockReading reading = SystemClock().Read();
        const std::time_t after = std::time(nullptr);
        // Whole seconds, as std::time counts them.
        const std::time_t utc = static_cast<std::time_t>(
            (DateTimeToMilliseconds(reading.wall) - reading.utcOffsetMinutes * 60000LL - kUnixEpochMs) / 1000);
        EXPECT_GE(utc, before) << zone;
        EXPECT_LE(utc, after) << zone;
        EXPECT_EQ(reading.utcOffsetMinutes, UtcOffsetMinutesAt(reading.wall)) << zone;
    }
}

}  // namespace
}  // namespace qv
