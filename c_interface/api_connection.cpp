// Opening and closing a source, its last error, the cancel, and what is known
// without asking the instrument.
#include <optional>

#include "connection/failure.h"
#include "connection/script_settings.h"
#include "entry.h"
#include "library_file.h"

using namespace qv;
using namespace qv::capi;

namespace {

// No text, or an empty one (what LabVIEW passes for an unwired string).
std::optional<std::string> OptionalText(const char* text) {
    if (!text || !*text) return std::nullopt;
    return std::string(text);
}

// For failures that leave the caller without a source to ask: the message is noted apart from any
// source, and qv_last_error reads it back when given null.
std::int32_t FailOpen(std::int32_t code, const std::string& message) {
    NoteOpenFailure(message);
    return code;
}

// Checks the arguments, builds the source from its settings, then opens the connection through
// Run. The caller's pointer is set to null early and gets the source only at the end, so after a
// failure past the first check it holds null, not a half-opened source.
std::int32_t Open(const char* port, const char* config, double timeoutSeconds, std::int32_t fastReplies,
                  qv_source** opened) {
    if (!opened) return FailOpen(QV_ERROR_ARGUMENT, "No place given for the source");
    *opened = nullptr;
    // The finite test is needed besides the sign test: NaN < 0 is false, so NaN would otherwise
    // pass as a timeout.
    if (!IsFinite(timeoutSeconds) || timeoutSeconds < 0)
        return FailOpen(QV_ERROR_ARGUMENT, "The timeout must be a finite number of seconds, 0 or more");
    if (fastReplies < -1 || fastReplies > 1)
        return FailOpen(QV_ERROR_ARGUMENT, "fast_replies is -1 (as configured), 0 (off) or 1 (on)");
    // Three states in one number: -1 becomes no value and leaves the choice to the configuration,
    // 0 becomes false and 1 becomes true.
    const std::optional<bool> fast = fastReplies == -1 ? std::nullopt : std::optional<bool>(fastReplies == 1);
    qv_source* source = nullptr;
    try {
        source = new qv_source(ScriptSettingsFor(OptionalText(port), OptionalText(config), timeoutSeconds, fast,
                                                 LibraryFile()));
    } catch (...) {
        // Settings that cannot be made and a source that cannot be built both end here; the
        // exception being handled is turned into a code and a message.
        const CallOutcome outcome = OutcomeOfCurrentException();
        return FailOpen(outcome.code, outcome.message);
    }
    const std::int32_t code = source->Run([](ScriptConnection& c) { c.Open(); });
    if (code != QV_OK) {
        // The message has to be taken from the source before Drop, which gives up the only hold
        // this function has on it.
        NoteOpenFailure(source->LastError());
        Source::Drop(source);
        return code;
    }
    *opened = source;
    return QV_OK;
}

}  // namespace

