// Every text of the windows fits its control in the fonts the windows ask for: a
// text wider than its control is cut off on the screen ("SLD On" for "SLD On/Off",
// "Operation …" in the service grid), and a control that runs past the panel
// holding it is cut off by the panel.
#include <QAbstractItemView>
#include <QCheckBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTextEdit>
#include "service/value_list_editor.h"

#include <filesystem>
#include <fstream>

#include "console/Usful.h"
#include "selftest/SelfTestUnit.h"
#include "service/ServiceModeUnit.h"
#include "settings/SettingsUnit.h"
#include "support/main_form_fixture.h"

namespace qv::test {
namespace {

using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::IsEmpty;

const std::filesystem::path kDataDir = QV_TEST_DATA_DIR;

std::string Name(const QWidget& w) {
    return w.objectName().isEmpty() ? w.metaObject()->className() : w.objectName().toStdString();
}

int TextWidth(const QFont& font, const QString& text) {
    const QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : text.split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// What a button shows: its mnemonic marker is not drawn.
QString ShownButtonText(const QString& text) {
    QString shown = text;
    return shown.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove('&').replace('\x01', '&');
}

// Walks the controls of one window and lists every text that does not fit.
class CaptionCheck {
public:
    explicit CaptionCheck(const QWidget& window) : window_(window) {}

    std::vector<std::string> Misfits() {
        for (const QWidget* w : window_.findChildren<QWidget*>())
            if (w->isVisibleTo(&window_)) Check(*w);
        return misfits_;
    }

private:
    void Check(const QWidget& w) {
        if (const auto* label = qobject_cast<const QLabel*>(&w)) return CheckLabel(*label);
        if (const auto* box = qobject_cast<const QCheckBox*>(&w)) return CheckButton(*box, QStyle::SE_CheckBoxContents);
        if (const auto* radio = qobject_cast<const QRadioButton*>(&w))
            return CheckButton(*radio, QStyle::SE_RadioButtonContents);
        if (const auto* button = qobject_cast<const QPushButton*>(&w))
            return CheckButton(*button, QStyle::SE_PushButtonContents);
        if (const auto* group = qobject_cast<const QGroupBox*>(&w)) return CheckGroupTitle(*group);
        if (const auto* tabs = qobject_cast<const QTabBar*>(&w)) return CheckTabs(*tabs);
        if (const auto* view = qobject_cast<const QAbstractItemView*>(&w)) return CheckItems(*view);
    }

    void Fit(const QWidget& w, const QString& text, int needed, int available) {
        if (needed <= available) return;
        misfits_.push_back(Name(w) + " \"" + text.toStdString() + "\" needs " + std::to_string(needed) + " px, has " +
                           std::to_string(available));
    }

    // A control is cut off where it runs past any control that holds it.
    void Shown(const QWidget& w, const QString& text) {
        const QRect whole(w.mapTo(&window_, QPoint(0, 0)), w.size());
        QRect shown = whole;
        for (const QWidget* holder = w.parentWidget(); holder; holder = holder->parentWidget()) {
            shown &= QRect(holder->mapTo(&window_, QPoint(0, 0)), holder->size());
            if (holder == &window_) break;
        }
        if (shown != whole)
            misfits_.push_back(Name(w) + " \"" + text.toStdString() + "\" runs past the panel holding it");
    }

    void CheckLabel(const QLabel& label) {
        if (label.text().isEmpty()) return;
        const QRect area = label.contentsRect().adjusted(label.margin(), label.margin(), -label.margin(), -label.margin());
        Fit(label, label.text(), TextWidth(label.font(), label.text()), area.width() - std::max(0, label.indent()));
        const int lines = static_cast<int>(label.text().count('\n')) + 1;
        Fit(label, label.text() + " (height)", lines * QFontMetrics(label.font()).height(), area.height());
        Shown(label, label.text());
    }

    void CheckButton(const QAbstractButton& button, QStyle::SubElement contents) {
        const QString text = ShownButtonText(button.text());
        if (text.isEmpty()) return;
        QStyleOptionButton option;
        option.initFrom(&button);
        option.text = button.text();
        option.icon = button.icon();
        option.iconSize = button.iconSize();
        const int icon = button.icon().isNull() ? 0 : button.iconSize().width() + 4;
        const int available = button.style()->subElementRect(contents, &option, &button).width();
        Fit(button, text, TextWidth(button.font(), text) + icon, available);
        Shown(button, text);
    }

    void CheckGroupTitle(const QGroupBox& group) {
        if (group.title().isEmpty()) return;
        QStyleOptionGroupBox option;
        option.initFrom(&group);
        option.text = group.title();
        option.textAlignment = group.alignment();
        option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
        const QRect title = group.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &group);
        Fit(group, group.title(), TextWidth(group.font(), group.title()), title.intersected(group.rect()).width());
        Shown(group, group.title());
    }

    void CheckTabs(const QTabBar& tabs) {
        for (int i = 0; i < tabs.count(); ++i) {
            const QRect tab = tabs.tabRect(i);
            Fit(tabs, tabs.tabText(i), tab.right() + 1, tabs.width());
        }
        Shown(tabs, tabs.tabText(0));
    }

    void CheckItems(const QAbstractItemView& view) {
        const QAbstractItemModel& model = *view.model();
        const int margin = view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1;
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < model.columnCount(); ++column) {
                const QModelIndex index = model.index(row, column);
                const QString text = index.data(Qt::DisplayRole).toString();
                if (text.isEmpty()) continue;
                QStyleOptionViewItem option;
                option.initFrom(&view);
                option.rect = view.visualRect(index);
                option.text = text;
                option.features = QStyleOptionViewItem::HasDisplay;
                if (index.data(Qt::CheckStateRole).isValid()) option.features |= QStyleOptionViewItem::HasCheckIndicator;
                // The text starts after the check box and ends short of the cell's end.
                const QRect text0 = view.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
                const int available = option.rect.right() + 1 - text0.left() - 2 * margin - EditButtonWidth(view, index);
                Fit(view, text, TextWidth(view.font(), text), available);
                if (!view.viewport()->rect().contains(option.rect))
                    misfits_.push_back(Name(view) + " \"" + text.toStdString() + "\" lies partly outside the view");
            }
        }
        Shown(view, model.index(0, 0).data().toString());
    }

