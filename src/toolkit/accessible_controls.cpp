// What screen readers are told by line edits and our drop-down lists.
#include "control_widgets.h"

#include <QAccessibleWidget>
#include <QAbstractItemView>

namespace tk::detail {
namespace {

// One line of text as Orca reads it. Qt 6.4's line edit gives every character a
// text-attribute run of length zero, and Orca, which splits a line at those runs, dropped the
// last character ("Aucun fichie"): here the whole line is one run.
class LineText : public QAccessibleTextInterface {
public:
    // Answers for a text without caret or selection, which the combo box keeps;
    // AccessibleTextField overrides them down to scrollToSubstring with the state of its field.
    void selection(int, int *start, int *end) const override { *start = *end = 0; }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &) const override { return -1; }
    void scrollToSubstring(int, int) override {}

    // `end` is exclusive: 2 to 5 gives the three characters at 2, 3 and 4.
    QString text(int start, int end) const override { return line().mid(start, end - start); }
    int characterCount() const override { return int(line().size()); }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *start, int *end) const override {
        // For these boundaries the line is the whole answer, so the offset is not looked at.
        if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary ||
            boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = characterCount();
            return line();
        }
        // An offset of -2 means the caret: it is replaced by the real position before Qt's own
        // code looks for the character or word there.
        return QAccessibleTextInterface::textAtOffset(offset == -2 ? cursorPosition() : offset, boundary, start, end);
    }

    QString attributes(int offset, int *start, int *end) const override {
        *start = 0;
        *end = characterCount();
        // The offset just after the last character still belongs to the run, as the caret can
        // stand there: with 13 characters, 0 to 13 answer the run 0-13, and 14 an empty run at 14.
        if (offset < 0 || offset > *end)
            *start = *end = offset;
        return {};
    }

protected:
    // The single source of the text: content, length and runs are computed from it at each call,
    // so they agree without anything being cached.
    virtual QString line() const = 0;
};

class AccessibleTextField : public QAccessibleWidget, public LineText, public QAccessibleEditableTextInterface {
public:
    explicit AccessibleTextField(QLineEdit *field) : QAccessibleWidget(field, QAccessible::EditableText) {}

    // The caller casts the void pointer back to the interface it asked for. With several base
    // classes each has its own address, so the static_cast to that exact base is required.
    void *interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        // A read-only field offers no editing interface. The test is made at each request, so it
        // follows a later change of the field.
        if (type == QAccessible::EditableTextInterface && !field()->isReadOnly())
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = field()->isReadOnly();
        s.editable = !field()->isReadOnly();
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        // The value goes through line(), so a field that masks its input gives an empty one.
        return t == QAccessible::Value ? line() : QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString &text) override {
        if (t != QAccessible::Value)
            QAccessibleWidget::setText(t, text);
        else if (!field()->isReadOnly())
            field()->setText(text);
    }
    using LineText::text;

    void selection(int index, int *start, int *end) const override {
        *start = *end = 0;
        // A line edit has at most one selection, index 0. Its end is exclusive: "abc" selected
        // from 3 gives 3 and 6.
        if (index == 0 && field()->hasSelectedText()) {
            *start = field()->selectionStart();
            *end = *start + int(field()->selectedText().size());
        }
    }
    int selectionCount() const override { return field()->hasSelectedText() ? 1 : 0; }
    // Replaces the present selection, since the field can hold only one.
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { field()->deselect(); }
    // Qt wants a length where the interface gives an end: 3 to 7 becomes start 3, length 4.
    void setSelection(int, int start, int end) override { field()->setSelection(start, end - start); }
    int cursorPosition() const override { return field()->cursorPosition(); }
    void setCursorPosition(int position) override { field()->setCursorPosition(position); }
    // A line edit scrolls to keep its caret in view, so moving the caret to the end of the
    // substring brings it into sight; any selection is lost.
    void scrollToSubstring(int, int end) override { field()->setCursorPosition(end); }
    int offsetAtPoint(const QPoint &point) const override {
        // The interface speaks in screen coordinates, the field in its own.
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }

    QRect characterRect(int offset) const override {
        const QString shown = line();
        // The place after the last character has no rectangle, nor has any offset when line() is
        // empty.
        if (offset < 0 || offset >= shown.size())
            return {};
        const QFontMetrics metrics = field()->fontMetrics();
        // Where an unscrolled field draws its text.
        const QRect area = field()->contentsRect().marginsRemoved(field()->textMargins());
        // The left edge is the width of the text before the character: nothing is added for offset
        // 0, the width of the first three characters for offset 3.
        const QRect local(area.x() + 2 + metrics.horizontalAdvance(shown.left(offset)), area.y(),
                          metrics.horizontalAdvance(shown.at(offset)), area.height());
        return QRect(field()->mapToGlobal(local.topLeft()), local.size());
    }

    // Deleting is replacing by nothing, and inserting is replacing an empty range, so the
    // read-only test in replaceText covers all three.
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString &text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString &text) override {
        // setText replaces the whole content: it moves the caret to the end, clears the undo
        // history and emits textChanged but not textEdited.
        if (!field()->isReadOnly())
            field()->setText(field()->text().replace(start, end - start, text));
    }

