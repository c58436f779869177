// The plot of the session: fed by the poll cycle and the recording steps without
// a command of its own, opened from the main window, paused, scrolled back,
// exported, and a record file read back; and the recording interval achieved.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "recording/record_line.h"
#include "driver/commands.h"
#include "plot/ui/PlotUnit.h"
#include "plot/ui/plot_canvas.h"
#include "support/main_form_fixture.h"
#include "support/pump_until.h"

namespace qv::test {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

constexpr PlotMillis kMinute = 60 * 1000;

class PlotWindowTest : public MainFormFixture {
protected:
    void SetUp() override { CreateForm(); }

    // A two-SLD instrument under remote control on the fake port that answers
    // every command as a real one would, each after 20 ms.
    void Identify() {
        port.Arrive("I:QVM-D:12:123456\r\n");
        form->Driver->Open("ttyUSB0");
        ASSERT_TRUE(form->Driver->DeviceValid);
        form->Driver->RemoteMode = true;
        port.SetResponder([](const std::string& line) -> FakeSerialPort::Reply {
            if (line == "UC?") return {"UC12525\r\n", 20};
            if (line == "UT") return {"UT1977\r\n", 20};  // 25 C, 11.9 mW (two digits under firmware 1.2)
            if (line.compare(0, 2, "UM") == 0) return {line + "2EE0\r\n", 20};  // 12000
            if (line.compare(0, 2, "UA") == 0) return {"UA0\r\n", 20};
            if (line == "I") return {"I:QVM-D:12:123456\r\n", 20};  // back after a loss
            if (line == "MU") return {"MU\r\n", 20};                 // and taken back into remote control
            return {"?" + line + "\r\n", 20};
        });
        port.ClearWritten();
    }

    TPlotForm& OpenPlot() {
        form->PlotButton->click();
        EXPECT_NE(form->PlotForm, nullptr);
        return *form->PlotForm;
    }

    // Values of the session: output power every 30 s over the given minutes.
    void FeedPower(int minutes) {
        for (int s = 0; s < minutes * 60; s += 30) {
            form->Plot.AddOutputPowerAndTemperature(clock.Read(), s / 60.0, 25);
            clock.Advance(30 * 1000);
        }
    }

