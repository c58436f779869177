/*
 * Implements an editable two-column grid whose value cells may carry a "..." button. The grid
 * holds the cells and the per-row properties; its delegate reads those properties to draw the
 * button, build the line editor and catch clicks, and emits the grid's signals itself. The
 * delegate also remembers the open editor, which lets Value return text that is still being typed.
 * Keys are reported from two places, the delegate's event filter while an editor is open and the
 * grid's keyPressEvent otherwise, so that a key is not reported twice.
 */
#include "value_list_editor.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

#include <algorithm>

namespace qv {

namespace {

constexpr int kButtonWidth = 16;

bool IsEnter(const QKeyEvent& event) { return event.key() == Qt::Key_Return || event.key() == Qt::Key_Enter; }

// QRect::right() is the last pixel inside the cell, hence the + 1: a cell from x = 100 with width
// 80 ends at 179, and its button covers 164 to 179, 16 pixels. Painting and hit testing share this
// area and must stay in step.
QRect ButtonPart(const QRect& cell) {
    return QRect(cell.right() - kButtonWidth + 1, cell.top(), kButtonWidth, cell.height());
}

}  // namespace

// A character outside Latin-1 also comes back as 0, so a handler cannot tell it from a key without
// text.
char TypedCharacter(const QKeyEvent& event) {
    if (IsEnter(event)) return 13;
    const QString text = event.text();
    return text.isEmpty() ? char(0) : text.at(0).toLatin1();
}

// Paints the "..." buttons, makes the in-place editors with the row's properties,
// and reports the keys typed into an editor before the editor acts on them.
class ValueCellDelegate : public QStyledItemDelegate {
public:
    explicit ValueCellDelegate(TValueListEditor& grid) : QStyledItemDelegate(&grid), grid_(grid) {}

    // Qt declares this function const, so the record of the open editor and its row is kept in
    // mutable members. Properties are read when the editor is made; changing them later does not
    // affect one already open.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const TValueListEditor::TItemProp& props = grid_.ItemProps(index.row());
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("InplaceEditor"));
        editor->setFrame(false);
        editor->setReadOnly(props.ReadOnly);
        if (props.MaxLength > 0) editor->setMaxLength(props.MaxLength);
        editorRow_ = index.row();
        editor_ = editor;
        return editor;
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QRect area = option.rect;
        // The editor stops short of the button, which therefore stays visible and clickable during
        // editing.
        if (HasButton(index)) area.setRight(area.right() - kButtonWidth);
        editor->setGeometry(area);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (!HasButton(index)) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem textPart(option);
        textPart.rect.setRight(textPart.rect.right() - kButtonWidth);
        QStyledItemDelegate::paint(painter, textPart, index);
        QStyleOptionButton button;
        button.rect = ButtonPart(option.rect);
        button.text = QStringLiteral("...");
        button.state = QStyle::State_Enabled | QStyle::State_Raised;
        if (pressedRow_ == index.row()) button.state |= QStyle::State_Sunken;
        QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
    }

    // A click on the button takes two events: the press marks the row, and a release over the same
    // row's button emits the signal. A release elsewhere clears the mark and emits nothing.
    // Returning true for both keeps the view from opening the in-place editor with the same click.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // Qt delivers the second press of a quick pair as a double click; unless it counts as a
        // press, the second click would be lost.
        const bool press = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        const bool release = event->type() == QEvent::MouseButtonRelease;
        if ((press || release) && HasButton(index)) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton && ButtonPart(option.rect).contains(mouse->position().toPoint())) {
                if (press) {
                    pressedRow_ = index.row();
                    // Handlers of editButtonClicked take the row from currentRow(), so it has to
                    // be current before the signal goes out.
                    grid_.setCurrentCell(index.row(), TValueListEditor::kValueColumn);
                } else if (pressedRow_ == index.row()) {
                    // The mark is cleared and a repaint requested before the signal, since a
                    // handler may run a dialog before it returns and the button would stay drawn
                    // as pressed meanwhile.
                    pressedRow_ = -1;
                    grid_.viewport()->update();
                    emit grid_.editButtonClicked();
                }
                return true;
            }
        }
        if (release) pressedRow_ = -1;
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

    // The grid's key handler sees every key of the editor first; the editor then
    // acts on it as usual (Enter ends the editing).
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            // The handler runs arbitrary code and may delete the editor; the guard then turns
            // null, and the base class is not handed a dangling pointer.
            const QPointer<QObject> guard(object);
            emit grid_.keyTyped(TypedCharacter(*static_cast<QKeyEvent*>(event)));
            if (!guard) return true;  // the editor went while the key was handled
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        // The base class deletes the editor later, not at once, so the QPointer alone would still
        // offer a closing editor to Value. The comparison keeps a newer editor's record intact.
        if (editor == editor_) editor_ = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    QLineEdit* OpenEditor(int row) const { return row == editorRow_ ? editor_.data() : nullptr; }

