// A recording through the C interface (qv_recording): the lines of a script's
// recording call, read one by one, with the notice of an interval the steps
// cannot keep. It holds its source until it is stopped, so that a source
// closed meanwhile is freed only then.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "connection/pace_notice.h"
#include "connection/script_connection.h"
#include "source.h"

struct qv_recording {
    qv_recording(qv::capi::Source& source, const qv::RecordingSettings& settings, bool fastReplies);

    qv::capi::Source& source;
    qv::RecordingSettings settings;
    std::unique_ptr<qv::ScriptConnection::RecordingCall> call;  // made and ended under the source's call lock
    qv::PaceNotice paceNotice;  // fed by the call
    bool over = false;

    std::string PaceText() const;
    void NotePace(const std::string& text);

private:
    mutable std::mutex paceMutex_;
    std::string paceText_;
};
