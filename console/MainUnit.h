// The main window: owns the driver, drives the poll cycle, shows the instrument's
// state and turns the operator's actions into request fields.
#pragma once

#include <QColor>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared_ui/app_context.h"
#include "driver/reconnect.h"
#include "driver/uSLDriverUnit.h"
#include "platform/stop_request.h"
#include "plot/plot_data.h"
#include "recording/recording_pace.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QSlider;
class QTabBar;
class QTimer;
class QFrame;

namespace qv {

class TArrow;
class TShape;
class TRadioGroup;
class TSettingsForm;
class TServiceModeForm;
class TSelfTestForm;
class TPlotForm;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    // Runs FormCreate: creates the driver, the controls and the timers.
    explicit TMainForm(AppContext& context, QWidget* parent = nullptr);
    ~TMainForm() override;  // FormDestroy: the driver is destroyed with the window

    // The other windows, created after this one (program entry).
    TSettingsForm* SettingsForm = nullptr;
    TServiceModeForm* ServiceModeForm = nullptr;
    TSelfTestForm* SelfTestForm = nullptr;

    // --- start-up and shutdown (main_form.cpp) ---
    void FormShow();
    void FormClose();
    // SIGINT and SIGTERM: the window closes the normal way. A self-test run is
    // asked to stop first and the window closes once it has put the instrument
    // back; a recording step is stopped as by any close request (closeEvent).
    void TerminationRequested();
    // A close request waits while a self-test run or the exchanges of a recording
    // step go on, and is carried out by the step that held it, when it is over.
    bool CloseHeld = false;

    // --- the serial link (link_hold.cpp) ---
    // The link carries one exchange at a time. It is busy while a poll tick runs,
    // while the start-up connection runs and while a blocking step holds it (see
    // TimerPause): a recording step, the self-test, the serial number entry, the
    // port selection.
    bool LinkBusy() const;
    void HoldLink(const char* step);
    void ReleaseLink();
    // A press that starts exchanges of its own ("Connection", "Service",
    // "Self Test", "Serial", "Local/Remote") runs at once while the link is free.
    // While it is busy the press waits, and the window says so, until the link is
    // free again; then it runs. A button pressed again while it waits adds nothing.
    void WhenLinkFree(const char* button, std::function<void()> press);
    // Says which presses wait, and for what; hidden while none waits.
    QLabel* WaitingLabel = nullptr;

    // --- poll cycle (poll_cycle.cpp) ---
    void Timer1Timer();
    // One tick the way Timer1 runs it: an error ends the tick in the standard error box.
    void PollTick();

    // --- window size (main_form.cpp) ---
    // The designed window sizes are outer sizes; the frame around the client area
    // takes this many pixels in each direction (designed client 774 x 487, outer 784 x 497).
    static constexpr int FrameExtent = 10;
    void SetWindowWidth(int outerWidth);
    void SetWindowHeight(int outerHeight);
    int WindowWidth() const;
    int WindowHeight() const;

    // --- status display (status_display.cpp) ---
    void RefreshDisplay();
    void DeviceChanged();
    void ModeChanged();
    // Tells the operator, once, that the lost line ended service mode.
    void TellServiceModeEnded();
    static constexpr char kServiceModeEndedText[] =
        "The instrument was disconnected, so service mode has ended and the Service Mode window was closed. "
        "When the instrument is back, press \"Service\" to enter service mode again.";
    bool ServiceEndedNoticeDue = false;  // the box is waiting to open, or open
    void OpticalUnitChanged();
    void StatusChanged();
    void RefreshSwitches();
    void SetButtonLamp(QPushButton* button, const QColor& colour);
    void PlaceArrow(QWidget* control, TArrow* arrow, bool pointingLeft);

    // --- operator controls (operator_controls.cpp) ---
    void SLDsBitBtnClick(QPushButton* button);
    void RemoteBitBtnClick();
    void ServiceModeButtonClick();
    void ReportButtonClick();
    void BitBtn1Click();
    void SettingsButtonClick();
    void CloseButtonClick();
    void SwitchesCheckListBoxClickCheck(QListWidgetItem* item);
    void SwitchesButtonClick();
    void TrackBar1Change();
    void Button2Click();
    void ParametersTabSetChange();
    void Timer2Timer();

    // --- parameter recording (recording.cpp) ---
    void Edit1Change();
    void CheckBox1Click();
    void Timer3Timer();
    // The interval achieved beside Edit1, while the steps come later than it asks.
    void ShowAchievedInterval();
    // The notice in the same place while the steps give no line because the
    // instrument does not answer their queries; an empty text takes it away.
    void ShowRecordingPaused(const std::string& text, const std::string& reason);

    // --- plot over time (session_plot.cpp) ---
    // Opens the plot window: the "Plot" button below the buttons and Ctrl+P.
    void PlotButtonClick();

    AppContext& Context;
    std::unique_ptr<TSLDriver> Driver;
    std::unique_ptr<TReconnect> Reconnect;

    // configuration, read at start-up
    bool ServiceView = false;
    int PowerOnDelay = 3000;  // [ms]
    std::string ServiceAccessCode = "H0H3";
    int PollKindCount = 2;
    int PollKind = 1;

    // poll cycle
    bool AwaitingReply = false;
    std::string CommandInFlight;  // the command whose reply is awaited
    std::string ReplyBuffer;
    int ReplyWaitTicks = 0;
    int PollTicks = 0;
    bool TickRunning = false;  // a tick that arrives while one runs does nothing
    void InstrumentReturned();