protected:
    // Only the Normal echo mode gives the text away; a password field reads as an empty line with
    // a character count of 0.
    QString line() const override { return field()->echoMode() == QLineEdit::Normal ? field()->text() : QString(); }

private:
    // The cast holds because the constructor accepts nothing but a QLineEdit.
    QLineEdit *field() const { return static_cast<QLineEdit *>(widget()); }
};

// A drop-down list keeps its label as its name whatever row is chosen (Qt renames it after the
// row), and shows that row as its text, which is where Orca looks for a combo box's value.
class AccessibleComboBox : public QAccessibleWidget, public LineText {
public:
    explicit AccessibleComboBox(ComboBox *combo) : QAccessibleWidget(combo, QAccessible::ComboBox) {}

    void *interface_cast(QAccessible::InterfaceType type) override {
        // Text only, without the editing interface: the row is changed through the list.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? combo()->currentText() : QAccessibleWidget::text(t);
    }
    using LineText::text;

    // The popup list, as Qt's own combo box has it.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override {
        // The view is the only child, and indexOfChild must give the same answer in reverse.
        return index == 0 ? QAccessible::queryAccessibleInterface(combo()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        return child && child->object() == combo()->view() ? 0 : -1;
    }

    QStringList actionNames() const override { return {showMenuAction()}; }
    void doAction(const QString &action) override {
        // Press is accepted too, although actionNames lists only the menu action.
        if (action == showMenuAction() || action == pressAction())
            combo()->showPopup();
    }

protected:
    QString line() const override { return combo()->currentText(); }

private:
    ComboBox *combo() const { return static_cast<ComboBox *>(widget()); }
};

// Qt calls this with the object's class name, then with those of its base classes, until a factory
// returns an interface; the caller takes ownership of it.
QAccessibleInterface *ControlFactory(const QString &className, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    // Every line edit, ours and those of Qt's boxes (their class names come up the hierarchy).
    if (className == QLatin1String(TextField::staticMetaObject.className()) || className == QLatin1String("QLineEdit"))
        return new AccessibleTextField(static_cast<QLineEdit *>(object));
    if (className == QLatin1String(ComboBox::staticMetaObject.className()))
        return new AccessibleComboBox(static_cast<ComboBox *>(object));
    // Null leaves the object to the next class name or to Qt's own factories.
    return nullptr;
}

}  // namespace

// Qt keeps the interface it has made for an object, so this must run before the controls are first
// queried.
void InstallAccessibleControls() { QAccessible::installFactory(ControlFactory); }

}  // namespace tk::detail
