// What the service mode window shows of the device model. These run inside the
// poll cycle's reply handling: they only write controls, never send or wait.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "ServiceModeUnit.h"
#include "console/MainUnit.h"
#include "service_values.h"
#include "value_list_editor.h"

namespace qv {

namespace {

QString Text(const std::string& bytes) { return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())); }

void Tick(QListWidget& list, int index, bool ticked) {
    if (QListWidgetItem* item = list.item(index)) item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

void TServiceModeForm::ShowOpticalUnit() {
    const TSLDriver& driver = *main_.Driver;
    const TOpticalUnit& unit = driver.OpticalUnit;
    QListWidget& items = *OpticalUnitTypeCheckListBox;
    for (int n = 1; n <= 4; ++n) Tick(items, n - 1, driver.Channel(n).Installed);
    Tick(items, 4, unit.Isolator);
    Tick(items, 5, unit.PowerMonitor);
    Tick(items, 6, unit.Attenuator);
    Tick(items, 7, unit.Modulator);
    ouWavelengthEdit->setText(QString::number(unit.Wavelength));
    ouFvEdit->setText(QString::number(unit.Firmware));
    OuSerialEdit->setText(Text(unit.Serial));
    PowerLimitChanged();
}

void TServiceModeForm::ShowParametrs() {
    const int sld = ChosenSld();
    if (sld == 0) return;
    const TSLDriver& driver = *main_.Driver;
    TValueListEditor& grid = *ValueListEditor1;
    for (int row = 0; row <= service::kLastValueRow; ++row) grid.SetValue(row, Text(driver.FormatParametr(sld, row, true)));
    grid.SetValue(service::kOperatingTimeRow, Text(driver.FormatParametr(sld, service::kOperatingTimeParametr, true)));
    // A mode value without a text in the pick list keeps its number, so that an
    // unexpected value stays in sight.
    const QStringList& modes = grid.ItemProps(service::kOperationModeRow).PickList;
    const std::int32_t mode = driver.Channel(sld).ServiceTable[service::kOperationModeRow].Value;
    if (mode >= 0 && mode < modes.size()) grid.SetValue(service::kOperationModeRow, modes[mode]);
}

void TServiceModeForm::PowerLimitChanged() { PowerLimitLabel->setText(QString::number(main_.Driver->PowerLimit)); }

}  // namespace qv
