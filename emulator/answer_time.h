// How long the instrument takes to answer a command: a fixed time and a random
// spread on top, drawn afresh for every reply, so that tests and benchmarks meet
// an instrument that thinks before it answers rather than an instant one. Pure:
// the main loop adds it to the moment the command's line was complete.
#pragma once

#include <random>

namespace qv::emu {

class AnswerTime {
public:
    // Both in ms, at least 0. A fixed seed: runs of the emulator answer alike.
    explicit AnswerTime(int fixedMs = 0, int spreadMs = 0);

    // [ms] until the next reply begins: fixedMs plus 0 to spreadMs.
    int Next();

    int FixedMs() const { return fixedMs_; }
    int SpreadMs() const { return spreadMs_; }

private:
    int fixedMs_;
    int spreadMs_;
    std::minstd_rand random_;
};

}  // namespace qv::emu