    std::string FileText(const std::filesystem::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

// --- the way in ---------------------------------------------------------------

TEST_F(PlotWindowTest, ButtonAndShortcutOpenOneWindowThatStaysOutOfTheDesignedControls) {
    EXPECT_EQ(form->findChild<QShortcut*>("PlotShortcut")->key(), QKeySequence(QStringLiteral("Ctrl+P")));
    // The button lies in the strip below the buttons, inside the user view's
    // 225-pixel client height, clear of every designed panel.
    const QRect button = form->PlotButton->geometry();
    EXPECT_LE(button.bottom(), 235 - TMainForm::FrameExtent - 1);
    for (QWidget* panel : {form->Panel1, form->Panel4, form->Panel6, form->Panel7, form->RemotePanel,
                           form->SwitchesPanel, form->AttenuationPanel})
        EXPECT_FALSE(button.intersects(panel->geometry())) << panel->objectName().toStdString();

    TPlotForm& plot = OpenPlot();
    EXPECT_TRUE(plot.isVisible());
    EXPECT_TRUE(plot.Live());
    EXPECT_EQ(plot.parentWidget(), form.get()) << "owned by the main window";
    EXPECT_TRUE(plot.isWindow()) << "yet a window of its own";
    plot.close();
    form->findChild<QShortcut*>("PlotShortcut")->activated();
    EXPECT_EQ(form->PlotForm.get(), &plot) << "the one window, shown again";
    EXPECT_TRUE(plot.isVisible());
}

// --- the feed -----------------------------------------------------------------

TEST_F(PlotWindowTest, TemperatureRepliesOfThePollCycleArePlottedWithoutACommandOfTheirOwn) {
    Identify();
    TPlotForm& plot = OpenPlot();
    Ticks(200);  // four seconds of routine queries
    for (int i = 0; i < 150 && form->AwaitingReply; ++i) Ticks(1);

    const auto written = port.WrittenLines();
    ASSERT_THAT(written, Contains("UT"));
    const auto temperatureQueries = static_cast<std::size_t>(std::count(written.begin(), written.end(), "UT"));
    const TimeSeries* series = form->Plot.Series(kOutputPowerKey);
    ASSERT_NE(series, nullptr);
    const auto points = series->Points(series->FirstTime(), series->LastTime());
    EXPECT_EQ(points.size(), temperatureQueries) << "one point per temperature reply";
    EXPECT_THAT(points, Each(::testing::Field(&PlotPoint::value, ::testing::DoubleNear(11.9, 1e-5))));
    EXPECT_LE(series->LastTime(), ToPlotMillis(clock.Now()));

    // Drawing asks the instrument nothing.
    port.ClearWritten();
    plot.Redraw();
    plot.RedrawTimerTimer();
    EXPECT_THAT(port.WrittenLines(), IsEmpty());
    EXPECT_GT(plot.PowerChart().PointCount(0), 0);
    EXPECT_GT(plot.PowerChart().PointCount(1), 0) << "the temperature";
}

TEST_F(PlotWindowTest, RecordingStepsArePlottedAtTheirRealTimesAndTheAchievedIntervalIsShown) {
    Identify();
    form->Edit1->setText("1");
    form->CheckBox1->setChecked(true);
    EXPECT_FALSE(form->AchievedIntervalLabel->isVisibleTo(form->Panel3));

    // Each step lasts longer than the interval: they start 3.4 s apart.
    std::vector<PlotMillis> starts;
    for (int step = 0; step < 4; ++step) {
        starts.push_back(ToPlotMillis(clock.Now()));
        form->Timer3Timer();
        ASSERT_LT(ToPlotMillis(clock.Now()), starts.back() + 3400);
        clock.Advance(starts.back() + 3400 - ToPlotMillis(clock.Now()));
    }

    EXPECT_TRUE(form->AchievedIntervalLabel->isVisibleTo(form->Panel3));
    EXPECT_EQ(form->AchievedIntervalLabel->text(), "every 3.4 s");
    const QRect label = form->AchievedIntervalLabel->geometry();
    const QRect edit = form->Edit1->geometry();
    EXPECT_GT(label.left(), edit.right()) << "beside the edit";
    EXPECT_TRUE(label.top() < edit.bottom() && label.bottom() > edit.top()) << "on its row";
    const TimeSeries* sld2 = form->Plot.Series(MonitorKey(2, 5));
    ASSERT_NE(sld2, nullptr);
    std::vector<PlotMillis> times;
    for (const PlotPoint& p : sld2->Points(sld2->FirstTime(), sld2->LastTime())) times.push_back(p.t);
    EXPECT_EQ(times, starts);
    EXPECT_EQ(sld2->Points(starts[0], starts[0]).front().value, 12000);

    form->CheckBox1->setChecked(false);
    EXPECT_FALSE(form->AchievedIntervalLabel->isVisibleTo(form->Panel3));

    // Steps that keep up with a longer interval say nothing, and what came
    // before the box was ticked again does not count.
    form->Edit1->setText("5");
    form->CheckBox1->setChecked(true);
    for (int step = 0; step < 3; ++step) {
        const PlotMillis start = ToPlotMillis(clock.Now());
        form->Timer3Timer();
        ASSERT_LT(ToPlotMillis(clock.Now()), start + 5000);
        clock.Advance(start + 5000 - ToPlotMillis(clock.Now()));
    }
    EXPECT_FALSE(form->AchievedIntervalLabel->isVisibleTo(form->Panel3));
}

// The interval achieved is measured on the monotonic clock: the computer's clock
// set back or forward between two steps changes nothing.
TEST_F(PlotWindowTest, AchievedIntervalIsTheSameWhenTheClockIsSetBetweenSteps) {
    Identify();
    form->Edit1->setText("1");
    form->CheckBox1->setChecked(true);
    for (const std::int64_t clockStep : {std::int64_t{-3600 * 1000}, std::int64_t{3600 * 1000}}) {
        for (int step = 0; step < 4; ++step) {
            if (step == 2) clock.StepWallClock(clockStep);
            const std::int64_t start = clock.MonotonicMs();
            form->Timer3Timer();
            clock.Advance(start + 3400 - clock.MonotonicMs());
        }
        EXPECT_TRUE(form->AchievedIntervalLabel->isVisibleTo(form->Panel3)) << clockStep;
        EXPECT_EQ(form->AchievedIntervalLabel->text(), "every 3.4 s") << clockStep;
    }
}

TEST_F(PlotWindowTest, AchievedIntervalUsesTheLocalesDecimalSeparator) {
    context.locale.decimalSeparator = ',';
    CreateForm();
    Identify();
    form->Edit1->setText("2");
    form->CheckBox1->setChecked(true);
    for (int step = 0; step < 3; ++step) {
        const PlotMillis start = ToPlotMillis(clock.Now());
        form->Timer3Timer();
        ASSERT_LT(ToPlotMillis(clock.Now()), start + 2500);
        clock.Advance(start + 2500 - ToPlotMillis(clock.Now()));
    }
    EXPECT_EQ(form->AchievedIntervalLabel->text(), "every 2,5 s");
}

// After the instrument was away for a minute the lines break there: no straight
// line from the last value before to the first after.
TEST_F(PlotWindowTest, TheLinesBreakWhereTheInstrumentWasAway) {
    Identify();
    TPlotForm& plot = OpenPlot();
    Ticks(200);
    const TimeSeries* power = form->Plot.Series(kOutputPowerKey);
    ASSERT_NE(power, nullptr);
    const PlotMillis lastBefore = power->LastTime();

    port.HangUp();
    port.absentDevices = {DevicePathForPortName("ttyUSB0")};
    Ticks(200);
    ASSERT_TRUE(form->Driver->LinkLost);
    clock.Advance(61 * 1000);
    Ticks(5);
    port.absentDevices.clear();
    Ticks(50);
    ASSERT_FALSE(form->Driver->LinkLost);
    Ticks(300);
    ASSERT_TRUE(form->Driver->RemoteMode) << "taken back into remote control";
    ASSERT_GT(power->LastTime(), lastBefore + 61 * 1000);

    const auto points = power->Points(power->FirstTime(), power->LastTime());
    const auto gap = std::find_if(points.begin(), points.end(), IsGap);
    ASSERT_NE(gap, points.end());
    EXPECT_EQ(std::count_if(points.begin(), points.end(), IsGap), 1);
    EXPECT_EQ((gap - 1)->t, lastBefore);
    EXPECT_GT((gap + 1)->t, lastBefore + 61 * 1000);

    plot.Redraw();
    EXPECT_EQ(plot.PowerChart().PieceCount(0), 2) << "the output power in two pieces";
    EXPECT_EQ(plot.PowerChart().PieceCount(1), 2) << "and the temperature";
    EXPECT_EQ(plot.PowerChart().PointCount(0), static_cast<int>(points.size()) - 1) << "every value, no gap point";
}

// The computer's clock set back an hour (the end of daylight-saving time): the
// values stay in the order they were read, the axis ends at the clock's time, and
// the window says what happened.
TEST_F(PlotWindowTest, AClockSetBackKeepsThePlotInOrderAndSaysSo) {
    FeedPower(5);
    clock.StepWallClock(-3600 * 1000);
    FeedPower(5);
    TPlotForm& plot = OpenPlot();

    std::vector<double> values;
    std::vector<double> keys;
    for (const QCPGraphData& p : *plot.PowerChart().Graph(0).data()) {
        keys.push_back(p.key);
        values.push_back(p.value);
    }
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    std::vector<double> fed;
    for (int batch = 0; batch < 2; ++batch)
        for (int s = 0; s < 5 * 60; s += 30) fed.push_back(s / 60.0);
    EXPECT_EQ(values, fed) << "no zig-zag through the repeated hour";

    // The right edge is now, and its tick reads the clock as it was set.
    EXPECT_EQ(plot.PowerChart().TimeAxis()->range().upper, static_cast<double>(plot.ShownRange().to));
    EXPECT_EQ(plot.PowerChart().TimeAxis()->tickVectorLabels().back(), "09:10") << "labelled with the clock's time";
    EXPECT_THAT(plot.StatusLabel->text().toStdString(),
                HasSubstr("The computer's clock was set back by 1:00:00 at 10:05:00 (to 09:05:00)."));
}

// --- the window -----------------------------------------------------------------

TEST_F(PlotWindowTest, ShowsTheLastTenMinutesFollowsNewValuesAndScrollsBackOverTheSession) {
    FeedPower(120);
    TPlotForm& plot = OpenPlot();

    EXPECT_EQ(plot.SpanBox->currentText(), "10 min");
    EXPECT_TRUE(plot.Following());
    auto shown = plot.ShownRange();
    EXPECT_EQ(shown.to - shown.from, 10 * kMinute);
    EXPECT_EQ(shown.to, ToPlotMillis(clock.Now()));
    EXPECT_GT(plot.PowerChart().PointCount(0), 10 * 2);
    EXPECT_LT(plot.PowerChart().PointCount(0), 10 * 2 + 4);

    // Back to the start of the session.
    plot.TimeScrollBar->setValue(0);
    EXPECT_FALSE(plot.Following());
    shown = plot.ShownRange();
    EXPECT_EQ(shown.from, form->Plot.Span()->first);
    FeedPower(5);
    plot.RedrawTimerTimer();
    EXPECT_EQ(plot.ShownRange().from, shown.from) << "new values do not move a view scrolled back";

    // The right end follows again.
    plot.TimeScrollBar->setValue(plot.TimeScrollBar->maximum());
    EXPECT_TRUE(plot.Following());
    EXPECT_EQ(plot.ShownRange().to, ToPlotMillis(clock.Now()));

    plot.SpanBox->setCurrentIndex(plot.SpanBox->findText("All"));
    EXPECT_EQ(plot.ShownRange().from, form->Plot.Span()->first);
    EXPECT_FALSE(plot.TimeScrollBar->isEnabled());
}

// The power chart has a right axis and narrow labels, the monitor chart neither:
// their plot areas still share both edges, so one moment lies at one x.
TEST_F(PlotWindowTest, BothChartsPutTheirPlotAreasBetweenTheSameEdges) {
    for (int s = 0; s < 120; s += 30) {
        form->Plot.AddOutputPowerAndTemperature(clock.Read(), 1.5, 25);
        form->Plot.AddMonitorValue(clock.Read(), 1, 1, 12000.5);
        clock.Advance(30 * 1000);
    }
    TPlotForm& plot = OpenPlot();
    const QCPAxisRect& power = *plot.PowerChart().Rect();
    const QCPAxisRect& monitor = *plot.MonitorChart().Rect();
    const auto aligned = [&] {
        plot.ChartsPanel->replot();
        return power.left() == monitor.left() && power.right() == monitor.right();
    };

    EXPECT_TRUE(aligned()) << power.left() << ".." << power.right() << " against " << monitor.left() << ".."
                           << monitor.right();
    EXPECT_GT(monitor.width(), 100);

    // Labels of another width, and another window width.
    form->Plot.AddMonitorValue(clock.Read(), 1, 1, 1234567.5);
    plot.RedrawTimerTimer();
    plot.resize(plot.width() + 137, plot.height());
    EXPECT_TRUE(PumpUntil(aligned, std::chrono::seconds(5)));
}

TEST_F(PlotWindowTest, PauseHoldsThePictureWhileValuesAreStillCollected) {
    FeedPower(5);
    TPlotForm& plot = OpenPlot();
    const int before = plot.PowerChart().PointCount(0);

    plot.PauseButton->click();
    EXPECT_TRUE(plot.Paused());
    EXPECT_EQ(plot.PauseButton->text(), "Resume");
    FeedPower(2);
    plot.RedrawTimerTimer();
    EXPECT_EQ(plot.PowerChart().PointCount(0), before);
    EXPECT_THAT(plot.StatusLabel->text().toStdString(), HasSubstr("Paused"));

    plot.PauseButton->click();
    EXPECT_FALSE(plot.Paused());
    EXPECT_EQ(plot.PowerChart().PointCount(0), before + 4) << "the values of the pause";
}

TEST_F(PlotWindowTest, ExportWritesTheShownValuesAsCsvAndThePictureAsPng) {
    FeedPower(20);
    form->Plot.AddMonitorValue(clock.Read(), 1, 5, 11000);
    TPlotForm& plot = OpenPlot();
    plot.ParameterBox->setCurrentIndex(plot.ParameterBox->findText("T_REAL"));

    dialogs.saveAnswer = (dir.path / "shown").string();  // the extension is added
    plot.ExportCsvButton->click();
    const std::string csv = FileText(dir.path / "shown.csv");
    EXPECT_THAT(csv, StartsWith("time,Output power [mW],Temperature [C],SLD 1 T_REAL [Ohm]\r\n"));
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1 + 20 + 1) << "the header, ten minutes at 30 s, the step";
    EXPECT_THAT(csv, HasSubstr(",,11000\r\n"));

    dialogs.saveAnswer = (dir.path / "picture.png").string();
    plot.SavePngButton->click();
    const QImage picture(QString::fromStdString(dialogs.saveAnswer));
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), plot.ChartsPanel->size() * plot.ChartsPanel->devicePixelRatioF());
    EXPECT_THAT(dialogs.saveDialogs, ElementsAre("CSV|*.csv|All files|* / csv", "PNG|*.png|All files|* / png"));
    EXPECT_THAT(dialogs.errors, IsEmpty());

