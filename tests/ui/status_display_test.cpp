// The status display: what the main window shows for each state of the device model.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>

#include "console/Usful.h"
#include "shared_ui/radio_group.h"
#include "shared_ui/shape.h"
#include "service/ServiceModeUnit.h"
#include "support/main_form_fixture.h"

namespace qv::test {
namespace {

const QColor kLime(0, 255, 0);
const QColor kYellow(255, 255, 0);
const QColor kRed(255, 0, 0);

QStringList Items(const QListWidget& list) {
    QStringList items;
    for (int i = 0; i < list.count(); ++i) items << list.item(i)->text();
    return items;
}

// Only Qt::Checked gives true; a partially checked row counts as unticked.
std::vector<bool> TickStates(const QListWidget& list) {
    std::vector<bool> ticks;
    for (int i = 0; i < list.count(); ++i) ticks.push_back(list.item(i)->checkState() == Qt::Checked);
    return ticks;
}

// Asks for 32 by 16 pixels at a device pixel ratio of 1.0, so that the pixel coordinates in the
// tests hold whatever the scaling of the screen.
QImage LampPicture(const QPushButton& button) { return button.icon().pixmap(QSize(32, 16), 1.0).toImage(); }

// Most tests write straight into the driver's model and then call the form method that should
// react to the change.
class StatusDisplayTest : public MainFormFixture {
protected:
    void SetUp() override { CreateForm(); }

    // The unlit colour of lamps and shapes is the palette's button colour, read from the form
    // because it depends on the style and theme in use.
    QColor Face() const { return form->palette().color(QPalette::Button); }
    TSLDriver& Driver() { return *form->Driver; }