    // The "..." button of a grid's value cell takes its right end.
    static int EditButtonWidth(const QAbstractItemView& view, const QModelIndex& index) {
        const auto* grid = qobject_cast<const TValueListEditor*>(&view);
        return grid && index.column() == TValueListEditor::kValueColumn ? grid->EditButtonRect(index.row()).width() : 0;
    }

    const QWidget& window_;
    std::vector<std::string> misfits_;
};

// The families the windows ask for: the designed one or a stand-in with close widths.
const auto kSansSerif = AnyOf(Eq("Tahoma"), Eq("Liberation Sans"), Eq("Arimo"));
const auto kFixedPitch = AnyOf(Eq("Courier New"), Eq("Liberation Mono"), Eq("Cousine"));

std::string UsedFamily(const QWidget& w) { return QFontInfo(w.font()).family().toStdString(); }

class CaptionFitTest : public MainFormFixture {
protected:
    // The main window as the program starts it on an instrument of the given model,
    // then in the state that shows each of its texts at its longest: remote and
    // service mode, the power monitor on, power and temperature at the largest
    // values their replies can carry, an attenuator fitted.
    void StartMainWindow(const std::string& model, bool serviceView) {
        WriteIni(std::string("[COMPORT]\nNAME=ttyUSB0\n[SERVICE]\nSERVICEVIEW=") + (serviceView ? "1" : "0") + "\n");
        CreateForm();
        port.Arrive("I:" + model + ":12:123456\r\n");
        form->show();
        TSLDriver& driver = *form->Driver;
        ASSERT_TRUE(driver.DeviceValid);
        driver.RemoteMode = true;
        driver.ServiceMode = serviceView;
        driver.Switches[7] = true;
        driver.OutputPower = 409.5f;  // three hexadecimal digits of tenths of a milliwatt
        driver.Temperature = 255;
        driver.OpticalUnit.Attenuator = true;
        driver.OpticalUnit.Wavelength = 1550;
        for (int n = 1; n <= 4; ++n) driver.Channel(n).Installed = true;
        form->OpticalUnitChanged();
        form->RefreshDisplay();
    }
};

