// The self-test: a fixed command sequence against the instrument that records
// what it finds in the report, checks that every channel's temperature settles,
// measures each ready channel alone and all together, and puts the instrument
// back the way it was found. Talks to the instrument only through the driver's
// blocking Request; the 500 ms and stabilisation waits run on the given clock.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "driver/uSLDriverUnit.h"
#include "platform/clock.h"
#include "platform/stop_request.h"
#include "report_document.h"
#include "self_test_progress.h"

namespace qv {

class SelfTestSequence {
public:
    // `save` offers the save dialog and writes the report when a file is chosen.
    // `stop`, when given, is asked before every exchange of the run (see Run).
    SelfTestSequence(TSLDriver& driver, Clock& clock, ReportDocument& report, std::function<void()> save,
                     const StopRequest* stop = nullptr);

    enum class Outcome {
        Finished,  // to the end, the save dialog included ("USB mode failed" too)
        Stopped,   // ended early by the stop request
        Lost,      // ended early because the instrument's line was lost
    };

    // Runs the whole sequence. An error raised inside a step (a reply that cannot
    // be decoded, a report file that cannot be written) ends the run: before it
    // leaves, the instrument is put back as far as what was saved allows, and the
    // error goes on to the caller. A stop request ends the run the same way at the
    // next exchange, after the one in flight: the instrument is put back, the save
    // dialog is not offered and the report keeps what was found so far. Once the
    // putting back has begun it runs to its end whatever is requested.
    // An instrument whose line is lost (unplugged, switched off) ends the run at
    // once, wherever it is: nothing more is sent, not even to put it back, the
    // save dialog is not offered and the report ends with kLostText.
    Outcome Run();

    static constexpr char kLostText[] = "Self-test ended: instrument disconnected";
    // Added below kLostText when the run had changed the instrument.
    static constexpr char kNotPutBackText[] = "The instrument was not put back as the test found it.";
    // Ends a report line that tells of readings the instrument did not answer.
    static constexpr char kUnansweredSuffix[] = ": the instrument did not answer";
    // The last line of the report of a run in which queries went unanswered.
    static std::string UnansweredText(int queries) {
        return std::string(kUnansweredPrefix) + std::to_string(queries) + (queries == 1 ? " query" : " queries");
    }
    static constexpr char kUnansweredPrefix[] = "Readings missing: the instrument did not answer ";
    // Queries of the last run that no reply answered.
    int Unanswered() const { return unanswered_; }

    // Told at the start of each stage, channel 1..4 for the per-channel ones.
    std::function<void(SelfTestStage stage, int channel)> OnStage;

    static constexpr int kSwitchOnSettleMs = 500;
    static constexpr int kStableSpanSeconds = 5;
    static constexpr int kStabilisationLimitSeconds = 15;
    // [ms] between two reads of the channel states while a temperature settles:
    // the pace the exchange's own wait has always given them. Exchanges that end
    // as soon as their reply is in (fast replies) must not make them a flood.
    static constexpr int kStatePollMs = 50;

private:
    // What one run keeps, all set afresh at its start.
    struct Saved {
        bool remote = false;
        bool remoteKnown = false;
        bool switchesKnown = false;
        std::array<bool, 4> enableSwitches{};
        bool attenuationKnown = false;
        int attenuation = 0;
        bool restoreDue = false;  // the instrument has been changed and not yet put back
        bool changed = false;     // the run has changed the instrument
        bool putBack = false;     // and has put it back
    };

    void RunSteps();
    void Identify();
    bool TakeRemoteControl();
    void DeactivateChannels();
    void ReportOpticalUnit();
    void ReportServiceParameters();
    void ReportPowerLimit();
    void ReportAttenuation();
    void ReportMeasuredParameters();
    struct Stabilisation {
        int seconds = 0;        // whole seconds from activation to the start of the last cycle
        bool stable = false;    // read stable on every poll of a whole span
        std::int64_t unreadMs = 0;  // [ms] without an answer to the polls
    };
    void StabiliseChannels();
    Stabilisation WaitForStableTemperature(int n);
    // Reads the channel states no sooner than kStatePollMs after the last read.
    // False when the instrument did not answer.
    bool PollChannelStates(std::int64_t& lastPollMs);
    void MeasureSingleChannels();
    void MeasureSingleChannel(int n);
    void MeasureAllChannels();
    void Restore();
    void RestoreAfterError() noexcept;
    void ReportLoss();
    void EndIfLost() const;
    void StopIfRequested() const;
    void Stage(SelfTestStage stage, int channel = 0) noexcept;
    void SwitchAllOffIfAnyOn();

    int ChannelCount() const;
    // Sends the command and decodes its reply; false when no reply answered it.
    bool Send(const std::string& command);
    void Wait(int ms) { clock_.Sleep(ms); }
    std::string MonitorLine(int n, int j) const;
    std::string OutputPowerLine() const;

    TSLDriver& driver_;
    Clock& clock_;
    ReportDocument& report_;
    std::function<void()> save_;
    const StopRequest* stop_;
    bool restoring_ = false;  // the putting back is not cut short by a stop
    bool lost_ = false;       // the line was lost while an error put the instrument back
    Saved saved_;
    std::array<int, 4> stabilisationSeconds_{};
    int unanswered_ = 0;  // queries of this run that no reply answered
};

}  // namespace qv