    // A device as the identification leaves it, then the window rebuilt for it.
    void Identify(int channels, bool remote = true) {
        // The fields have to be in place before DeviceChanged, which reads them. Only these six
        // are written here; channel flags, switches, ServiceMode and the optical unit are left for
        // the test to set afterwards.
        Driver().DeviceValid = true;
        Driver().ChannelCount = channels;
        Driver().ModelName = "QVM-Q";
        Driver().SerialNumber = "123456";
        Driver().FirmwareVersion = "1.2";
        Driver().RemoteMode = remote;
        form->DeviceChanged();
    }
};

// The rules run from weak to strong: on gives lime, active without a stable temperature gives
// yellow, and a TEC error or a fault gives red. In 0xA2, which is 0x80 + 0x20 + 0x02, on alone
// would give lime, the unstable temperature turns that to yellow and the fault turns it to red.
TEST_F(StatusDisplayTest, LampColourFollowsChannelFlagsEachLaterRuleWinning) {
    Identify(4);
    struct Case {
        const char* name;
        std::uint8_t state;  // bit 1 Active, 2 TemperatureStable, 3 TecError, 5 SldOn, 6 CurrentLimit, 7 Fault
        QColor lamp;
    };
    const QColor face = Face();
    const Case cases[] = {
        {"all clear", 0x00, face},
        {"enabled only", 0x01, face},
        {"on", 0x20, kLime},
        {"on and stable while active", 0x26, kLime},
        {"active, not stable", 0x02, kYellow},
        {"on, active, not stable", 0x22, kYellow},
        {"TEC error", 0x08, kRed},
        {"fault", 0x80, kRed},
        {"on, active, not stable, fault", 0xA2, kRed},
        {"TEC error while on and stable", 0x2C, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Channel 3 carries the case; the others stay dark, so lamps do not bleed into each other.
        for (int n = 1; n <= 4; ++n) SetStateFlags(Driver().Channel(n), n == 3 ? c.state : 0x00);
        form->RefreshDisplay();
        // The remembered colour and the painted picture are checked apart. Index 3 is channel 3,
        // not a zero-based place, and pixel (9, 8) lies in the fill of the bar.
        EXPECT_EQ(form->LampColours[3], c.lamp);
        EXPECT_EQ(LampPicture(*form->SldButtons[3]).pixelColor(9, 8), c.lamp);
        EXPECT_EQ(form->LampColours[2], face);
    }
}

// 0x60 is 0x40 + 0x20, so one state lights two lamps: bit 6 turns the limit shape yellow, while
// bit 5 still gives the button its ordinary lime.
TEST_F(StatusDisplayTest, LimitLampIsYellowOnlyWhileAtCurrentLimit) {
    Identify(2);
    SetStateFlags(Driver().Channel(2), 0x60);  // on, at its current limit
    form->RefreshDisplay();
    EXPECT_EQ(form->LimitShapes[2]->brushColor(), kYellow);
    EXPECT_EQ(form->LimitShapes[1]->brushColor(), Face());
    EXPECT_EQ(form->LampColours[2], kLime);

    SetStateFlags(Driver().Channel(2), 0x20);
    form->RefreshDisplay();
    EXPECT_EQ(form->LimitShapes[2]->brushColor(), Face());
}

// The request names channel 2 while the flags of channel 1 change, so a waiting request holds back
// the lamps of other channels too. Once it is 0, the next refresh catches up.
TEST_F(StatusDisplayTest, LampsAreLeftToTheBlinkingWhileAToggleRequestWaits) {
    Identify(2);
    form->RefreshDisplay();
    ASSERT_EQ(form->LampColours[1], Face());
    form->ChannelToggleRequest = 2;
    SetStateFlags(Driver().Channel(1), 0x20);
    form->RefreshDisplay();
    EXPECT_EQ(form->LampColours[1], Face());

    form->ChannelToggleRequest = 0;
    form->RefreshDisplay();
    EXPECT_EQ(form->LampColours[1], kLime);
}

TEST_F(StatusDisplayTest, LampBarIsPaintedOutlinedInThePictureAndOnlyWhenItsColourChanges) {
    QPushButton& button = *form->SldButtons[2];
    // Column 20 lies outside the bar, so this is the icon's background before painting. The later
    // checks against it show that the bar doesn't spill over its edges.
    const QColor before = LampPicture(button).pixelColor(20, 8);
    form->SetButtonLamp(&button, kRed);
    const QImage picture = LampPicture(button);
    ASSERT_EQ(picture.size(), QSize(32, 16));
    // The bar from (8, 3) to (12, 24): a black outline on columns 8 and 11 and row 3,
    // the fill between, cut off by the picture's lower edge.
    EXPECT_EQ(picture.pixelColor(8, 8), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(11, 8), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(9, 3), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(9, 4), kRed);
    // Row 15 is the last of 16 rows and still shows fill: the bar's own lower outline would be at
    // row 23, beyond the picture.
    EXPECT_EQ(picture.pixelColor(10, 15), kRed);
    EXPECT_EQ(picture.pixelColor(12, 8), before);
    EXPECT_EQ(picture.pixelColor(9, 2), before);
    EXPECT_EQ(picture.pixelColor(20, 8), before);
    EXPECT_EQ(form->LampColours[2], kRed);

    // QIcon gives a new cache key when its contents change, so an equal key after the second red
    // means that the button kept its icon and was not repainted.
    const qint64 painted = button.icon().cacheKey();
    form->SetButtonLamp(&button, kRed);
    EXPECT_EQ(button.icon().cacheKey(), painted);
    form->SetButtonLamp(&button, kLime);
    EXPECT_NE(button.icon().cacheKey(), painted);
    EXPECT_EQ(LampPicture(button).pixelColor(9, 4), kLime);
}

TEST_F(StatusDisplayTest, AllSldsButtonCarriesNoLamp) {
    Identify(4);
    form->SetButtonLamp(form->SLDsBitBtn, kLime);
    for (std::size_t tag = 0; tag < form->LampColours.size(); ++tag) EXPECT_NE(form->LampColours[tag], kLime);
}

TEST_F(StatusDisplayTest, PowerLabelShowsTheNumberWithThePowerMonitorOrInTheServiceView) {
    struct Case {
        bool serviceView, powerMonitor, anyOn;
        char decimalSeparator;
        const char* text;
    };
    const Case cases[] = {
        {false, false, false, '.', "Output power OFF"},
        {false, false, true, '.', "Output power ON"},
        {false, true, false, '.', "Output power 12.5 mW"},
        {false, true, true, ',', "Output power 12,5 mW"},
        {true, false, false, '.', "Output power 12.5 mW"},
        {true, false, true, '.', "Output power 12.5 mW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        form->ServiceView = c.serviceView;
        Identify(2);
        Driver().FormatSettings.decimalSeparator = c.decimalSeparator;
        Driver().OutputPower = 12.5f;
        Driver().Switches[7] = c.powerMonitor;
        // 0x24 and 0x04 differ only in SldOn, so temperature stability can't be what changes the
        // text. Channel 2 carries the flag to show that the check for on looks beyond the first
        // channel.
        SetStateFlags(Driver().Channel(2), c.anyOn ? 0x24 : 0x04);
        form->RefreshDisplay();
        EXPECT_EQ(form->PowerLabel->text().toStdString(), c.text);
    }
}

// With a channel count of 2 the flag on channel 3 must not count, neither for the OFF text nor for
// locking the switch list.
TEST_F(StatusDisplayTest, OnlyTheReportedChannelsCountAsOn) {
    Identify(2);
    SetStateFlags(Driver().Channel(3), 0x20);  // left over from an earlier four-SLD device
    form->RefreshDisplay();
    EXPECT_EQ(form->PowerLabel->text(), "Output power OFF");
    EXPECT_TRUE(form->SwitchesCheckListBox->isEnabled());
}

// Read by column, the table gives the conditions. The mode group and the self-test button need a
// valid device; interlock, values, control column, switches and attenuation need remote mode as
// well. The service button is shown by the view alone but enabled by a valid device in remote
// mode, so in the user view it can be enabled and hidden at once.
TEST_F(StatusDisplayTest, WhatIsShownFollowsDeviceModeAndView) {
    struct Case {
        const char* name;
        bool valid, remote, service, serviceView;
        bool modeGroup, interlockGroup, values, controlColumn, selfTest, switchesAndAttenuation;
        bool serviceButton, serviceButtonEnabled, serialButton;
        const char* state;
    };
    const Case cases[] = {
        {"no device", false, false, false, false, false, false, false, false, false, false, false, false, false, ""},
        {"no device, service view, the lost device's modes still in the model", false, true, true, true, false, false,
         false, false, false, false, true, false, false, ""},
        {"local, user view", true, false, false, false, true, false, false, false, true, false, false, false, false,
         "Local"},
        {"remote, user view", true, true, false, false, true, true, true, true, true, true, false, true, false,
         "Remote"},
        {"local, service view", true, false, false, true, true, false, false, false, true, false, true, false, false,
         "Local"},
        {"remote, service view", true, true, false, true, true, true, true, true, true, true, true, true, false,
         "Remote"},
        {"service mode, service view", true, true, true, true, true, true, true, true, true, true, true, true, true,
         "Remote"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form->ServiceView = c.serviceView;
        Identify(4, c.remote);
        Driver().ServiceMode = c.service;
        // Written after Identify, which sets the flag to true. DeviceChanged isn't called again,
        // so the refresh alone has to hide the groups.
        Driver().DeviceValid = c.valid;
        form->RefreshDisplay();
        // isHidden reports the widget's own hidden state, whereas isVisible would also need its
        // parents to be on screen.
        EXPECT_EQ(!form->Panel6->isHidden(), c.modeGroup);
        EXPECT_EQ(!form->Panel7->isHidden(), c.interlockGroup);
        EXPECT_EQ(!form->PowerLabel->isHidden(), c.values);
        EXPECT_EQ(!form->TemperatureLabel->isHidden(), c.values);
        EXPECT_EQ(!form->RemotePanel->isHidden(), c.controlColumn);
        EXPECT_EQ(!form->ReportButton->isHidden(), c.selfTest);
        EXPECT_EQ(!form->SwitchesPanel->isHidden(), c.switchesAndAttenuation);
        EXPECT_EQ(!form->AttenuationPanel->isHidden(), c.switchesAndAttenuation);
        EXPECT_EQ(!form->ServiceModeButton->isHidden(), c.serviceButton);
        EXPECT_EQ(form->ServiceModeButton->isEnabled(), c.serviceButtonEnabled);
        EXPECT_EQ(!form->BitBtn1->isHidden(), c.serialButton);
        if (!c.valid) continue;  // the mode group is hidden with what the last device showed
        EXPECT_EQ(form->StateLabel->text().toStdString(), c.state);
        EXPECT_EQ(form->RemoteShape->brushColor(), c.remote ? kLime : Face());
    }
}

TEST_F(StatusDisplayTest, InterlockTemperatureAndSwitchListFollowTheModel) {
    Identify(2);
    Driver().InterlockOpen = true;
    Driver().Temperature = -56;
    // SldOn (0x20) on one channel is enough to lock the switch list and its button; with 0x04
    // below, both open again.
    SetStateFlags(Driver().Channel(1), 0x24);
    form->RefreshDisplay();
    EXPECT_EQ(form->InterlockShape->brushColor(), kRed);
    EXPECT_EQ(form->TemperatureLabel->text(), "Temperature -56 C");
    EXPECT_FALSE(form->SwitchesCheckListBox->isEnabled());
    EXPECT_FALSE(form->SwitchesButton->isEnabled());

    Driver().InterlockOpen = false;
    Driver().Temperature = 25;
    SetStateFlags(Driver().Channel(1), 0x04);
    form->RefreshDisplay();
    EXPECT_EQ(form->InterlockShape->brushColor(), Face());
    EXPECT_EQ(form->TemperatureLabel->text(), "Temperature 25 C");
    EXPECT_TRUE(form->SwitchesCheckListBox->isEnabled());
    EXPECT_TRUE(form->SwitchesButton->isEnabled());
}

TEST_F(StatusDisplayTest, TrackBarFollowsAttenuationOnlyWhileNoCommandWaits) {
    Identify(2);
    // Identify leaves the attenuation query queued, which would count as a waiting command and
    // keep the slider from following.
    form->PendingCommand.clear();
    Driver().Attenuation = 5;
    form->RefreshDisplay();
    EXPECT_EQ(form->TrackBar1->value(), 5);
    EXPECT_EQ(form->PendingCommand, "");  // following the device is not a new request

    // The model still says 5, so a refresh that ignored the waiting command would pull the slider
    // back from 3.
    form->PendingCommand = "UA3";
    form->TrackBar1->setValue(3);
    form->RefreshDisplay();
    EXPECT_EQ(form->TrackBar1->value(), 3);
}

TEST_F(StatusDisplayTest, LargeDisplayShowsTheChosenParameterOfTheChosenSld) {
    form->ServiceView = true;
    Identify(4);
    // The value is held in hundredths: 123 is shown as 1.23. Channel 1 gets 999 so that reading
    // the wrong channel would show.
    Driver().Channel(2).MonitorTable[1].Value = 123;
    Driver().Channel(1).MonitorTable[1].Value = 999;
    // The radio group counts from 0, so index 1 chooses channel 2; likewise tab 0 leads to row 1
    // of the monitor table.
    form->RadioGroup1->setItemIndex(1);
    form->ParametersTabSet->setCurrentIndex(0);
    // Called directly, since QTabBar emits no change signal when the index set is already the
    // current one.
    form->ParametersTabSetChange();
    form->RefreshDisplay();
    EXPECT_EQ(form->Label1->text(), "1.23");
    EXPECT_EQ(form->Label2->text(), "A");
    EXPECT_FALSE(form->Label1->isHidden());

    form->ActiveParameter = 0;
    form->RefreshDisplay();
    EXPECT_TRUE(form->Label1->isHidden());
    EXPECT_TRUE(form->Label2->isHidden());

    // A device that is gone leaves no value standing as if it were read.
    form->ActiveParameter = 1;
    Driver().DeviceValid = false;
    form->DeviceChanged();
    EXPECT_TRUE(form->Label1->isHidden());
    EXPECT_TRUE(form->Label2->isHidden());
    Identify(4);
    form->RefreshDisplay();
    EXPECT_FALSE(form->Label1->isHidden());
}

TEST_F(StatusDisplayTest, CaptionNamesTheDeviceOrItsAbsence) {
    Identify(2);
    EXPECT_EQ(form->windowTitle(), "Quorvantidel-M   S/N 123456  v.1.2");

    Driver().DeviceValid = false;
    form->DeviceChanged();
    EXPECT_EQ(form->windowTitle(), "No valid device");
    EXPECT_TRUE(form->Panel6->isHidden());
    EXPECT_TRUE(form->Panel7->isHidden());
}

TEST_F(StatusDisplayTest, CaptionWithTheOpticalUnitListsItsOptionsButNotThePowerMonitor) {
    Identify(4);
    struct Case {
        bool isolator, powerMonitor, attenuator, modulator;
        int wavelength;
        const char* caption;
    };
    const Case cases[] = {
        {false, false, false, false, 1310, "Quorvantidel-M-1310   S/N 123456  v.1.2"},
        {true, true, false, false, 840, "Quorvantidel-M-840-I   S/N 123456  v.1.2"},
        {true, false, true, true, 1550, "Quorvantidel-M-1550-I-A-M   S/N 123456  v.1.2"},
        {false, true, false, true, 840, "Quorvantidel-M-840-M   S/N 123456  v.1.2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        // The values are positional, so they must follow the member order of TOpticalUnit. The
        // last two, 12 and A12345, don't appear in the caption.
        Driver().OpticalUnit = TOpticalUnit{c.isolator, c.powerMonitor, c.attenuator, c.modulator, c.wavelength, 12, "A12345"};
        form->OpticalUnitChanged();
        EXPECT_EQ(form->windowTitle().toStdString(), c.caption);
    }
}

TEST_F(StatusDisplayTest, WindowWidthMakesRoomForTheAttenuatorOnlyWhenFitted) {
    for (const bool serviceView : {false, true}) {
        SCOPED_TRACE(serviceView ? "service view" : "user view");
        form->ServiceView = serviceView;
        Identify(4);
        Driver().OpticalUnit.Attenuator = true;
        form->OpticalUnitChanged();
        EXPECT_EQ(form->WindowWidth(), 778);
        // mapTo turns the panel's right edge into form coordinates. With an attenuator it must lie
        // within the form; without one the window is 118 pixels narrower and the edge must lie
        // beyond it.
        EXPECT_LE(form->AttenuationPanel->mapTo(form.get(), QPoint(form->AttenuationPanel->width(), 0)).x(), form->width());

        Driver().OpticalUnit.Attenuator = false;
        form->OpticalUnitChanged();
        EXPECT_EQ(form->WindowWidth(), 660);
        EXPECT_GT(form->AttenuationPanel->mapTo(form.get(), QPoint(form->AttenuationPanel->width(), 0)).x(), form->width());
    }
}

// Rows of the switch list count from 0, so SLD 2 is row 1. With three SLDs, row 3 is the remote
// control switch, which no missing SLD may disable.
TEST_F(StatusDisplayTest, OpticalUnitEnablesOnlyTheFittedSlds) {
    Identify(3);
    Driver().Channel(1).Installed = true;
    Driver().Channel(2).Installed = false;
    Driver().Channel(3).Installed = true;
    form->OpticalUnitChanged();
    EXPECT_TRUE(form->SldButtons[1]->isEnabled());
    EXPECT_FALSE(form->SldButtons[2]->isEnabled());
    EXPECT_TRUE(form->SldButtons[3]->isEnabled());
    EXPECT_TRUE(form->SwitchesCheckListBox->item(0)->flags() & Qt::ItemIsEnabled);
    EXPECT_FALSE(form->SwitchesCheckListBox->item(1)->flags() & Qt::ItemIsEnabled);
    EXPECT_TRUE(form->SwitchesCheckListBox->item(3)->flags() & Qt::ItemIsEnabled);  // REMOTE CONTROL untouched

    Driver().Channel(2).Installed = true;
    form->OpticalUnitChanged();
    EXPECT_TRUE(form->SldButtons[2]->isEnabled());
    EXPECT_TRUE(form->SwitchesCheckListBox->item(1)->flags() & Qt::ItemIsEnabled);
}

TEST_F(StatusDisplayTest, OneSldShowsASingleRowWithoutArrowsOrAllSldsButton) {
    // Starting from four SLDs makes the single-row layout undo a larger one, so leftovers from it
    // would show.
    Identify(4);
    Identify(1);
    EXPECT_TRUE(form->SLDsBitBtn->isHidden());
    EXPECT_EQ(form->Label5->text(), "");
    EXPECT_EQ(form->SldLabels[1]->text(), "SLD On/Off");
    for (TArrow* arrow : form->Arrows) EXPECT_TRUE(arrow->isHidden());
    EXPECT_FALSE(form->SldButtons[1]->isHidden());
    EXPECT_FALSE(form->LimitShapes[1]->isHidden());
    EXPECT_FALSE(form->SldLabels[1]->isHidden());
    for (std::size_t n = 2; n <= 4; ++n) {
        EXPECT_TRUE(form->SldButtons[n]->isHidden());
        EXPECT_TRUE(form->LimitShapes[n]->isHidden());
        EXPECT_TRUE(form->SldLabels[n]->isHidden());
    }
    EXPECT_EQ(form->LimitPanel->height(), 65);
}

TEST_F(StatusDisplayTest, SeveralSldsShowOneRowEachWithArrows) {
    Identify(1);
    Identify(3);
    EXPECT_FALSE(form->SLDsBitBtn->isHidden());
    EXPECT_EQ(TMainForm::Tag(form->SLDsBitBtn), 9);
    EXPECT_EQ(form->Label5->text(), "SLDs");
    EXPECT_EQ(form->SldLabels[1]->text(), "SLD 1");
    EXPECT_FALSE(form->Arrows[0]->isHidden());
    for (std::size_t n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        const bool shown = n <= 3;
        EXPECT_EQ(!form->SldButtons[n]->isHidden(), shown);
        EXPECT_EQ(!form->LimitShapes[n]->isHidden(), shown);
        EXPECT_EQ(!form->SldLabels[n]->isHidden(), shown);
        EXPECT_EQ(!form->Arrows[n]->isHidden(), shown);
        // Each row has two arrows, four places apart: row 3 uses entries 3 and 7. Entry 0 belongs
        // to no row and is checked on its own above.
        EXPECT_EQ(!form->Arrows[n + 4]->isHidden(), shown);
    }
    // The height grows by 30 per row on top of 35: 3 rows give 125, 4 give 155 and the single row
    // 65.
    EXPECT_EQ(form->LimitPanel->height(), 125);
    Identify(4);
    EXPECT_EQ(form->LimitPanel->height(), 155);
}

TEST_F(StatusDisplayTest, IdentificationQueuesTheAttenuationAndDropsWhatWasUnderWay) {
    form->ModeToggleRequested = true;
    form->AwaitingReply = true;
    form->ChannelToggleRequest = 9;
    Identify(2);
    EXPECT_TRUE(form->OpticalUnitUnread);
    EXPECT_EQ(form->PendingCommand, "UA");
    EXPECT_FALSE(form->ModeToggleRequested);
    EXPECT_FALSE(form->AwaitingReply);
    EXPECT_EQ(form->ChannelToggleRequest, 0);

    form->ChannelToggleRequest = 2;
    // Identify queued a command; with that emptied first, the empty text at the end shows that
    // losing a device queues nothing.
    form->PendingCommand.clear();
    Driver().DeviceValid = false;
    form->DeviceChanged();
    EXPECT_EQ(form->ChannelToggleRequest, 0);
    EXPECT_EQ(form->PendingCommand, "");
}

TEST_F(StatusDisplayTest, SwitchListNamesTheSwitchesOfTheDeviceAndView) {
    Identify(2);
    EXPECT_EQ(Items(*form->SwitchesCheckListBox), QStringList({"SLD1 ENABLE", "SLD2 ENABLE", "REMOTE CONTROL"}));
    form->ServiceView = true;
    Identify(4);
    EXPECT_EQ(Items(*form->SwitchesCheckListBox),
              QStringList({"SLD1 ENABLE", "SLD2 ENABLE", "SLD3 ENABLE", "SLD4 ENABLE", "REMOTE CONTROL", "POWER MONITOR"}));
}

TEST_F(StatusDisplayTest, SwitchTicksFollowTheStatusWithoutQueueingSwitchCommands) {
    form->ServiceView = true;
    Identify(2);
    form->PendingSwitchArgument.clear();
    // Entries 0 and 1 tick the SLD rows, 5 the remote control and 7 the power monitor, so this
    // gives true, false, true, true. In the second set only 1 and 6 are true, and 6 has no row, so
    // a single tick is left.
    Driver().Switches = {true, false, true, true, false, true, false, true};  // bits 2, 3 belong to absent SLDs
    form->StatusChanged();
    EXPECT_EQ(TickStates(*form->SwitchesCheckListBox), (std::vector<bool>{true, false, true, true}));

    Driver().Switches = {false, true, false, false, false, false, true, false};
    form->StatusChanged();
    EXPECT_EQ(TickStates(*form->SwitchesCheckListBox), (std::vector<bool>{false, true, false, false}));
    EXPECT_EQ(form->PendingSwitchArgument, "");
}

TEST_F(StatusDisplayTest, ModeChangeAsksForTheOpticalUnitOnceAndRefreshesTheAttenuation) {
    Identify(2, false);
    form->PendingCommand.clear();
    form->ModeChanged();  // still local: nothing asked yet
    EXPECT_FALSE(form->OpticalUnitRefreshRequested);
    EXPECT_TRUE(form->OpticalUnitUnread);
    EXPECT_EQ(form->PendingCommand, "");

    Driver().RemoteMode = true;
    form->ModeChanged();
    EXPECT_TRUE(form->OpticalUnitRefreshRequested);
    EXPECT_FALSE(form->OpticalUnitUnread);
    EXPECT_EQ(form->PendingCommand, "UA");

    // Both traces of the first request are cleared, so a repeat would show. Entering service mode
    // while already remote must ask for nothing.
    form->OpticalUnitRefreshRequested = false;
    form->PendingCommand.clear();
    Driver().ServiceMode = true;
    form->ModeChanged();
    EXPECT_FALSE(form->OpticalUnitRefreshRequested);
    EXPECT_EQ(form->PendingCommand, "");
}

TEST_F(StatusDisplayTest, ServiceModeWindowFollowsServiceModeInTheServiceViewOnly) {
    TServiceModeForm serviceWindow(*form);
    // The form keeps a bare pointer to an object on the test's stack. The form belongs to the
    // fixture and outlives that object, so the pointer must be set back to nullptr on the way out,
    // and a check that ends the test early, as ASSERT does, doesn't fit in between.
    form->ServiceModeForm = &serviceWindow;
    Identify(2);
    Driver().ServiceMode = true;
    form->ModeChanged();
    EXPECT_TRUE(serviceWindow.isHidden());  // user view

    form->ServiceView = true;
    // ModeChanged reads the view flag as well as the service mode, so the window opens now
    // although the mode is the same.
    form->ModeChanged();
    EXPECT_FALSE(serviceWindow.isHidden());
    Driver().ServiceMode = false;
    form->ModeChanged();
    EXPECT_TRUE(serviceWindow.isHidden());
    form->ServiceModeForm = nullptr;
}

TEST_F(StatusDisplayTest, ServiceModeWindowGetsTheOpticalUnitOnlyInServiceMode) {
    TServiceModeForm serviceWindow(*form);
    form->ServiceModeForm = &serviceWindow;
    form->ServiceView = true;
    Identify(4);
    Driver().OpticalUnit.Wavelength = 1310;
    form->OpticalUnitChanged();
    // The model already holds 1310, so a different text shows that the value was held back. Only
    // ServiceMode changes before the next check.
    EXPECT_NE(serviceWindow.ouWavelengthEdit->text(), "1310");

    Driver().ServiceMode = true;
    form->OpticalUnitChanged();
    EXPECT_EQ(serviceWindow.ouWavelengthEdit->text(), "1310");
    form->ServiceModeForm = nullptr;
}

TEST_F(StatusDisplayTest, ArrowsStandThreePixelsBesideTheControlCentredVertically) {
    struct Case {
        QRect control;
        bool left;
        QPoint arrowAt;
    };
    // The arrow counts as 25 by 9 pixels. On the left, x is 96 - 3 - 25 = 68; on the right, 96 +
    // 40 + 3 = 139. For both, y is 38 + (13 - 9) / 2 = 40. In the last row the control is lower
    // than the arrow, so y is 10 - 2 = 8 and the arrow overhangs it.
    const Case cases[] = {
        {QRect(96, 38, 40, 13), true, QPoint(68, 40)},
        {QRect(96, 38, 40, 13), false, QPoint(139, 40)},
        {QRect(50, 10, 20, 12), false, QPoint(73, 11)},  // (12 - 9) / 2 = 1
        {QRect(50, 10, 20, 4), true, QPoint(22, 8)},     // (4 - 9) / 2 = -2: truncated toward zero
    };
    QLabel control(form.get());
    TArrow arrow(form.get());
    for (const Case& c : cases) {
        control.setGeometry(c.control);
        // Starts with the opposite direction, so that PlaceArrow has to turn the arrow itself.
        arrow.setArrowDir(c.left ? TArrowDir::atRight : TArrowDir::atLeft);
        form->PlaceArrow(&control, &arrow, c.left);
        EXPECT_EQ(arrow.pos(), c.arrowAt);
        EXPECT_EQ(arrow.ArrowDir(), c.left ? TArrowDir::atLeft : TArrowDir::atRight);
    }
}

}  // namespace
}  // namespace qv::test