extern "C" {

int32_t qv_open(const char* port, double timeout_s, int32_t fast_replies, qv_source** source) {
    return qv_open_with_config(port, nullptr, timeout_s, fast_replies, source);
}

int32_t qv_open_with_config(const char* port, const char* config, double timeout_s, int32_t fast_replies,
                            qv_source** source) {
    // There is no source yet for WithSource to work on, so this call has its own catch: an
    // exception must not cross into a C caller, and Open can still throw outside its inner try,
    // for instance while building a message.
    try {
        return Open(port, config, timeout_s, fast_replies, source);
    } catch (...) {
        return QV_ERROR_INTERNAL;
    }
}

// The hold is dropped whatever code the closing gave, so the caller must not use the pointer again
// even after an error. A null source skips the drop and just returns the code from WithSource.
int32_t qv_close(qv_source* source) {
    const std::int32_t code = WithSource(source, [](Source& s) {
        s.Close();
        return QV_OK;
    });
    // The caller's hold; the source lives on while a call or a recording holds it.
    if (source) Source::Drop(source);
    return code;
}

int32_t qv_last_error(const qv_source* source, char* text, int32_t size) {
    try {
        // With a null source the text is that of the last noted open failure, the only way to
        // learn why qv_open gave no source.
        return CopyText(source ? source->LastError() : OpenFailure(), text, size);
    } catch (...) {
        return QV_ERROR_INTERNAL;
    }
}

int32_t qv_cancel(qv_source* source) {
    // The cancel goes straight to the source, not through WithSource or Run, so null has to be
    // refused here.
    if (!source) return QV_ERROR_ARGUMENT;
    source->Cancel();
    return QV_OK;
}

int32_t qv_model(qv_source* source, char* text, int32_t size) {
    return WithSource(source, [&](Source& s) {
        return GiveText(s, s.Info([](const SourceInfo& i) { return i.identity.model; }), text, size);
    });
}

int32_t qv_serial_number(qv_source* source, char* text, int32_t size) {
    return WithSource(source, [&](Source& s) {
        return GiveText(s, s.Info([](const SourceInfo& i) { return i.identity.serialNumber; }), text, size);
    });
}

int32_t qv_firmware(qv_source* source, char* text, int32_t size) {
    return WithSource(source, [&](Source& s) {
        return GiveText(s, s.Info([](const SourceInfo& i) { return i.identity.firmware; }), text, size);
    });
}

int32_t qv_port(qv_source* source, char* text, int32_t size) {
    return WithSource(source, [&](Source& s) {
        return GiveText(s, s.Info([](const SourceInfo& i) { return i.port; }), text, size);
    });
}

int32_t qv_sld_count(qv_source* source, int32_t* count) {
    return WithSource(source, [&](Source& s) {
        if (!count) return NoPlaceFor(s, "the count");
        *count = s.Info([](const SourceInfo& i) { return i.identity.sldCount; });
        return QV_OK;
    });
}

int32_t qv_fast_replies(qv_source* source, int32_t* on) {
    return WithSource(source, [&](Source& s) {
        if (!on) return NoPlaceFor(s, "the answer");
        *on = s.Info([](const SourceInfo& i) { return i.fastReplies; }) ? 1 : 0;
        return QV_OK;
    });
}

int32_t qv_message_count(qv_source* source, int32_t* count) {
    return WithSource(source, [&](Source& s) {
        if (!count) return NoPlaceFor(s, "the count");
        *count = static_cast<int32_t>(s.Info([](const SourceInfo& i) { return i.messages.size(); }));
        return QV_OK;
    });
}

// Messages are numbered from 0: with a count of 3, the indexes 0 to 2 are valid, and -1 or 3 is
// refused.
int32_t qv_message(qv_source* source, int32_t index, char* text, int32_t size) {
    return WithSource(source, [&](Source& s) {
        // The return type is spelled out because the two returns differ in type, std::nullopt and
        // a string. The message is returned as a copy, so it stays usable after Info has ended.
        const std::optional<std::string> message = s.Info([&](const SourceInfo& i) -> std::optional<std::string> {
            if (index < 0 || static_cast<std::size_t>(index) >= i.messages.size()) return std::nullopt;
            return i.messages[static_cast<std::size_t>(index)];
        });
        if (!message) return s.Fail(QV_ERROR_ARGUMENT, "There is no message " + std::to_string(index));
        return GiveText(s, *message, text, size);
    });
}

int32_t qv_connected(qv_source* source, int32_t* connected) {
    return WithSource(source, [&](Source& s) {
        if (!connected) return NoPlaceFor(s, "the answer");
        bool on = false;
        // Asked through the connection, unlike the stored facts above, so this call can fail; the
        // answer is then left unwritten.
        const std::int32_t code = s.Run([&](ScriptConnection& c) { on = c.Connected(); });
        if (code == QV_OK) *connected = on ? 1 : 0;
        return code;
    });
}

// Running out of time is not an error: the call returns QV_OK with 0 in back, and 1 means the
// instrument was found.
int32_t qv_wait_for_instrument(qv_source* source, double timeout_s, int32_t* back) {
    return WithSource(source, [&](Source& s) {
        if (!back) return NoPlaceFor(s, "the answer");
        if (!IsFinite(timeout_s))
            return s.Fail(QV_ERROR_ARGUMENT, "The timeout must be a finite number of seconds (below 0: no limit)");
        // Any negative number means no limit, while 0 is passed on as a limit of zero seconds.
        // Infinity was refused above, so a negative value is the one way to ask for an endless
        // wait.
        const std::optional<double> timeout = timeout_s < 0 ? std::nullopt : std::optional<double>(timeout_s);
        bool found = false;
        const std::int32_t code = s.Run([&](ScriptConnection& c) { found = c.WaitForInstrument(timeout); });
        if (code == QV_OK) *back = found ? 1 : 0;
        return code;
    });
}

}  // extern "C"