TEST_F(CaptionFitTest, MainWindowTextsFitInEachView) {
    struct Case {
        const char* name;
        const char* model;
        bool serviceView;
    };
    const Case cases[] = {
        {"user view, four SLDs", "QVM-Q", false},
        {"service view, four SLDs", "QVM-Q", true},
        {"user view, one SLD", "QVM-S", false},
        {"service view, one SLD", "QVM-S", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartMainWindow(c.model, c.serviceView);
        EXPECT_THAT(UsedFamily(*form), kSansSerif) << "scripts/setup.sh installs the stand-in fonts";
        EXPECT_THAT(CaptionCheck(*form).Misfits(), IsEmpty());
        form.reset();
    }
}

TEST_F(CaptionFitTest, TheOneSldLabelIsShownWhole) {
    StartMainWindow("QVM-S", false);
    const QLabel& label = *form->SldLabels[1];
    ASSERT_EQ(label.text(), "SLD On/Off");
    EXPECT_GE(label.width(), QFontMetrics(label.font()).horizontalAdvance(label.text()));
    EXPECT_LE(label.geometry().right(), form->SldButtons[1]->x()) << "the label stops short of its button";

    // A four-SLD instrument afterwards gets the designed rows back, arrows beside the labels.
    form->Driver->Close();
    port.Arrive("I:QVM-Q:12:123456\r\n");
    form->Driver->Open("ttyUSB0");
    ASSERT_EQ(form->Driver->ChannelCount, 4);
    for (int n = 1; n <= 4; ++n) {
        const auto i = static_cast<std::size_t>(n);
        EXPECT_EQ(form->Arrows[i + 4]->x(), form->SldLabels[i]->geometry().right() + 1 + 3) << n;
        EXPECT_LT(form->Arrows[i + 4]->geometry().right(), form->SldButtons[i]->x()) << n;
    }
}

TEST_F(CaptionFitTest, SettingsAndServiceWindowTextsFit) {
    CreateForm();
    TSettingsForm settings(context);
    settings.show();
    EXPECT_THAT(UsedFamily(settings), kSansSerif);
    EXPECT_THAT(CaptionCheck(settings).Misfits(), IsEmpty());

    TServiceModeForm service(*form);
    service.show();
    // Values as long as the instrument's fields make them.
    const char* const values[] = {"123456", "ACC", "65535", "6553.5", "6553.5", "65535", "65535", "4294967295"};
    for (int row = 0; row < 8; ++row) service.ValueListEditor1->SetValue(row, values[row]);
    EXPECT_THAT(UsedFamily(service), kSansSerif);
    EXPECT_THAT(CaptionCheck(service).Misfits(), IsEmpty());
}

// The report's columns line up only while every cell is narrower than a tab stop.
TEST_F(CaptionFitTest, SelfTestReportCellsStayWithinTheirTabStops) {
    TSelfTestForm selfTest(context);
    const QTextEdit& report = *selfTest.RichEdit1;
    EXPECT_THAT(UsedFamily(report), kFixedPitch);

    // A four-SLD report, its tabs written as \t, and the longest power a reply can carry.
    std::ifstream in(kDataDir / "selftest_report_four_sld.txt");
    std::vector<std::string> cells{"Output power 409.5 mW"};
    const std::string tab = "\\t";
    for (std::string line; std::getline(in, line);) {
        for (std::size_t end = line.find(tab); end != std::string::npos; end = line.find(tab)) {
            cells.push_back(line.substr(0, end));
            line.erase(0, end + tab.size());
        }
    }
    ASSERT_GT(cells.size(), 40u);
    const QFontMetrics metrics(report.font());
    for (const std::string& cell : cells)
        EXPECT_LT(metrics.horizontalAdvance(QString::fromStdString(cell)), report.tabStopDistance()) << cell;
}

}  // namespace
}  // namespace qv::test
