// The plot of the session. The main window collects the values as they come (see
// the poll cycle and the recording step) whether the plot window is open or not;
// the small "Plot" button in the free strip below the buttons, and Ctrl+P, open
// the window over them.
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>

#include "MainUnit.h"
#include "shared_ui/guarded.h"
#include "shared_ui/make_control.h"
#include "shared_ui/window_placement.h"
#include "plot/ui/PlotUnit.h"

namespace qv {

void TMainForm::PlotFormDeleter::operator()(TPlotForm* form) const { delete form; }

void TMainForm::CreatePlotControls() {
    PlotButton = Make<QPushButton>(UserPanel, "PlotButton", QRect(12, 203, 105, 20), QStringLiteral("Plot"));
    PlotButton->setFocusPolicy(Qt::TabFocus);
    PlotButton->setToolTip(QStringLiteral("Output power, temperature and recorded values over time (Ctrl+P)"));
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_P), this);
    shortcut->setObjectName(QStringLiteral("PlotShortcut"));
    Dialogs& dialogs = Context.dialogs;
    auto open = [this, &dialogs] { Guarded(dialogs, [this] { PlotButtonClick(); }); };
    connect(PlotButton, &QPushButton::clicked, this, open);
    connect(shortcut, &QShortcut::activated, this, open);
}

void TMainForm::PlotButtonClick() {
    if (!PlotForm) {
        // Owned by the main window like the other windows: no task-bar entry of
        // its own, and it first appears over the main window.
        PlotForm.reset(new TPlotForm(Context, Plot, this));
        CentreOnOwnerAtFirstShowing(*PlotForm);
    }
    PlotForm->show();
    PlotForm->raise();
    PlotForm->activateWindow();
}

}  // namespace qv