    // A place that cannot be written is reported, not passed over.
    dialogs.saveAnswer = (dir.path / "missing" / "picture.png").string();
    plot.SavePngButton->click();
    EXPECT_THAT(dialogs.errors, ElementsAre(HasSubstr("cannot write")));
}

TEST_F(PlotWindowTest, RecordFileOpensInAWindowOfItsOwn) {
    const std::string path = (dir.path / kRecordFileName).string();
    std::ofstream(path, std::ios::binary) << "15.12.2026 10:00:00;0,53;11000;150,01;001,5;11,9;25;\r\n"
                                             "15.12.2026 10:00:04;0,53;11500;150,01;001,5;12,0;25;\r\n"
                                             "garbage\r\n";
    TPlotForm& plot = OpenPlot();
    dialogs.openAnswer = path;

    plot.OpenFileButton->click();

    EXPECT_THAT(dialogs.openDialogs, ElementsAre("Record files|*.dat|All files|* / " + std::filesystem::path(context.files.recordFile).parent_path().string() + "/"));
    const auto files = plot.findChildren<TPlotForm*>();
    ASSERT_EQ(files.size(), 1u);
    TPlotForm& file = *files.front();
    EXPECT_FALSE(file.Live());
    EXPECT_TRUE(file.isVisible());
    EXPECT_EQ(file.windowTitle(), "Plot - Quorvantidel.dat");
    EXPECT_THAT(file.StatusLabel->text().toStdString(), HasSubstr("Quorvantidel.dat: 2 lines read, 1 not understood"));
    EXPECT_EQ(file.ShownRange().from, ToPlotMillis(EncodeDateTime(2026, 12, 15, 10, 0, 0, 0)));
    EXPECT_EQ(file.MonitorChart().PointCount(0), 2) << "T_REAL of SLD 1";
    EXPECT_EQ(file.PowerChart().PointCount(0), 2);
    file.close();

    // A file without record lines opens no window.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "not a record\r\n";
    plot.OpenFileButton->click();
    EXPECT_THAT(dialogs.messages, ElementsAre(path + " holds no record lines."));
}

