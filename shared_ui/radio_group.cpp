/*
 * Keeps radio buttons whose ids in the button group are their indexes, so the group itself holds
 * the choice and no second copy can go stale. Clicks and setItemIndex both report through
 * itemIndexChanged; setItems replaces the buttons without reporting.
 */
#include "radio_group.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace qv {

TRadioGroup::TRadioGroup(const QString& title, QWidget* parent) : QGroupBox(title, parent), group_(new QButtonGroup(this)) {
    group_->setExclusive(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setSpacing(0);
    // idClicked comes only from clicks, not from setChecked, so setItemIndex has to emit for
    // itself.
    connect(group_, &QButtonGroup::idClicked, this, &TRadioGroup::itemIndexChanged);
}

void TRadioGroup::setItems(const QStringList& items) {
    for (QAbstractButton* button : group_->buttons()) {
        group_->removeButton(button);
        delete button;
    }
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        group_->addButton(button, i);
        layout()->addWidget(button);
    }
}

int TRadioGroup::count() const { return static_cast<int>(group_->buttons().size()); }

int TRadioGroup::ItemIndex() const { return group_->checkedId(); }

void TRadioGroup::setItemIndex(int index) {
    if (index == ItemIndex()) return;
    if (index >= 0 && index < count()) {
        group_->button(index)->setChecked(true);
    } else if (QAbstractButton* checked = group_->checkedButton()) {
        // An exclusive group refuses to uncheck its last button.
        group_->setExclusive(false);
        checked->setChecked(false);
        group_->setExclusive(true);
    }
    // Reports what is now chosen, not what was asked: with three items, index 7 clears the choice
    // and sends -1.
    emit itemIndexChanged(ItemIndex());
}

QRadioButton* TRadioGroup::item(int index) const { return qobject_cast<QRadioButton*>(group_->button(index)); }

}  // namespace qv
