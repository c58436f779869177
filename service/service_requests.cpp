// What the service staff ask for: each action writes one command into the main
// window's PendingServiceCommand, which the poll cycle sends while the device is in
// service mode. A new command replaces one not yet sent.
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

#include "ServiceModeUnit.h"
#include "console/MainUnit.h"
#include "driver/commands.h"
#include "service_values.h"
#include "value_list_editor.h"

namespace qv {

namespace {

std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// The parameters "Get Data" asks for, in turn: 0 to 6, then the operating time.
constexpr int kLastBeforeOperatingTime = service::kLastValueRow;

}  // namespace

bool TServiceModeForm::AskFor(const std::string& prompt, std::string& value) {
    return main_.Context.dialogs.InputQuery(Bytes(main_.windowTitle()) + " Service mode", prompt, value);
}

void TServiceModeForm::Queue(const std::string& command) { main_.PendingServiceCommand = command; }

// Starts a chain in which each decoded reply queues the next request. The hook and the counter are
// set before the first command is queued, so the first reply finds the chain standing at parameter
// 0.
void TServiceModeForm::GetParamDataButtonClick() {
    const int sld = ChosenSld();
    if (sld == 0) return;
    parametrHook_ = ParametrHook::RequestNextParametr;
    main_.Driver->OnParametrChanged = [this](TSLDriver&) { ParametrChanged(); };
    RequestedParametr = 0;
    Queue(cmd::ServiceParameter(sld, RequestedParametr));
}

void TServiceModeForm::ParametrChanged() {
    if (parametrHook_ == ParametrHook::RequestNextParametr)
        RequestNextParametr();
    else
        ShowParametrs();
}

// Runs once per reply. The replies to 0 through 5 queue 1 through 6; after the reply to 6 the
// counter reaches 7 and jumps to 9, the operating time's table entry. The hook changes in that
// same step, so the reply to 9 redraws the grid and queues nothing.
void TServiceModeForm::RequestNextParametr() {
    ShowParametrs();
    ++RequestedParametr;
    if (RequestedParametr == kLastBeforeOperatingTime + 1) {
        RequestedParametr = service::kOperatingTimeParametr;
        parametrHook_ = ParametrHook::ShowParametrs;
    }
    // The SLD is read afresh: a change of choice carries on with the new SLD.
    if (const int sld = ChosenSld()) Queue(cmd::ServiceParameter(sld, RequestedParametr));
}

void TServiceModeForm::ValueListEditor1EditButtonClick() {
    TValueListEditor& grid = *ValueListEditor1;
    const int row = grid.currentRow();
    if (row < 0 || row >= grid.rowCount()) return;
    const std::string key = Bytes(grid.Key(row));
    const std::string prompt =
        row == service::kOperationModeRow ? "Enter 1 for ACC mode, 0 for APC mode" : "Enter new value of " + key;
    std::string value = Bytes(grid.Value(row));
    if (!AskFor(prompt, value)) return;
    const int sld = ChosenSld();
    if (sld == 0) return;
    const TSLDriver& driver = *main_.Driver;
    // Row 7 shows table entry 9, so its row number must not index the table; its 1.0 goes unused,
    // as no command is built for that row. In rows 2 to 6, 150.5 typed at a scale of 0.1 becomes
    // raw 1505.
    const double scale =
        row <= service::kLastValueRow ? driver.Channel(sld).ServiceTable[static_cast<std::size_t>(row)].Scale : 1.0;
    const std::string command = service::ServiceParameterCommand(sld, row, value, scale, key, driver.FormatSettings);
    // The operating time row yields an empty command; queuing it would wipe out one still waiting
    // to be sent.
    if (!command.empty()) Queue(command);
}

// The grid reports Enter before it opens the in-place editor, so that first Enter does nothing
// here; the next one, typed in the editor, brings up the input box.
void TServiceModeForm::ValueListEditor1KeyPress(char Key) {
    if (Key == 13 && ValueListEditor1->EditorMode()) ValueListEditor1EditButtonClick();
}

void TServiceModeForm::RadioGroup1Click() { ShowParametrs(); }

void TServiceModeForm::Button1Click() {
    std::string value = Bytes(PowerLimitLabel->text());
    if (!AskFor("Enter new value of power limit", value)) return;
    // The conversion throws on a negative number or on text that is no integer, before Queue runs,
    // so a waiting command survives a bad entry.
    Queue(service::PowerLimitCommand(value));
}

void TServiceModeForm::SetOUConfigurationButtonClick() {
    std::uint8_t flags = 0;
    for (int bit = 0; bit < 8; ++bit) {
        const QListWidgetItem* item = OpticalUnitTypeCheckListBox->item(bit);
        // Item n sets bit n: with SLD 1, SLD 3 and the isolator ticked, bits 0, 2 and 4 give 1 + 4
        // + 16 = 21.
        if (item && item->checkState() == Qt::Checked) flags = static_cast<std::uint8_t>(flags | (1u << bit));
    }
    Queue(service::OpticalUnitCommand(flags, Bytes(ouWavelengthEdit->text()), Bytes(OuSerialEdit->text())));
}

void TServiceModeForm::SaveButtonClick() { Queue(cmd::SaveSettings()); }

void TServiceModeForm::BitBtn1Click() { main_.BitBtn1Click(); }

void TServiceModeForm::LocalButtonClick() { close(); }

}  // namespace qv
