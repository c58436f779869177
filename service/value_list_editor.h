// A name/value grid: one row per key, the key in the first column and its value in
// the second. Each row has its own properties: a "..." button in the value cell, a
// read-only value, a length limit for the in-place editor and a pick list.
#pragma once

#include <QStringList>
#include <QTableWidget>

#include <vector>

namespace qv {

class TValueListEditor : public QTableWidget {
    Q_OBJECT

public:
    struct TItemProp {
        bool EditButton = false;  // a "..." button in the value cell
        bool ReadOnly = false;    // the in-place editor shows the value but does not change it
        int MaxLength = 0;        // of the in-place editor; 0 for no limit
        QStringList PickList;
    };

    static constexpr int kKeyColumn = 0;
    static constexpr int kValueColumn = 1;

    TValueListEditor(const QStringList& keys, QWidget* parent = nullptr);

    // The key column keeps the given width, or more where a key needs it; the
    // value column takes the rest of the grid and follows its size.
    void SetKeyColumnWidth(int width);

    TItemProp& ItemProps(int row);
    const TItemProp& ItemProps(int row) const;

    QString Key(int row) const;
    // The value text of the row; while its in-place editor is open, what the editor shows.
    QString Value(int row) const;
    void SetValue(int row, const QString& text);
    // An in-place editor is open on a value cell.
    bool EditorMode() const;
    // The area of the "..." button in a value cell, in viewport coordinates.
    QRect EditButtonRect(int row) const;

signals:
    // The "..." button of the current row was pressed.
    void editButtonClicked();
    // A key was typed in the grid or in its in-place editor, before the grid acts
    // on it; Enter comes as 13.
    void keyTyped(char key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Runs whenever the grid's size or its scroll bars change.
    void updateGeometries() override;

private:
    void FitValueColumn();

    friend class ValueCellDelegate;
    std::vector<TItemProp> props_;
};

// Enter as the character code the grid's key handler receives; other keys by their
// first character, 0 for keys without one.
char TypedCharacter(const QKeyEvent& event);

}  // namespace qv
