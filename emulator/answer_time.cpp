/*
 * Turns negative times into 0 and, without a spread, returns the fixed time without drawing a
 * random number.
 */
#include "answer_time.h"

#include <algorithm>

namespace qv::emu {

AnswerTime::AnswerTime(int fixedMs, int spreadMs)
    : fixedMs_(std::max(0, fixedMs)), spreadMs_(std::max(0, spreadMs)), random_(1) {}

int AnswerTime::Next() {
    if (spreadMs_ == 0) return fixedMs_;
    return fixedMs_ + std::uniform_int_distribution<int>(0, spreadMs_)(random_);
}

}  // namespace qv::emu
