/*
 * Runs the plot window: two charts over one time range, fed either by the running session's data
 * or by data read from a record file, which the window then owns. The controls, the mouse and a
 * timer change a small state (follow_, viewFrom_, zoomedWidth_, paused_) and then call Redraw.
 * Redraw derives the range from that state through ShownRange, draws both charts and sets the
 * status text. The flag drawing_ tells axis changes made while drawing from the user's own.
 */
#include "PlotUnit.h"

#include "plot_canvas.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "shared_ui/guarded.h"
#include "recording/record_line.h"
#include "driver/uSLDriverUnit.h"
#include "plot/csv_export.h"
#include "platform/errors.h"
#include "platform/formatting.h"

namespace qv {

namespace {

// Where the open dialog starts: the folder this program records into.
std::string RecordFolder(const FileLocations& files) {
    return std::filesystem::path(files.recordFile).parent_path().string() + "/";
}

constexpr int kRedrawMs = 1000;
constexpr PlotMillis kMsPerMinute = 60 * 1000;
constexpr int kDefaultWidth = 900;
constexpr int kDefaultHeight = 640;

// The entry's place in kSpans is its index in SpanBox, so the two must keep the same order. "All"
// has to stay last, as the constructor for files selects the last entry.
struct SpanChoice {
    const char* text;
    PlotMillis ms;  // 0: everything
};
constexpr SpanChoice kSpans[] = {
    {"10 min", 10 * kMsPerMinute}, {"30 min", 30 * kMsPerMinute}, {"1 h", 60 * kMsPerMinute},
    {"6 h", 6 * 60 * kMsPerMinute}, {"24 h", 24 * 60 * kMsPerMinute}, {"All", 0},
};
// T_REAL: the thermistor that shows an SLD warming up and settling.
constexpr int kDefaultParameter = 1;

QString Q(const std::string& s) { return QString::fromStdString(s); }

QString ClockTime(PlotMillis wall) { return Q(FormatDateTimePattern("HH:mm:ss", MillisecondsToDateTime(wall))); }

// The sign is dropped, and the hours are neither padded nor limited to a day: 3725000 ms gives
// 1:02:05.
QString Duration(PlotMillis ms) {
    const long long s = std::llabs(ms) / 1000;
    return QStringLiteral("%1:%2:%3").arg(s / 3600).arg(s / 60 % 60, 2, 10, QChar('0')).arg(s % 60, 2, 10, QChar('0'));
}

// The values are placed by the monotonic clock and the time axis is labelled
// with the wall clock as it reads at the right edge: a step of the wall clock in
// view is told in words, so the labels before it are read right.
QString ClockStepText(const PlotTimeline& timeline, PlotMillis from, PlotMillis to) {
    const auto& steps = timeline.Steps();
    // Searched from the end, so of several steps in view the latest is told.
    const auto last = std::find_if(steps.rbegin(), steps.rend(), [&](const ClockStep& s) { return s.at >= from && s.at <= to; });
    if (last == steps.rend()) return QString();
    // wallAt is the clock after the step, so the reading before it is wallAt - byMs. With byMs at
    // -3600000 and wallAt at 11:00:00, the text says set back by 1:00:00 at 12:00:00 (to
    // 11:00:00).
    return QStringLiteral("The computer's clock was set %1 by %2 at %3 (to %4). The values stay in the order they "
                          "were read; the time axis reads the clock as it was set afterwards.")
        .arg(last->byMs < 0 ? QStringLiteral("back") : QStringLiteral("forward"), Duration(last->byMs),
             ClockTime(last->wallAt - last->byMs), ClockTime(last->wallAt));
}

// Returns the control with its own type, so that it can be created, named and stored in one
// expression.
template <typename T>
T* Named(T* control, const char* name) {
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The shortest time the mouse wheel zooms in to.
constexpr PlotMillis kNarrowestMs = 10 * 1000;
// How far from the mouse a point is still told, in pixels.
constexpr double kHoverReach = 24;

// A canvas for charts laid out by the plot window, with the mouse's zoom and
// drag on their time axes.
PlotCanvas* MakeCanvas(QWidget* parent) {
    auto* canvas = Named(new PlotCanvas(parent), "ChartsPanel");
    canvas->plotLayout()->clear();  // no default chart
    canvas->setAutoAddPlottableToLegend(false);
    // Dragging and zooming change the axis range inside the plot library; ConnectHandlers picks
    // that up from rangeChanged.
    canvas->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    return canvas;
}

}  // namespace

// The session data is only referred to, so it must outlive the window.
TPlotForm::TPlotForm(AppContext& context, const PlotData& session, QWidget* parent)
    : TPlotForm(context, &session, nullptr, parent) {}

TPlotForm::TPlotForm(AppContext& context, std::unique_ptr<PlotData> data, const QString& fileName,
                     const RecordFileSummary& summary, QWidget* parent)
    : TPlotForm(context, nullptr, std::move(data), parent) {
    setWindowTitle(QStringLiteral("Plot - %1").arg(QFileInfo(fileName).fileName()));
    // Filled before the span changes below, since that already redraws and shows this text.
    fileSummary_ = QStringLiteral("%1: %2 lines read").arg(fileName).arg(summary.linesRead);
    if (summary.linesSkipped > 0) fileSummary_ += QStringLiteral(", %1 not understood").arg(summary.linesSkipped);
    // The delegated constructor has connected the handlers, so this runs SpanBoxChange.
    SpanBox->setCurrentIndex(SpanBox->count() - 1);  // a file is seen whole first
    Redraw();
}

// Members are initialised in the order the class declares them, not in the order of this list.
// owned_ has to come before data_, which may refer into it, and edges_ before the two charts,
// because its initialiser also creates the ChartsPanel they draw on.
TPlotForm::TPlotForm(AppContext& context, const PlotData* session, std::unique_ptr<PlotData> owned, QWidget* parent)
    : QWidget(parent, Qt::Window),
      context_(context),
      owned_(std::move(owned)),
      data_(session ? *session : *owned_),
      edges_(new QCPMarginGroup(ChartsPanel = MakeCanvas(this))),
      powerChart_(*ChartsPanel, *edges_, context.locale),
      monitorChart_(*ChartsPanel, *edges_, context.locale) {
    if (!session && !owned_) throw std::invalid_argument("A plot needs data to show");
    // The order counts. Filling the combo boxes changes their index, and a handler connected by
    // then would redraw with controls that do not exist yet. ShowChosenParameter needs the filled
    // ParameterBox and the lines added to monitorChart_.
    CreateControls();
    ConnectHandlers();
    ShowChosenParameter();
}

// The timer is a child object, deleted by the base class after this class's own members are gone,
// so it is stopped while they still exist.
TPlotForm::~TPlotForm() { RedrawTimer->stop(); }

void TPlotForm::CreateControls() {
    setObjectName(QStringLiteral("PlotForm"));
    setWindowTitle(QStringLiteral("Plot"));
    // Closing a plot window, or leaving one open, does not decide whether the application quits.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(kDefaultWidth, kDefaultHeight);

    PauseButton = Named(new QPushButton(QStringLiteral("Pause"), this), "PauseButton");
    PauseButton->setCheckable(true);
    PauseButton->setToolTip(QStringLiteral("Hold the picture still; values are still collected"));
    SpanBox = Named(new QComboBox(this), "SpanBox");
    for (const SpanChoice& span : kSpans) SpanBox->addItem(QString::fromLatin1(span.text));
    SpanBox->setToolTip(QStringLiteral("Time shown"));
    ParameterBox = Named(new QComboBox(this), "ParameterBox");
    // The row number travels as the item's data, because the index in the box need not equal it;
    // ChosenRow reads it back.
    for (int row : kRecordedMonitorRows) ParameterBox->addItem(Q(MonitorRow(row).Name), row);
    ParameterBox->setCurrentIndex(kDefaultParameter);
    ParameterBox->setToolTip(QStringLiteral("The recorded value shown for each SLD"));
    OpenFileButton = Named(new QPushButton(QStringLiteral("Open record file..."), this), "OpenFileButton");
    ExportCsvButton = Named(new QPushButton(QStringLiteral("Export CSV..."), this), "ExportCsvButton");
    ExportCsvButton->setToolTip(QStringLiteral("The values shown, as a CSV file"));
    SavePngButton = Named(new QPushButton(QStringLiteral("Save PNG..."), this), "SavePngButton");
    SavePngButton->setToolTip(QStringLiteral("The picture, as a PNG file"));

    auto* controls = new QHBoxLayout();
    controls->addWidget(PauseButton);
    controls->addWidget(new QLabel(QStringLiteral("Show"), this));
    controls->addWidget(SpanBox);
    controls->addWidget(new QLabel(QStringLiteral("SLD value"), this));
    controls->addWidget(ParameterBox);
    controls->addStretch(1);
    controls->addWidget(OpenFileButton);
    controls->addWidget(ExportCsvButton);
    controls->addWidget(SavePngButton);

    powerChart_.SetTitle(QStringLiteral("Output power and temperature"));
    powerChart_.AddLine(kOutputPowerKey, QStringLiteral("Output power"), false);
    powerChart_.AddLine(kTemperatureKey, QStringLiteral("Temperature"), true);
    powerChart_.SetAxisTitles(QStringLiteral("mW"), QStringLiteral("C"));
    // Row 1 only fills the place: ShowChosenParameter gives the four lines their real keys. It
    // finds them by position, so SLD n must stay line n - 1.
    for (int n = 1; n <= 4; ++n) monitorChart_.AddLine(MonitorKey(n, 1), QStringLiteral("SLD %1").arg(n), false);


    TimeScrollBar = Named(new QScrollBar(Qt::Horizontal, this), "TimeScrollBar");
    TimeScrollBar->setToolTip(QStringLiteral("Back over the whole session; at the right end the plot follows the newest "
                                             "values. On the charts the mouse wheel zooms the time, dragging moves it "
                                             "and a double click returns to the span shown."));
    StatusLabel = Named(new QLabel(this), "StatusLabel");
    StatusLabel->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(ChartsPanel, 1);
    layout->addWidget(TimeScrollBar);
    layout->addWidget(StatusLabel);

    RedrawTimer = new QTimer(this);
    RedrawTimer->setObjectName(QStringLiteral("RedrawTimer"));
    RedrawTimer->setInterval(kRedrawMs);
    PauseButton->setVisible(Live());
}

void TPlotForm::ConnectHandlers() {
    Dialogs& dialogs = context_.dialogs;
    // Wraps a handler so that it runs inside Guarded with the application's dialogs; handlers such
    // as SavePngButtonClick may throw. The lambda takes no arguments, so whatever the signal
    // carries is dropped.
    auto on = [this, &dialogs](auto* sender, auto signal, void (TPlotForm::*handler)()) {
        connect(sender, signal, this, [this, &dialogs, handler] { Guarded(dialogs, [&] { (this->*handler)(); }); });
    };
    on(PauseButton, &QPushButton::clicked, &TPlotForm::PauseButtonClick);
    on(SpanBox, &QComboBox::currentIndexChanged, &TPlotForm::SpanBoxChange);
    on(ParameterBox, &QComboBox::currentIndexChanged, &TPlotForm::ParameterBoxChange);
    on(TimeScrollBar, &QScrollBar::valueChanged, &TPlotForm::TimeScrollBarChange);
    on(OpenFileButton, &QPushButton::clicked, &TPlotForm::OpenFileButtonClick);
    on(ExportCsvButton, &QPushButton::clicked, &TPlotForm::ExportCsvButtonClick);
    on(SavePngButton, &QPushButton::clicked, &TPlotForm::SavePngButtonClick);
    on(RedrawTimer, &QTimer::timeout, &TPlotForm::RedrawTimerTimer);
    on(ChartsPanel, &QCustomPlot::mouseDoubleClick, &TPlotForm::CanvasDoubleClick);
    // Both axes are watched, and Redraw gives both charts the same range, so a zoom on one moves
    // the other along.
    for (const TimeChart* chart : {&powerChart_, &monitorChart_})
        connect(chart->TimeAxis(), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this,
                [this, &dialogs](const QCPRange& range) {
                    // A change that comes while Redraw is drawing is not the user's. Taken for
                    // one, it would pause a live plot and call Redraw from within itself.
                    if (!drawing_) Guarded(dialogs, [&] { TimeAxisMovedByUser(range); });
                });
    // Connected apart from the others because the handler needs the event for the mouse position.
    connect(ChartsPanel, &QCustomPlot::mouseMove, this,
            [this, &dialogs](QMouseEvent* event) { Guarded(dialogs, [&] { CanvasMouseMove(event); }); });
}

void TPlotForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a live plot changes by itself, so the timer is not started for a file. The redraw below
    // shows the picture at once instead of after the first interval.
    if (Live()) RedrawTimer->start();
    Guarded(context_.dialogs, [this] { Redraw(); });
}

void TPlotForm::hideEvent(QHideEvent* event) {
    RedrawTimer->stop();
    QWidget::hideEvent(event);
}

// --- what is shown ---------------------------------------------------------

PlotMillis TPlotForm::SpanMs() const {
    // A combo box without a selection has index -1, which is read as the first span here.
    const int i = std::clamp(SpanBox->currentIndex(), 0, static_cast<int>(std::size(kSpans)) - 1);
    return kSpans[i].ms;
}

PlotMillis TPlotForm::End() const {
    const auto span = data_.Span();
    // Live, the time runs on even when no value comes (the instrument lost):
    // the gap shows.
    if (Live()) {
        // The later of the two is taken, so a value stamped after the clock reading is not cut
        // off.
        const PlotMillis now = data_.Timeline().PlotTimeOf(context_.clock.Read());
        return span ? std::max(now, span->last) : now;
    }
    return span ? span->last : 0;
}

// Two zeros with different meanings meet here: zoomedWidth_ 0 means no zoom, and SpanMs 0 means
// everything. A result of 0 therefore stands for the whole session.
PlotMillis TPlotForm::WidthMs() const { return zoomedWidth_ != 0 ? zoomedWidth_ : SpanMs(); }

// Three cases: everything, the newest part, or a fixed view from viewFrom_. Everything is made at
// least one second wide, so that no data or a single point still gives a usable axis. When
// following with an end of 1000000 and a width of 600000, the view starts at 400000, even if the
// first value is later.
TPlotForm::Shown TPlotForm::ShownRange() const {
    const auto span = data_.Span();
    const PlotMillis end = End();
    const PlotMillis first = span ? span->first : end;
    const PlotMillis width = WidthMs();
    if (width == 0) return {first, std::max(end, first + 1000)};
    if (follow_) return {end - width, end};
    return {viewFrom_, viewFrom_ + width};
}

int TPlotForm::ChosenRow() const {
    const int row = ParameterBox->currentData().toInt();
    // An entry without data converts to 0, which falls outside 1 to 8 and so gives the default
    // row.
    return row >= 1 && row <= 8 ? row : kRecordedMonitorRows[kDefaultParameter];
}

// The same keys the charts show, for the CSV export; a line added to a chart has to be added here
// too.
std::vector<SeriesKey> TPlotForm::ShownKeys() const {
    std::vector<SeriesKey> keys{kOutputPowerKey, kTemperatureKey};
    for (int n = 1; n <= 4; ++n) keys.push_back(MonitorKey(n, ChosenRow()));
    return keys;
}

// Only renames and rekeys the lines; the caller redraws afterwards.
void TPlotForm::ShowChosenParameter() {
    const TChannelParametr& row = MonitorRow(ChosenRow());
    for (int n = 1; n <= 4; ++n) monitorChart_.SetLineKey(static_cast<std::size_t>(n - 1), MonitorKey(n, ChosenRow()));
    monitorChart_.SetTitle(Live() ? QStringLiteral("%1 of each SLD, recorded while \"Write active parameter to file\" is ticked")
                                        .arg(Q(row.Name))
                                  : QStringLiteral("%1 of each SLD").arg(Q(row.Name)));
    monitorChart_.SetAxisTitles(Q(row.Units), QString());
}

// The scroll bar counts whole seconds from the oldest value; its page is the span
// shown. At its right end the view follows the newest values.
void TPlotForm::UpdateScrollBar() {
    const auto span = data_.Span();
    const PlotMillis width = WidthMs();
    const PlotMillis end = End();
    const PlotMillis first = span ? span->first : end;
    // An hour of values with a span of 10 minutes gives (3600000 - 600000) / 1000 + 1 = 3001
    // positions. The division cuts off part seconds, and the result is never negative.
    const auto seconds = static_cast<int>(std::max<PlotMillis>(0, (end - first - width) / 1000 + 1));
    // Without the blocker, setting range and value would raise valueChanged, and
    // TimeScrollBarChange would overwrite follow_ and viewFrom_ and call Redraw, which calls this
    // method again.
    const QSignalBlocker block(TimeScrollBar);
    TimeScrollBar->setEnabled(width != 0 && end - first > width);
    TimeScrollBar->setRange(0, width == 0 ? 0 : seconds);
    // A page is the span in seconds and a single step a tenth of it, both at least 1: for 10
    // minutes, 600 and 60.
    TimeScrollBar->setPageStep(static_cast<int>(std::max<PlotMillis>(1, width / 1000)));
    TimeScrollBar->setSingleStep(static_cast<int>(std::max<PlotMillis>(1, width / 10000)));
    // viewFrom_ may lie before the first value after a zoom or drag. Only the bar's position is
    // clamped for that; the view itself stays as it is.
    if (follow_)
        TimeScrollBar->setValue(TimeScrollBar->maximum());
    else
        TimeScrollBar->setValue(static_cast<int>(std::clamp<PlotMillis>((viewFrom_ - first) / 1000, 0, seconds)));
}

// Every change of the view ends here. The method reads the state and changes none of the settings
// of the view, so handlers set follow_, viewFrom_ and zoomedWidth_ first and call it last.
void TPlotForm::Redraw() {
    UpdateScrollBar();
    const Shown shown = ShownRange();
    drawing_ = true;
    // The guard clears drawing_ even when drawing throws; left set, it would make the window
    // ignore every later zoom and drag.
    const auto drawn = qScopeGuard([this] { drawing_ = false; });
    powerChart_.Draw(data_, shown.from, shown.to);
    monitorChart_.Draw(data_, shown.from, shown.to);
    ChartsPanel->replot();
    // Remembered so that the timer can tell whether the data has changed since this picture.
    drawnGeneration_ = data_.Generation();
    QString status;
    if (!Live())
        status = fileSummary_;
    else if (!data_.Span())
        status = QStringLiteral(
            "No values yet. The output power and temperature come with the routine queries under remote "
            "control; the SLDs' values with each line recorded to the file.");
    else if (paused_)
        status = QStringLiteral("Paused: values are still collected. \"Resume\" returns to the newest values.");
    // Looked up for the shown range only, so the note goes away when the step leaves the view. It
    // is added below any other status.
    const QString clockStep = ClockStepText(data_.Timeline(), shown.from, shown.to);
    if (!clockStep.isEmpty()) status = status.isEmpty() ? clockStep : status + QStringLiteral("\n") + clockStep;
    StatusLabel->setText(status);
}

// --- handlers ----------------------------------------------------------------

void TPlotForm::RedrawTimerTimer() {
    if (paused_ || !isVisible()) return;
    // A view that stays in place needs a redraw only for new data. A following one is redrawn
    // regardless, as its right edge moves with the clock even when no value comes.
    if (data_.Generation() == drawnGeneration_ && !follow_) return;
    Redraw();
}

// Sets the flag and the button's looks only; the view and the redraw are left to the caller.
void TPlotForm::SetPaused(bool paused) {
    paused_ = paused;
    {
        const QSignalBlocker quiet(PauseButton);
        PauseButton->setChecked(paused);
    }
    PauseButton->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
    PauseButton->setToolTip(paused ? QStringLiteral("Back to the newest values, at the span chosen")
                                   : QStringLiteral("Hold the picture still; values are still collected"));
}

void TPlotForm::PauseButtonClick() {
    // By the time clicked is raised the button has already switched, so its checked state is the
    // one wanted.
    SetPaused(PauseButton->isChecked());
    if (!paused_) {
        follow_ = true;
        zoomedWidth_ = 0;
    }
    Redraw();
}

void TPlotForm::SpanBoxChange() {
    // A zoomed width takes precedence in WidthMs, so the chosen span would have no effect while
    // one is set.
    zoomedWidth_ = 0;
    Redraw();
}

void TPlotForm::ParameterBoxChange() {
    ShowChosenParameter();
    Redraw();
}

void TPlotForm::TimeScrollBarChange() {
    // UpdateScrollBar puts the bar at its maximum when following, and this is the reverse: the
    // right end turns following on, any other position turns it off.
    follow_ = TimeScrollBar->value() >= TimeScrollBar->maximum();
    const auto span = data_.Span();
    // The bar counts seconds from the oldest value, so position 120 starts the view 120000 ms
    // after it.
    viewFrom_ = (span ? span->first : End()) + static_cast<PlotMillis>(TimeScrollBar->value()) * 1000;
    Redraw();
}

// The user looks at another time: the view stays there (a live plot pauses, so
// that new values do not move it away) until "Resume", the scroll bar's right
// end or a double click.
void TPlotForm::TimeAxisMovedByUser(const QCPRange& range) {
    const auto span = data_.Span();
    const PlotMillis end = End();
    const PlotMillis first = span ? span->first : end;
    // The widest view is the session, or 10 seconds if that is longer, plus one minute.
    const PlotMillis widest = std::max<PlotMillis>(end - first, kNarrowestMs) + 60 * 1000;
    const auto asked = static_cast<PlotMillis>(std::llround(range.size()));
    const PlotMillis width = std::clamp(asked, kNarrowestMs, widest);
    // The final clamp needs its lower bound not above its upper one. The upper bound is at least
    // first and the lower is first - width / 2, so this holds for a session shorter than the view
    // too.
    PlotMillis from = static_cast<PlotMillis>(std::llround(range.lower));
    // For a session from 0 to 600000 and a wish for 900000, the width becomes 660000 and the view
    // starts at 300000 - 330000 = -30000, with 30 seconds to spare on each side. When too little
    // is asked for, the centre of the user's range is kept instead.
    if (asked > widest)
        from = first + (end - first) / 2 - width / 2;  // the whole session, in the middle
    else if (asked < kNarrowestMs)
        from = static_cast<PlotMillis>(std::llround(range.center())) - width / 2;
    // At least half the view shows the session.
    viewFrom_ = std::clamp(from, first - width / 2, std::max(first, end - width / 2));
    zoomedWidth_ = width;
    follow_ = false;
    // SetPaused does not touch follow_ or the zoom, so the view set above stays. The redraw then
    // draws both charts with the limited range.
    if (Live() && !paused_) SetPaused(true);
    Redraw();
}

// Undoes a zoom, a drag and a pause together, going back to the span chosen in SpanBox at the
// newest values.
void TPlotForm::CanvasDoubleClick() {
    zoomedWidth_ = 0;
    follow_ = true;
    if (paused_) SetPaused(false);
    Redraw();
}

QString TPlotForm::HoverText(const TimeChart& chart, const TimeChart::Nearest& point) const {
    // The point's plot time is turned into the wall clock of that moment, so a value read before a
    // clock step is told with the time the clock showed then.
    const QString time = Q(FormatDateTimePattern(context_.locale.longTimeFormat,
                                                 MillisecondsToDateTime(data_.Timeline().WallAt(point.t))));
    // Seven significant digits, so 12.345678901 becomes 12.34568. QString::number writes a point
    // whatever the locale, hence the replacement after it.
    QString value = QString::number(point.value, 'g', 7);
    value.replace(QLatin1Char('.'), QLatin1Char(context_.locale.decimalSeparator));
    const QString unit = chart.LineUnit(point.line);
    return QStringLiteral("%1\n%2: %3%4").arg(time, chart.LineName(point.line), value,
                                             unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
}

void TPlotForm::CanvasMouseMove(QMouseEvent* event) {
    const QPointF at = event->position();
    bool changed = false;
    // Both charts are asked on every move, so the one the mouse has left finds no point near, gets
    // an empty text and drops its mark.
    for (TimeChart* chart : {&powerChart_, &monitorChart_}) {
        const auto nearest = chart->NearestPoint(at, kHoverReach);
        const QString text = nearest ? HoverText(*chart, *nearest) : QString();
        // Most mouse moves stay near the same point; comparing the texts spares a replot for them.
        if (text == chart->MarkText()) continue;
        chart->ShowMark(nearest, text);
        changed = true;
    }
    // A queued replot waits for the event loop, so a quick run of mouse moves does not draw the
    // charts once for each.
    if (changed) ChartsPanel->replot(QCustomPlot::rpQueuedReplot);
}

QString TPlotForm::MarkText() const {
    const QString power = powerChart_.MarkText();
    return power.isEmpty() ? monitorChart_.MarkText() : power;
}

std::string TPlotForm::SavePath(const char* filter, const char* extension) {
    std::string path = context_.dialogs.SaveFileName(filter, extension);
    // The extension is added only when the name has none: "run" becomes "run.csv", while "run.txt"
    // is kept. An empty path means no file was chosen and is passed on for the callers to test.
    if (!path.empty() && !std::filesystem::path(path).has_extension()) path += std::string(".") + extension;
    return path;
}

void TPlotForm::ExportCsvButtonClick() {
    const std::string path = SavePath(kCsvFilter, "csv");
    if (path.empty()) return;
    const Shown shown = ShownRange();
    // Writes the same series and time range as the charts, taken from the data and not from the
    // drawn lines.
    SaveCsvFile(path, data_, ShownKeys(), shown.from, shown.to);
}

void TPlotForm::SavePngButtonClick() {
    const std::string path = SavePath(kPngFilter, "png");
    if (path.empty()) return;
    // The charts are saved as they stand on the screen, at their current size. QPixmap::save tells
    // a failure only by its result, so it is turned into an exception here.
    if (!ChartsPanel->grab().save(Q(path), "PNG")) throw EInOutError("I/O error: cannot write " + path);
}

void TPlotForm::OpenFileButtonClick() {
    const std::string path = context_.dialogs.OpenFileName(kRecordFilter, RecordFolder(context_.files));
    if (path.empty()) return;
    // Held by a unique_ptr, so the data is freed if reading throws or no line is found; otherwise
    // it moves into the new window.
    auto data = std::make_unique<PlotData>(RecordFileLimits());
    const RecordFileSummary summary = ReadRecordFile(path, context_.locale, *data);
    if (summary.linesRead == 0) {
        context_.dialogs.ShowMessage(path + " holds no record lines.");
        return;
    }
    // The new window is a child of this one but stands on its own on the screen. It is deleted
    // when closed, or at the latest together with this window, and its data goes with it.
    auto* window = new TPlotForm(context_, std::move(data), Q(path), summary, this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

}  // namespace qv