private:
    bool HasButton(const QModelIndex& index) const {
        return index.column() == TValueListEditor::kValueColumn && grid_.ItemProps(index.row()).EditButton;
    }

    TValueListEditor& grid_;
    mutable QPointer<QLineEdit> editor_;
    mutable int editorRow_ = -1;
    int pressedRow_ = -1;
};

TValueListEditor::TValueListEditor(const QStringList& keys, QWidget* parent)
    : QTableWidget(static_cast<int>(keys.size()), 2, parent), props_(static_cast<std::size_t>(keys.size())) {
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The value column ends at the grid's edge (updateGeometries): nothing lies beyond it to scroll to.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(18);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // The view does not take ownership of a delegate; the grid is its QObject parent and deletes
    // it. Value casts itemDelegate() to this class, so no other delegate type may be installed.
    setItemDelegate(new ValueCellDelegate(*this));
    for (int row = 0; row < rowCount(); ++row) {
        auto* key = new QTableWidgetItem(keys[row]);
        // Leaving out ItemIsEditable keeps the keys fixed; value items keep the default flags,
        // which allow editing.
        key->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(row, kKeyColumn, key);
        setItem(row, kValueColumn, new QTableWidgetItem(QString()));
    }
    setCurrentCell(0, kValueColumn);
}

void TValueListEditor::SetKeyColumnWidth(int width) {
    setColumnWidth(kKeyColumn, std::max(width, sizeHintForColumn(kKeyColumn)));
    FitValueColumn();
}

void TValueListEditor::FitValueColumn() {
    // With a viewport of 300 and a key column of 120 the value column gets 180; a key column wider
    // than the viewport leaves 0, not a negative width.
    const int width = std::max(0, viewport()->width() - columnWidth(kKeyColumn));
    if (columnWidth(kValueColumn) != width) setColumnWidth(kValueColumn, width);
}

void TValueListEditor::updateGeometries() {
    // The base class goes first because showing or hiding the vertical scroll bar changes the
    // viewport width that the fit is computed from.
    QTableWidget::updateGeometries();
    FitValueColumn();
}

// Both overloads throw std::out_of_range for a row outside the grid, so callers check a row that
// may be -1 first.
TValueListEditor::TItemProp& TValueListEditor::ItemProps(int row) { return props_.at(static_cast<std::size_t>(row)); }

const TValueListEditor::TItemProp& TValueListEditor::ItemProps(int row) const {
    return props_.at(static_cast<std::size_t>(row));
}

QString TValueListEditor::Key(int row) const {
    const QTableWidgetItem* cell = item(row, kKeyColumn);
    return cell ? cell->text() : QString();
}

// Typed text reaches the cell when editing ends, so a handler running on Enter would read the old
// value from the cell; the open editor is asked first.
QString TValueListEditor::Value(int row) const {
    if (EditorMode() && currentRow() == row) {
        if (QLineEdit* editor = static_cast<const ValueCellDelegate*>(itemDelegate())->OpenEditor(row))
            return editor->text();
    }
    const QTableWidgetItem* cell = item(row, kValueColumn);
    return cell ? cell->text() : QString();
}

void TValueListEditor::SetValue(int row, const QString& text) {
    if (QTableWidgetItem* cell = item(row, kValueColumn)) cell->setText(text);
}

bool TValueListEditor::EditorMode() const {
    return state() == QAbstractItemView::EditingState && currentColumn() == kValueColumn;
}

QRect TValueListEditor::EditButtonRect(int row) const {
    // The range test must precede ItemProps, which throws. A row without a button gives an empty
    // rectangle.
    if (row < 0 || row >= rowCount() || !ItemProps(row).EditButton) return QRect();
    return ButtonPart(visualItemRect(item(row, kValueColumn)));
}

void TValueListEditor::keyPressEvent(QKeyEvent* event) {
    // While an editor is open, the keys that reach the grid are the ones the editor
    // passed on; the delegate has reported them already.
    if (state() != QAbstractItemView::EditingState) emit keyTyped(TypedCharacter(*event));
    // Enter opens the editor of a value cell, as the grid's keyboard users expect;
    // a second Enter inside the editor then acts on it.
    if (IsEnter(*event) && state() != QAbstractItemView::EditingState && currentColumn() == kValueColumn) {
        // Returning here keeps the Enter that opened the editor from being handled again by the
        // table.
        edit(currentIndex());
        return;
    }
    QTableWidget::keyPressEvent(event);
}

}  // namespace qv
