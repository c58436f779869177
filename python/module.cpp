// The Python module quorvantidel: the binding of a script's connection
// (connection/script_connection.h) and nothing else. Names and documents the
// classes, and turns the connection's data into Python's: numbers, dicts, the
// Monitor named tuple. The module never prints.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <pybind11/stl/filesystem.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "connection/control.h"
#include "connection/instrument_report.h"
#include "connection/report_files.h"
#include "connection/text_output.h"
#include "errors.h"
#include "open_sources.h"
#include "source.h"

namespace py = pybind11;

namespace qv::python {

namespace {

using SourcePtr = std::shared_ptr<Source>;

// The named tuple of an SLD's measured values; kept for the process.
PyObject* gMonitor = nullptr;

// Fills the fields by position, so the order here must match the field names given in
// PYBIND11_MODULE: iTec becomes I_TEC, ipdReal becomes IPD_REAL. The borrow adds a reference and
// drops it again, which leaves the one gMonitor holds. Needs the interpreter, so it is called on
// what Run returned, not inside Run.
py::object MonitorTuple(const MonitorValues& v) {
    return py::reinterpret_borrow<py::object>(gMonitor)(v.iTec, v.tReal, v.iReal, v.ipdReal);
}

std::optional<std::string> PathText(const std::optional<std::filesystem::path>& path) {
    if (!path) return std::nullopt;
    return path->string();
}

// pybind11 decodes a std::string as UTF-8 when it makes a Python str, so CP1251 bytes beyond ASCII
// have to be converted first or the cast would raise UnicodeDecodeError.
std::vector<std::string> Utf8Lines(const std::vector<std::string>& cp1251) {
    std::vector<std::string> lines;
    for (const std::string& line : cp1251) lines.push_back(Utf8FromCp1251(line));
    return lines;
}

// Reads through Peek, so it waits while another thread's call holds the port and raises Error once
// the Source is closed. SldCount and what builds on it behave the same way.
Identity IdentityOf(Source& source) {
    return source.Peek([](const ScriptConnection& c) { return c.Identify(); });
}

int SldCount(Source& source) { return IdentityOf(source).sldCount; }

// SLD numbers run from 1 to the count: with two SLDs, 1 and 2 pass, while 0, 3 and -1 raise
// IndexError. A negative number does not count from the end as in a Python list.
void RequireSldNumber(Source& source, int n) {
    const int count = SldCount(source);
    if (n < 1 || n > count)
        throw py::index_error("There is no SLD " + std::to_string(n) + ": the instrument has " + std::to_string(count) +
                              " SLD" + (count == 1 ? "" : "s"));
}

// A switch by the instrument's number (1 to 4, 6, 7) or by its key in status()["switches"].
int SwitchNumber(Source& source, const py::object& which) {
    const std::vector<int> listed = ListedSwitches(SldCount(source));
    if (py::isinstance<py::str>(which)) {
        const auto key = which.cast<std::string>();
        for (int number : listed)
            if (SwitchKey(number) == key) return number;
    } else if (py::isinstance<py::int_>(which)) {
        const int number = which.cast<int>();
        for (int n : listed)
            if (n == number) return number;
    }
    // Reached when nothing matched, also when which is neither str nor int. The separator is left
    // out before the first switch because known is still empty then, giving text like "1
    // sld1_enable, 6 remote_control".
    std::string known;
    for (int number : listed) known += (known.empty() ? "" : ", ") + std::to_string(number) + " " + SwitchKey(number);
    throw py::value_error("No switch " + py::repr(which).cast<std::string>() + "; the switches are " + known);
}

py::dict StatusDict(const StatusSnapshot& status) {
    // The very text of `quorvantidel-cli status --json`, so the fields are the same.
    return py::module_::import("json").attr("loads")(StatusJson(status));
}

py::dict RecordDict(const RecordedLine& line) {
    py::dict slds;
    // Keys count from 1 like the SLDs in sld[n]: the element at index 0 goes under 1.
    for (std::size_t i = 0; i < line.slds.size(); ++i) slds[py::int_(i + 1)] = MonitorTuple(line.slds[i]);
    py::dict d;
    d["time"] = IsoDateTime(line.time, line.utcOffsetMinutes);
    d["slds"] = slds;
    d["output_power_mw"] = line.outputPowerMw;
    d["temperature_c"] = line.temperatureC;
    return d;
}

// Holds no count of its own; the number of SLDs is asked again at each use. The shared pointer
// keeps the Source alive while a script holds source.sld.
struct SldList {
    SourcePtr source;
};

struct Sld {
    SourcePtr source;
    int number;
};

// The lines of record(), read one by one as the script asks for them.
class Recording {
public:
    // Stores its arguments and leaves the instrument alone until the first Next. A recording that
    // is never iterated therefore takes nothing and has nothing to hand back.
    Recording(SourcePtr source, const RecordingSettings& settings) : source_(std::move(source)), settings_(settings) {}
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;
    ~Recording() {
        // Hands back what the recording took when the script let it go unfinished.
        try {
            Close();
        } catch (const py::error_already_set&) {
            // A Ctrl+C, or a callback of a call of this thread: nothing is left to tell it to.
        }
    }

