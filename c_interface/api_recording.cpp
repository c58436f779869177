// Recording: started, read line by line as numbers, stopped. The instrument
// stays under remote control until the last line or the stop.
#include "connection/text_output.h"
#include "entry.h"
#include "recording_handle.h"

using namespace qv;
using namespace qv::capi;

namespace {

// A script sees the same remedy as the command line in its own words.
constexpr char kPaceRemedy[] = "fast replies shorten them";

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

std::int32_t NoRecording() { return QV_ERROR_ARGUMENT; }

}  // namespace

// The settings are copied, while the source is kept by reference; the Hold taken in
// qv_record_start keeps that reference valid.
qv_recording::qv_recording(Source& s, const RecordingSettings& recordingSettings, bool fastReplies)
    : source(s), settings(recordingSettings), paceNotice(recordingSettings.intervalSeconds, fastReplies, kPaceRemedy) {}

std::string qv_recording::PaceText() const {
    // The thread inside qv_record_next may write the notice while another asks for it, hence the
    // lock and the returned copy.
    const std::lock_guard lock(paceMutex_);
    return paceText_;
}

void qv_recording::NotePace(const std::string& text) {
    const std::lock_guard lock(paceMutex_);
    paceText_ = WithoutLineEnd(text);
}

extern "C" {

int32_t qv_record_start(qv_source* source, double interval_s, double duration_s, double timeout_s,
                        qv_recording** recording) {
    return WithSource(source, [&](Source& s) {
        if (!recording) return NoPlaceFor(s, "the recording");
        *recording = nullptr;
        if (!IsFinite(interval_s) || interval_s <= 0)
            return s.Fail(QV_ERROR_ARGUMENT, "The interval must be a finite number of seconds, more than 0");
        if (!IsFinite(duration_s))
            return s.Fail(QV_ERROR_ARGUMENT, "The duration must be a finite number of seconds (below 0: no limit)");
        if (!IsFinite(timeout_s))
            return s.Fail(QV_ERROR_ARGUMENT, "The timeout must be a finite number of seconds (below 0: the source's)");
        RecordingSettings settings{interval_s, std::nullopt, timeout_s < 0 ? s.TimeoutSeconds() : timeout_s};
        // A duration of 0 still sets a limit; only a negative one leaves the optional empty.
        if (duration_s >= 0) settings.durationSeconds = duration_s;
        const bool fast = s.Info([](const SourceInfo& i) { return i.fastReplies; });
        auto made = std::make_unique<qv_recording>(s, settings, fast);
        qv_recording* handle = made.get();
        const std::int32_t code = s.Run([&](ScriptConnection& c) {
            handle->call = std::make_unique<ScriptConnection::RecordingCall>(c, settings);
            // The callbacks keep the raw handle: the object stays at its heap address when made
            // gives it up, and it owns the call they are given to.
            handle->call->WatchSteps({[handle](std::int64_t monotonicMs) {
                                          const std::string notice = handle->paceNotice.StepStarted(monotonicMs);
                                          if (!notice.empty()) handle->NotePace(notice);
                                      },
                                      [handle] { handle->paceNotice.Forget(); }});
        });
        if (code != QV_OK) return code;
        // Pairs with the Drop in qv_record_stop. Taken only after the start succeeded, so the
        // error return above has no hold to undo.
        s.Hold();
        *recording = made.release();
        return QV_OK;
    });
}

int32_t qv_record_next(qv_recording* recording, char* time, int32_t time_size, double* values, int32_t values_size,
                       int32_t* count, int32_t* got_line) {
    if (!recording) return NoRecording();
    return WithSource(static_cast<qv_source*>(&recording->source), [&](Source& s) {
        if (!time || time_size <= 0 || !values || !count || !got_line) return NoPlaceFor(s, "the line");
        *got_line = 0;
        *count = 0;
        // Once over, each further read answers QV_OK with no line and leaves the port alone, even
        // when a failure ended the recording. That failure's code is returned once, by the read
        // that met it.
        if (recording->over) return QV_OK;
        std::optional<RecordedLine> line;
        const std::int32_t code = s.Run([&](ScriptConnection&) { line = recording->call->Next(); });
        if (code != QV_OK) {
            recording->over = true;
            return code;
        }
        if (!line) {
            recording->over = true;
            return QV_OK;
        }
        // Two values common to the line and four for each SLD: three SLDs need 14. Checked before
        // anything is stored, so the array is not left half filled.
        const std::size_t needed = 2 + 4 * line->slds.size();
        if (values_size < 0 || static_cast<std::size_t>(values_size) < needed)
            return s.Fail(QV_ERROR_BUFFER, "A line has " + std::to_string(needed) + " values; the array has room for " +
                                               std::to_string(values_size));
        // The time goes out before the values: if it does not fit, the array is untouched and
        // got_line stays 0.
        const std::int32_t timeCode = GiveText(s, IsoDateTime(line->time, line->utcOffsetMinutes), time, time_size);
        if (timeCode != QV_OK) return timeCode;
        std::size_t n = 0;
        values[n++] = line->outputPowerMw;
        values[n++] = line->temperatureC;
        for (const MonitorValues& v : line->slds)
            for (double value : {v.iTec, v.tReal, v.iReal, v.ipdReal}) values[n++] = value;
        *count = static_cast<int32_t>(n);
        *got_line = 1;
        return QV_OK;
    });
}

int32_t qv_record_pace(qv_recording* recording, char* text, int32_t size) {
    if (!recording) return NoRecording();
    // Uses neither Run nor the call lock, so the notice can be read while another thread is still
    // waiting in qv_record_next.
    return WithSource(static_cast<qv_source*>(&recording->source),
                      [&](Source& s) { return GiveText(s, recording->PaceText(), text, size); });
}

int32_t qv_record_stop(qv_recording* recording) {
    if (!recording) return NoRecording();
    Source& source = recording->source;
    std::int32_t code = QV_OK;
    // This function does not go through WithSource, so it has to keep exceptions from crossing the
    // C boundary itself.
    try {
        // Hands back what the recording took, unless closing the source has ended it already.
        code = source.Release([&](ScriptConnection&) { recording->call.reset(); });
    } catch (...) {
        code = QV_ERROR_INTERNAL;
    }
    // The handle is gone whatever the code, so it must not be used again. The source is let go
    // last: this Drop may free it, and the recording refers to it until deleted.
    delete recording;
    Source::Drop(&source);
    return code;
}

}  // extern "C"
