// A titled group of radio items of which at most one is chosen, addressed by index.
#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

namespace qv {

class TRadioGroup : public QGroupBox {
    Q_OBJECT

public:
    explicit TRadioGroup(const QString& title, QWidget* parent = nullptr);

    // Replaces the items; none is chosen afterwards.
    void setItems(const QStringList& items);
    int count() const;
    // The chosen item, -1 when none.
    int ItemIndex() const;
    // Chooses item index; an index outside the items chooses none.
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

signals:
    void itemIndexChanged(int index);

private:
    QButtonGroup* group_;
};

}  // namespace qv