    // Stays ended once it has ended: after the last line or Close, over_ makes each later call
    // raise StopIteration, as Python's iterators must. When Run raises instead, over_ stays false.
    py::dict Next() {
        if (over_) throw py::stop_iteration();
        std::optional<RecordedLine> line = source_->Run([&](ScriptConnection& connection) {
            // Made inside the call, under the Source's lock, because it is handed the connection,
            // which one call at a time may use. Later lines go on with the same object.
            if (!call_) call_ = std::make_unique<ScriptConnection::RecordingCall>(connection, settings_);
            return call_->Next();
        });
        if (!line) {
            over_ = true;
            call_.reset();
            throw py::stop_iteration();
        }
        return RecordDict(*line);
    }

    void Close() {
        // Set before the test below, so that a recording closed before its first line does not
        // start when a script iterates it afterwards.
        over_ = true;
        if (!call_) return;
        // Hands back what it took, unless closing the Source has ended it already.
        source_->Release([&](ScriptConnection&) { call_.reset(); });
    }

private:
    // Declared before call_ and so destroyed after it: call_ refers to the connection inside the
    // Source and must not outlive it.
    SourcePtr source_;
    RecordingSettings settings_;
    std::unique_ptr<ScriptConnection::RecordingCall> call_;
    bool over_ = false;  // its last line was read, or it was closed
};

py::dict SelfTest(Source& source, const std::filesystem::path& report, const std::optional<std::filesystem::path>& text,
                  const std::optional<py::function>& progress) {
    // The dict later reports files.rtfPath, what RtfReportPath made of the argument. A missing
    // text path goes on as an empty string, so text itself is asked again below to return None.
    const SelfTestFiles files{RtfReportPath(report.string()), PathText(text).value_or(std::string())};
    // Called while Run has given up the interpreter, so it takes it back before touching Python.
    // The script's callback may read what Peek gives, such as source.model, but source.status()
    // raises Error there, because the Source is in a call already.
    const auto tell = [&](const std::string& step, double fraction) {
        if (!progress) return;
        const py::gil_scoped_acquire held;
        try {
            (*progress)(step, fraction);
        } catch (py::error_already_set& e) {
            // Stops the run, which puts the instrument back; then it reaches the script.
            e.restore();
            // Takes the error that restore() has just set and keeps it for Run to raise. Throwing
            // from here instead would unwind the self-test in the middle of a step.
            source.Stop().StopWithPendingError();
        }
    };
    // When the callback failed or Ctrl+C was pressed, Run raises here, so no dict comes back for a
    // run that was cut short.
    const SelfTestResult result = source.Run([&](ScriptConnection& c) { return c.SelfTest(files, tell); });
    py::dict d;
    d["report"] = files.rtfPath;
    d["text"] = text ? py::cast(files.textPath) : py::none();
    d["passed"] = !result.HasFinding();
    d["results"] = Utf8Lines(result.results);
    d["lines"] = Utf8Lines(result.lines);
    return d;
}

std::string Describe(Source& s) {
    // Tested first because Peek raises on a closed Source, and repr() should still give a text for
    // one, for instance in a debugger.
    if (s.Closed()) return "<quorvantidel.Source, closed>";
    const Identity id = IdentityOf(s);
    return "<quorvantidel.Source " + id.model + " #" + id.serialNumber + " on " +
           s.Peek([](const ScriptConnection& c) { return c.PortName(); }) + ">";
}

using SourceClass = py::class_<Source, SourcePtr>;

// Opening and closing, and what is known without asking the instrument.
void DefineConnection(SourceClass& source) {
    // What the connection knows already is read through Peek; connected and wait_for_instrument go
    // through Run. A new member has to make the same choice: Peek hands out a const connection and
    // does not raise a pending Ctrl+C.
    source
        .def(py::init([](const std::optional<std::string>& port, const std::optional<std::filesystem::path>& config,
                         double timeout, std::optional<bool> fastReplies) {
                 // Opening happens in the constructor, so a failure raises out of Source(...)
                 // before NoteOpened, and a Source that never opened is not listed for closing at
                 // exit.
                 auto opened = std::make_shared<Source>(port, PathText(config), timeout, fastReplies);
                 NoteOpened(opened);
                 return opened;
             }),
             py::arg("port") = py::none(), py::kw_only(), py::arg("config") = py::none(), py::arg("timeout") = 10.0,
             py::arg("fast_replies") = py::none())
        .def("__enter__", [](const SourcePtr& s) { return s; })
        .def("__exit__",
             [](Source& s, const py::object&, const py::object&, const py::object&) {
                 s.Close();
                 return false;
             })
        .def("close", &Source::Close,
             "Ends the recordings still open, hands the instrument back to local control if remote() or a recording "
             "took it from there, and gives the port back. A call of another thread is stopped at its next command "
             "and waited for up to 10 s.")
        .def_property_readonly("closed", &Source::Closed)
        .def_property_readonly("port", [](Source& s) { return s.Peek([](const ScriptConnection& c) { return c.PortName(); }); })
        .def_property_readonly(
            "fast_replies", [](Source& s) { return s.Peek([](const ScriptConnection& c) { return c.FastReplies(); }); },
            "Whether each exchange ends as soon as the instrument's reply line is in.")
        .def_property_readonly("model", [](Source& s) { return IdentityOf(s).model; })
        .def_property_readonly("serial_number", [](Source& s) { return IdentityOf(s).serialNumber; })
        .def_property_readonly("firmware", [](Source& s) { return IdentityOf(s).firmware; })
        .def_property_readonly("sld_count", [](Source& s) { return IdentityOf(s).sldCount; })
        .def_property_readonly(
            "messages", [](Source& s) { return s.Peek([](const ScriptConnection& c) { return c.Messages(); }); },
            "What the window program would show in a box, and the course of record(), oldest first.")
        .def_property_readonly(
            "connected", [](Source& s) { return s.Run([](ScriptConnection& c) { return c.Connected(); }); },
            "Whether the instrument is on its port now (not unplugged or switched off).")
        .def(
            "wait_for_instrument",
            [](Source& s, std::optional<double> timeout) {
                return s.Run([&](ScriptConnection& c) { return c.WaitForInstrument(timeout); });
            },
            py::arg("timeout") = py::none(),
            "Waits until an instrument that went away is back and identified; False when timeout seconds passed first.")
        .def("__repr__", &Describe);
}

// The calls on the instrument.
void DefineCalls(SourceClass& source) {
    // The lambdas given to Run touch just C++ data. Arguments are checked and converted before Run
    // and results become Python objects after it, since the interpreter is given up in between.
    source
        .def(
            "remote", [](Source& s) { s.Run([](ScriptConnection& c) { c.Remote(); }); },
            "Takes the instrument into remote control until local() or the end of the Source.")
        .def(
            "local", [](Source& s) { s.Run([](ScriptConnection& c) { c.Local(); }); },
            "Hands the instrument to local control.")
        .def(
            "status", [](Source& s) { return StatusDict(s.Run([](ScriptConnection& c) { return c.Status(); })); },
            "The instrument's state: the fields of `quorvantidel-cli status --json`.")
        .def_property_readonly("sld", [](const SourcePtr& s) { return SldList{s}; }, "The SLDs: sld[1] to sld[sld_count].")
        .def_property(
            "attenuation", [](Source& s) { return s.Run([](ScriptConnection& c) { return c.Attenuation(); }); },
            [](Source& s, int step) {
                // Checked before Run, so a bad step raises ValueError without waiting for the
                // port: 9 passes, 10 and -1 do not.
                if (step < 0 || step > 9) throw py::value_error("The attenuation step is 0 to 9, not " + std::to_string(step));
                s.Run([&](ScriptConnection& c) { c.SetAttenuation(step); });
            },
            "The attenuation step 0 to 9; None without an attenuator.")
        .def_property_readonly(
            "switches",
            [](Source& s) {
                py::dict d;
                for (const auto& [key, on] : s.Run([](ScriptConnection& c) { return c.Switches(); })) d[py::str(key)] = on;
                return d;
            },
            "The switches by name, as in status()['switches'].")
        .def(
            "set_switch",
            [](Source& s, const py::object& which, bool on) {
                const int number = SwitchNumber(s, which);
                s.Run([&](ScriptConnection& c) { c.SetSwitch(number, on); });
            },
            py::arg("switch"), py::arg("on"),
            "Sets a switch, by number (1 to 4 the SLDs' enable switches, 6 remote control, 7 power monitor) or by "
            "name ('sld1_enable', 'remote_control', 'power_monitor'); only while every SLD is off.")
        .def("selftest", &SelfTest, py::arg("report"), py::kw_only(), py::arg("text") = py::none(),
             py::arg("progress") = py::none(), "Runs the self-test and saves its report as RTF (and as text).")
        .def(
            "record",
            [](const SourcePtr& s, double interval, std::optional<double> duration, std::optional<double> timeout) {
                if (interval <= 0) throw py::value_error("The interval must be more than 0 seconds");
                // Peek raises Error for a closed Source, so the script hears of it at record() and
                // not at the first line. A timeout passed to record() wins: 3 is used as 3, while
                // None falls back to the connection's own.
                const double fallback = s->Peek([](const ScriptConnection& c) { return c.TimeoutSeconds(); });
                return std::make_unique<Recording>(s, RecordingSettings{interval, duration, timeout.value_or(fallback)});
            },
            py::arg("interval") = 1.0, py::arg("duration") = py::none(), py::kw_only(), py::arg("timeout") = py::none(),
            "The measured values, one dict per interval, for duration seconds (None: until stopped).");
}

void DefineSource(py::module_& m) {
    SourceClass source(m, "Source", R"(The instrument on its port, held open across many calls.

Source(port=None, *, config=None, timeout=10.0, fast_replies=None)

port: the serial port ("/dev/ttyUSB0", "ttyUSB0", "COM5", the emulator's
link); None takes the port saved in the configuration file, the one the
window program and quorvantidel-cli read (config names another file).
timeout: seconds to wait for an answer or for a state the instrument is
asked to reach. fast_replies: each exchange ends as soon as the reply line
is in, its fixed wait kept as the time limit (quorvantidel-cli
--fast-replies); None leaves it to FASTREPLIES under [SETTINGS] in the
configuration file. Opening identifies the instrument; use it as a context
manager, which hands the instrument back as it was found on leaving.)");
    DefineConnection(source);
    DefineCalls(source);
}

void DefineSlds(py::module_& m) {
    py::class_<SldList>(m, "SldList", "The SLDs of a Source, numbered from 1.")
        .def("__len__", [](const SldList& l) { return SldCount(*l.source); })
        .def("__getitem__",
             [](const SldList& l, int n) {
                 RequireSldNumber(*l.source, n);
                 return Sld{l.source, n};
             })
        .def("__iter__",
             [](const SldList& l) {
                 // Python's fallback without __iter__ would ask __getitem__ for 0, 1, 2 and so on;
                 // 0 raises IndexError, so a loop would end before its first SLD. With two SLDs
                 // this list holds 1 and 2.
                 py::list slds;
                 for (int n = 1; n <= SldCount(*l.source); ++n) slds.append(Sld{l.source, n});
                 return py::iter(slds);
             })
        .def(
            "on", [](const SldList& l) { l.source->Run([](ScriptConnection& c) { c.SwitchSld(kAllSlds, true); }); },
            "Switches every SLD on, as one command.")
        .def(
            "off", [](const SldList& l) { l.source->Run([](ScriptConnection& c) { c.SwitchSld(kAllSlds, false); }); },
            "Switches every SLD off, as one command.");

    py::class_<Sld>(m, "Sld", "One SLD of a Source.")
        .def_readonly("number", &Sld::number)
        .def(
            "on", [](const Sld& s) { s.source->Run([&](ScriptConnection& c) { c.SwitchSld(s.number, true); }); },
            "Switches the SLD on once its temperature has settled, after the power-on delay; Ctrl+C stops it.")
        .def(
            "off", [](const Sld& s) { s.source->Run([&](ScriptConnection& c) { c.SwitchSld(s.number, false); }); },
            "Switches the SLD off.")
        .def_property_readonly(
            "monitor",
            [](const Sld& s) { return MonitorTuple(s.source->Run([&](ScriptConnection& c) { return c.Monitor(s.number); })); },
            "The measured values: Monitor(I_TEC [A], T_REAL [Ohm], I_REAL [mA], IPD_REAL [uA]).")
        .def("__repr__", [](const Sld& s) { return "<quorvantidel.Sld " + std::to_string(s.number) + ">"; });
}

void DefineRecording(py::module_& m) {
    // The object is its own iterator, so a second for loop goes on where the first stopped rather
    // than starting the recording again.
    py::class_<Recording>(m, "Recording", "The lines of Source.record(), as an iterator of dicts.")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__", &Recording::Next)
        .def("close", &Recording::Close, "Ends the recording and hands back what it took.")
        .def("__enter__", [](py::object self) { return self; })
        .def("__exit__", [](Recording& r, const py::object&, const py::object&, const py::object&) {
            r.Close();
            return false;
        });
}

}  // namespace

}  // namespace qv::python

PYBIND11_MODULE(quorvantidel, m) {
    using namespace qv::python;
    m.doc() = "The Quorvantidel light source from a Python script, over the driver of its programs.";
    AddExceptions(m);
    // The field order here is the one MonitorTuple fills. module is passed because namedtuple
    // would otherwise take the name from the calling Python frame, and pickle looks a class up by
    // module and name.
    const py::object monitor = py::module_::import("collections")
                                   .attr("namedtuple")("Monitor", std::vector<std::string>{"I_TEC", "T_REAL", "I_REAL", "IPD_REAL"},
                                                       py::arg("module") = "quorvantidel");
    m.attr("Monitor") = monitor;
    // A reference of its own: the local monitor drops its one on return and a script could delete
    // the module attribute, yet MonitorTuple still needs the class.
    gMonitor = monitor.inc_ref().ptr();
    // The classes the Source's calls return first, so that its signatures name them.
    DefineSlds(m);
    DefineRecording(m);
    DefineSource(m);
    CloseAllAtExit();
}