    // parameter recording: a step that arrives while one runs (or while its
    // error box is open) does nothing
    bool RecordingStepRunning = false;
    // A close request during the step's exchanges stops the step after the
    // exchange in flight; no line is written from the values it has so far.
    bool RecordingExchangesRunning = false;
    StopRequest RecordingStop;
    RecordingPace StepPace;  // how often the recording steps actually come

    // The values plotted over the session, fed by the poll cycle's temperature
    // replies and the recording steps; kept while the plot window is closed.
    PlotData Plot;
    struct PlotFormDeleter {
        void operator()(TPlotForm* form) const;
    };
    std::unique_ptr<TPlotForm, PlotFormDeleter> PlotForm;  // made when first opened

    // request fields, in the order the poll cycle serves them
    bool SelfTestRequested = false;
    bool SerialEntryRequested = false;
    bool ModeToggleRequested = false;
    bool ServiceModeRequested = false;
    bool OpticalUnitRefreshRequested = false;
    bool PowerLimitRefreshRequested = false;
    std::string PendingCommand;
    std::string PendingServiceCommand;
    std::string PendingSwitchArgument;
    int ChannelToggleRequest = 0;  // 0 none, 1..4 one SLD, 9 all
    std::int64_t PowerOnDeadline = 0;  // [ms] on the monotonic clock

    // display state
    int ActiveParameter = 0;  // 1..8, 0 while no tab is active
    bool OpticalUnitUnread = false;
    bool BlinkPhase = false;
    std::array<QColor, 5> LampColours{};  // by button tag; 0 unused except for "none"

    // --- controls (names as objectName) ---
    QFrame* ServicePanel = nullptr;
    QFrame* Panel3 = nullptr;
    QTabBar* ParametersTabSet = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QLabel* Label16 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* AchievedIntervalLabel = nullptr;
    QLabel* RecordingPausedLabel = nullptr;
    QLabel* LinkStateLabel = nullptr;  // says the instrument is away and awaited
    QFrame* Panel2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    TRadioGroup* RadioGroup1 = nullptr;
    QLabel* FastRepliesLabel = nullptr;  // shown while the driver's fast replies are on

    QFrame* UserPanel = nullptr;
    QFrame* Panel1 = nullptr;
    QLabel* PowerLabel = nullptr;
    QLabel* TemperatureLabel = nullptr;
    QFrame* Panel4 = nullptr;
    QPushButton* ServiceModeButton = nullptr;
    QPushButton* SettingsButton = nullptr;
    QPushButton* ReportButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* PlotButton = nullptr;
    QFrame* Panel6 = nullptr;
    QLabel* UsbModeLabel = nullptr;
    TShape* RemoteShape = nullptr;
    QPushButton* RemoteBitBtn = nullptr;
    QLabel* StateLabel = nullptr;
    QFrame* Panel7 = nullptr;
    QLabel* InterlockLabel = nullptr;
    TShape* InterlockShape = nullptr;
    QFrame* RemotePanel = nullptr;
    QFrame* LimitPanel = nullptr;
    QLabel* LimitTitleLabel = nullptr;
    QLabel* Label5 = nullptr;
    QPushButton* SLDsBitBtn = nullptr;
    QFrame* SwitchesPanel = nullptr;
    QListWidget* SwitchesCheckListBox = nullptr;
    QPushButton* SwitchesButton = nullptr;
    QFrame* AttenuationPanel = nullptr;
    QSlider* TrackBar1 = nullptr;
    QPushButton* Button2 = nullptr;

    std::array<QPushButton*, 5> SldButtons{};  // 1..4
    std::array<TShape*, 5> LimitShapes{};      // 1..4: Shape3..Shape6
    std::array<QLabel*, 5> SldLabels{};        // 1..4: Label6..Label9
    static constexpr int SldLabelWidth = 40;   // between the arrows of a row
    std::array<TArrow*, 9> Arrows{};           // 0..8

    QTimer* Timer1 = nullptr;  // 20 ms poll cycle
    QTimer* Timer2 = nullptr;  // lamp blinking
    QTimer* Timer3 = nullptr;  // parameter recording

    // The tag of an SLD button: 1..4, or 9 for SLDsBitBtn.
    static int Tag(const QPushButton* button);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void CreateControls();  // the designed layout
    // Parts of one poll tick.
    bool CollectReply();  // true when a reply was handled and the tick goes on
    void RunSelfTest();
    void EnterSerialNumber();
    void ServeRequests();
    void SendRequest(const std::string& command);
    std::string RoutineQuery(int kind) const;  // empty: nothing to ask for
    void IdleTick();
    void LayOutView();      // the user or the service view, by ServiceView
    bool HoldClose();       // true when a close request must not be carried out now
    std::string PortNameAtStart();  // this run's port, or the saved one
    void AbandonStartup();
    void ConnectHandlers();
    void CreatePlotControls();  // the plot button and its shortcut
    void SelectPort();          // "Connection" once the link is free
    // Waiting presses: run once the link is free, at the next turn of the event
    // loop (never inside the step or tick that has just let go of the link).
    void LinkFreed();
    void RunWaitingPresses();
    void ShowWaitingPresses();
    struct WaitingPress {
        const char* button;
        std::function<void()> run;
    };
    std::vector<WaitingPress> waitingPresses_;
    bool waitingPressesDue_ = false;
    int linkHolds_ = 0;
    const char* linkHolder_ = nullptr;  // the outermost step holding the link
    // The instrument the request fields were set for: model, version and serial number.
    std::string identifiedAs_;
    bool shownOnce_ = false;
    bool pollStarted_ = false;  // Timer1's ticks run only once FormShow has returned
    bool startingUp_ = false;   // FormShow is running
    bool startupAbandoned_ = false;
    bool windowClosed_ = false;  // closeEvent went through: nothing starts the poll cycle again
};

}  // namespace qv
