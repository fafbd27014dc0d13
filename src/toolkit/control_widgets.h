// Internal: the widgets behind our one-line text fields and drop-down lists. They are classes
// of their own so that screen readers get our accessible interfaces for them
// (accessible_controls.cpp).
#pragma once

#include <QComboBox>
#include <QLineEdit>

namespace tk::detail {

// Qt 6.4 reports a caret move or a selection of a line edit that Tab enters before the field's
// focus; the screen reader then takes the field as already focused and never names it. So a
// field settles its pending caret report silently whenever the program sets its text, and Tab
// does not select the text on the way in.
class TextField : public QLineEdit {
    Q_OBJECT
public:
    TextField(const QString &text, QWidget *parent);
    void SetTextQuietly(const QString &text);
    // A read-only field shows what it says whole, up to a line of some forty characters.
    QSize minimumSizeHint() const override;

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    void SettleCaretReport();
};

// A closed drop-down list changed from the keyboard tells the screen reader nothing itself, so
// it says its new row; a row chosen in the open list is not said again, since the screen reader
// reads the list's rows and then the box as the focus comes back to it.
// Alt+Down opens the list, as in Qt; Alt+Up on the closed list does nothing, where Qt would
// choose the row above: a change nobody asked for (a sound card, say).
class ComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

void InstallAccessibleControls();

}  // namespace tk::detail