// --- the mouse and the time axis ----------------------------------------------

class PlotMouseTest : public PlotWindowTest {
protected:
    // A point inside a chart's plot area: x the fraction of its width.
    static QPointF Inside(const TimeChart& chart, double x) {
        const QRect r = chart.Rect()->rect();
        return QPointF(r.left() + x * r.width(), r.center().y());
    }

    static void Wheel(TPlotForm& plot, QPointF at, int steps) {
        QWheelEvent wheel(at, plot.ChartsPanel->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(plot.ChartsPanel, &wheel);
    }

    static void Mouse(TPlotForm& plot, QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, at, plot.ChartsPanel->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(plot.ChartsPanel, &event);
    }

    static PlotMillis Width(const TPlotForm& plot) { return plot.ShownRange().to - plot.ShownRange().from; }
};

TEST_F(PlotMouseTest, TheTimeAxisIsTickedOnRoundTimesInTheSystemsFormat) {
    context.locale.longTimeFormat = "h:mm:ss AP";
    CreateForm();
    clock.Advance(37 * 1000 + 250);  // the span's ends on odd seconds
    FeedPower(120);
    TPlotForm& plot = OpenPlot();
    const QCPAxis& axis = *plot.PowerChart().TimeAxis();
    // Laid out for the window's width: a tick every two minutes.
    ASSERT_TRUE(PumpUntil([&] { return axis.tickVector().size() == 5; }, std::chrono::seconds(5)))
        << axis.tickVector().size() << " ticks";
    const PlotMillis offset = form->Plot.Timeline().WallAt(plot.ShownRange().to) - plot.ShownRange().to;
    const PlotMillis step = static_cast<PlotMillis>(axis.tickVector()[1] - axis.tickVector()[0]);
    EXPECT_EQ(step % (60 * 1000), 0) << "whole minutes over ten minutes";
    for (int i = 0; i < axis.tickVector().size(); ++i) {
        EXPECT_EQ((static_cast<PlotMillis>(axis.tickVector()[i]) + offset) % step, 0) << i;
        const std::string label = axis.tickVectorLabels()[i].toStdString();
        EXPECT_TRUE(std::regex_match(label, std::regex("1?[0-9]:[0-5][0-9] [AP]M"))) << label;
    }
    EXPECT_EQ(plot.MonitorChart().TimeAxis()->tickVector(), axis.tickVector()) << "both charts alike";
}

TEST_F(PlotMouseTest, TheWheelZoomsTheTimePausesTheLivePlotAndResumeReturnsToTheNewestValues) {
    FeedPower(60);
    TPlotForm& plot = OpenPlot();
    ASSERT_EQ(Width(plot), 10 * kMinute);

    Wheel(plot, Inside(plot.PowerChart(), 0.5), 2);
    const auto zoomed = plot.ShownRange();
    EXPECT_LT(Width(plot), 10 * kMinute * 9 / 10);
    EXPECT_GT(Width(plot), 0);
    EXPECT_TRUE(plot.Paused());
    EXPECT_FALSE(plot.Following());
    EXPECT_EQ(plot.PauseButton->text(), "Resume");
    EXPECT_THAT(plot.StatusLabel->text().toStdString(), HasSubstr("\"Resume\" returns to the newest values"));
    EXPECT_EQ(plot.MonitorChart().TimeAxis()->range(), plot.PowerChart().TimeAxis()->range()) << "both charts";

    FeedPower(2);
    plot.RedrawTimerTimer();
    EXPECT_EQ(plot.ShownRange().from, zoomed.from) << "new values do not move a view looked back at";

    Wheel(plot, Inside(plot.PowerChart(), 0.5), -40);  // far out: the whole session and a minute, no more
    EXPECT_LE(Width(plot), ToPlotMillis(clock.Now()) - form->Plot.Span()->first + kMinute);
    EXPECT_LE(plot.ShownRange().from, form->Plot.Span()->first);
    EXPECT_GE(plot.ShownRange().to, ToPlotMillis(clock.Now()));

    plot.PauseButton->click();
    EXPECT_FALSE(plot.Paused());
    EXPECT_TRUE(plot.Following());
    EXPECT_EQ(Width(plot), 10 * kMinute) << "the span chosen again";
    EXPECT_EQ(plot.ShownRange().to, ToPlotMillis(clock.Now()));
}

// A session shorter than the span shown: the first turn of the wheel at the
// newest values narrows the view to the session, and the values stay in it.
TEST_F(PlotMouseTest, ZoomingIntoAShortSessionKeepsItsValuesInView) {
    FeedPower(2);
    TPlotForm& plot = OpenPlot();
    Wheel(plot, Inside(plot.PowerChart(), 0.98), 1);
    const auto shown = plot.ShownRange();
    EXPECT_LE(shown.from, form->Plot.Span()->first);
    EXPECT_GE(shown.to, form->Plot.Span()->last);
    EXPECT_EQ(plot.PowerChart().PointCount(0), 4);

    Wheel(plot, Inside(plot.PowerChart(), 0.98), 4);  // further in, at the right end
    EXPECT_LT(Width(plot), shown.to - shown.from);
    EXPECT_GE(plot.ShownRange().to, form->Plot.Span()->last - 30 * 1000) << "the newest values stay near";
    EXPECT_GT(plot.PowerChart().PointCount(0), 0);
}

TEST_F(PlotMouseTest, DraggingMovesTheTimeBackAndADoubleClickReturns) {
    FeedPower(60);
    TPlotForm& plot = OpenPlot();
    const auto live = plot.ShownRange();
    const QPointF start = Inside(plot.MonitorChart(), 0.25);
    const QPointF end = Inside(plot.MonitorChart(), 0.75);

    Mouse(plot, QEvent::MouseButtonPress, start, Qt::LeftButton);
    Mouse(plot, QEvent::MouseMove, end, Qt::LeftButton);
    Mouse(plot, QEvent::MouseButtonRelease, end, Qt::NoButton);

    // Half the width dragged to the right shows five minutes earlier.
    EXPECT_NEAR(static_cast<double>(plot.ShownRange().from), static_cast<double>(live.from - 5 * kMinute), 2000);
    EXPECT_EQ(Width(plot), 10 * kMinute);
    EXPECT_TRUE(plot.Paused());
    EXPECT_LT(plot.TimeScrollBar->value(), plot.TimeScrollBar->maximum()) << "the scroll bar goes along";

    QMouseEvent twice(QEvent::MouseButtonDblClick, end, plot.ChartsPanel->mapToGlobal(end), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(plot.ChartsPanel, &twice);
    EXPECT_TRUE(plot.Following());
    EXPECT_FALSE(plot.Paused());
    EXPECT_EQ(plot.ShownRange().to, ToPlotMillis(clock.Now()));
}

TEST_F(PlotMouseTest, ThePointNearestTheMouseIsToldWithItsTimeSeriesAndValue) {
    context.locale.decimalSeparator = ',';
    CreateForm();
    for (int s = 0; s < 600; s += 30) {
        form->Plot.AddOutputPowerAndTemperature(clock.Read(), 1.5 + s / 600.0, 30 - s / 60.0);
        clock.Advance(30 * 1000);
    }
    TPlotForm& plot = OpenPlot();
    const TimeChart& chart = plot.PowerChart();
    // The output power read at 10:05:00 (1.5 + 0.5), where the chart draws it.
    const double key = static_cast<double>(ToPlotMillis(EncodeDateTime(2026, 12, 15, 10, 5, 0, 0)));
    const auto power = chart.Graph(0).data()->findBegin(key, false);
    ASSERT_EQ(power->key, key);
    const QPointF on(chart.TimeAxis()->coordToPixel(key) + 3, chart.Graph(0).valueAxis()->coordToPixel(power->value) - 2);

    Mouse(plot, QEvent::MouseMove, on, Qt::NoButton);
    EXPECT_EQ(plot.MarkText(), "10:05:00\nOutput power: 2 mW");

    // Away from every line, and outside the charts, nothing is told.
    Mouse(plot, QEvent::MouseMove, QPointF(on.x(), chart.Rect()->bottom() - 1), Qt::NoButton);
    EXPECT_EQ(plot.MarkText(), "") << "both lines are far above";
    Mouse(plot, QEvent::MouseMove, QPointF(1, 1), Qt::NoButton);
    EXPECT_EQ(plot.MarkText(), "");
}

}  // namespace
}  // namespace qv::test
