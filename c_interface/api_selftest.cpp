// The self-test: run as the window runs it, its steps readable from another
// thread while it runs (no callback needed), its outcome kept for reading.
#include <optional>
#include <utility>

#include "connection/report_files.h"
#include "connection/text_output.h"
#include "entry.h"

using namespace qv;
using namespace qv::capi;

namespace {

// The self-test gives its lines in CP1251 and the interface hands out UTF-8. Converting before
// they are stored spares the readers below any conversion.
std::vector<std::string> Utf8Lines(const std::vector<std::string>& cp1251) {
    std::vector<std::string> lines;
    for (const std::string& line : cp1251) lines.push_back(Utf8FromCp1251(line));
    return lines;
}

}  // namespace

extern "C" {

int32_t qv_selftest(qv_source* source, const char* report, const char* text, int32_t* passed) {
    return WithSource(source, [&](Source& s) {
        if (!report || !*report) return s.Fail(QV_ERROR_ARGUMENT, "No report file given");
        if (!passed) return NoPlaceFor(s, "the outcome");
        const SelfTestFiles files{RtfReportPath(report), text ? std::string(text) : std::string()};
        // Cleared before the run, so a self-test that fails leaves no results of an earlier one,
        // only the steps it reported itself.
        s.ChangeInfo([](SourceInfo& i) {
            i.selftestSteps.clear();
            i.selftestResults.clear();
            i.selftestReport.clear();
        });
        // Works while the call lock is held and takes the info lock only for one step at a time,
        // so readers, which need just the info lock, see the steps appear.
        const auto told = [&s](const std::string& step, double fraction) {
            s.ChangeInfo([&](SourceInfo& i) { i.selftestSteps.emplace_back(step, fraction); });
        };
        SelfTestResult result;
        const std::int32_t code = s.Run([&](ScriptConnection& c) { result = c.SelfTest(files, told); });
        // A failure leaves passed unwritten, so the caller must look at the code first. A finding
        // is not a failure: it gives QV_OK with passed 0.
        if (code != QV_OK) return code;
        s.ChangeInfo([&](SourceInfo& i) {
            i.selftestResults = Utf8Lines(result.results);
            i.selftestReport = Utf8Lines(result.lines);
        });
        *passed = result.HasFinding() ? 0 : 1;
        return QV_OK;
    });
}

// Answers during a run too. The steps counted stay readable until the next self-test clears the
// list.
int32_t qv_selftest_step_count(qv_source* source, int32_t* count) {
    return WithSource(source, [&](Source& s) {
        if (!count) return NoPlaceFor(s, "the count");
        *count = static_cast<int32_t>(s.Info([](const SourceInfo& i) { return i.selftestSteps.size(); }));
        return QV_OK;
    });
}

int32_t qv_selftest_step(qv_source* source, int32_t index, char* text, int32_t size, double* fraction) {
    return WithSource(source, [&](Source& s) {
        if (!fraction) return NoPlaceFor(s, "the share done");
        // The step is copied out so that the info lock is free again before Fail, which takes the
        // same non-recursive mutex; calling it inside the lambda would deadlock.
        const auto step = s.Info([&](const SourceInfo& i) -> std::optional<std::pair<std::string, double>> {
            // Indexes start at 0: with three steps begun, 0 to 2 are answered and 3 fails.
            if (index < 0 || static_cast<std::size_t>(index) >= i.selftestSteps.size()) return std::nullopt;
            return i.selftestSteps[static_cast<std::size_t>(index)];
        });
        if (!step) return s.Fail(QV_ERROR_ARGUMENT, "The self-test has not begun step " + std::to_string(index));
        const std::int32_t code = GiveText(s, step->first, text, size);
        if (code == QV_OK) *fraction = step->second;
        return code;
    });
}

int32_t qv_selftest_results(qv_source* source, char* text, int32_t size) {
    return WithSource(source, [&](Source& s) {
        return GiveText(s, JoinLines(s.Info([](const SourceInfo& i) { return i.selftestResults; })), text, size);
    });
}

int32_t qv_selftest_report(qv_source* source, char* text, int32_t size) {
    return WithSource(source, [&](Source& s) {
        return GiveText(s, JoinLines(s.Info([](const SourceInfo& i) { return i.selftestReport; })), text, size);
    });
}

}  // extern "C"
