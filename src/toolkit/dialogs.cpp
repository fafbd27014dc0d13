/*
 * Shows the program's questions, file choosers and pick lists as modal Qt boxes, behind an
 * interface whose implementation can be swapped. A call reaches the installed object through
 * dialogs(), opens a BoxScope, runs the box to its end and turns the outcome into a plain value.
 * Cancelling gives Answer::Cancel, an empty result or -1, depending on the call. The installed
 * object is shared by the whole program and belongs to the UI thread.
 */
#include "dialogs.h"

#include "base/file_pattern.h"
#include "periodic_work.h"
#include "registry.h"
#include "row_reporting_list.h"

#include <QApplication>
#include <QDialog>
#include <QBoxLayout>
#include <QFileDialog>
#include <QInputDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace tk {
namespace {

// Asked afresh for each box, so one opened from another is its child; with no active window it is
// null and the box stands alone.
QWidget *Parent() { return QApplication::activeWindow(); }

// Every box holds the loop (the decks' periodic work goes on meanwhile) and, once closed, gives
// the keyboard back to the control that had it, so a screen reader says where the user is.
class BoxScope {
public:
    // The focus is noted on construction, so the scope must be declared before the box that will
    // take it. It is then also destroyed after the box, when the focus can go back.
    BoxScope() : focus_(QApplication::focusWidget()) {}
    ~BoxScope() {
        // Null when nothing had the focus or when that widget was destroyed while the box was
        // open.
        if (!focus_)
            return;
        // The window is activated first, since a widget receives the keyboard only in the active
        // window. This body runs before hold_ is destroyed, so the loop is still held meanwhile.
        focus_->window()->activateWindow();
        focus_->setFocus(Qt::ActiveWindowFocusReason);
    }
    BoxScope(const BoxScope &) = delete;
    BoxScope &operator=(const BoxScope &) = delete;

private:
    HoldScope hold_;
    QPointer<QWidget> focus_;
};

QMessageBox::Icon QtIcon(Icon icon) {
    switch (icon) {
    case Icon::Information:
        return QMessageBox::Information;
    case Icon::Warning:
        return QMessageBox::Warning;
    case Icon::Error:
        return QMessageBox::Critical;
    case Icon::Question:
        return QMessageBox::Question;
    case Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

Answer Ask(const QString &title, const QString &text, Icon icon, QMessageBox::StandardButtons buttons,
           QMessageBox::StandardButton focused = QMessageBox::NoButton) {
    BoxScope scope;
    QMessageBox box(QtIcon(icon), title, text, buttons, Parent());
    // Without a given button, Qt chooses the default itself.
    if (focused != QMessageBox::NoButton)
        box.setDefaultButton(focused);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Ok:
        return Answer::Ok;
    // Any result other than the three above reads as Cancel, so a caller never takes it for
    // consent.
    default:
        return Answer::Cancel;
    }
}

class QtDialogs : public Dialogs {
public:
    void message(const QString &title, const QString &text, Icon icon) override {
        Ask(title, text, icon, QMessageBox::Ok);
    }
    Answer askYesNo(const QString &title, const QString &text) override {
        return Ask(title, text, Icon::Question, QMessageBox::Yes | QMessageBox::No);
    }
    Answer confirmDeletion(const QString &title, const QString &text) override {
        // No is the default button, so pressing Enter straight away deletes nothing.
        return Ask(title, text, Icon::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    }
    Answer askYesNoCancel(const QString &title, const QString &text, Icon icon) override {
        return Ask(title, text, icon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    }
    Answer confirmYesNoCancel(const QString &title, const QString &text, Icon icon) override {
        return Ask(title, text, icon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::No);
    }
    QString input(const QString &title, const QString &prompt, const QString &preset) override {
        BoxScope box;
        bool ok = false;
        QString text = QInputDialog::getText(Parent(), title, prompt, QLineEdit::Normal, preset, &ok);
        // Cancelling gives a null string; a caller that tests isEmpty() treats it like an empty
        // text confirmed with OK.
        return ok ? text : QString();
    }
    QString openFile(const QString &title, const QString &preset, const QString &pattern) override {
        BoxScope box;
        return QFileDialog::getOpenFileName(Parent(), title, preset, base::QtNameFilters(pattern));
    }
    QStringList openFiles(const QString &title, const QString &preset, const QString &pattern) override {
        BoxScope box;
        return QFileDialog::getOpenFileNames(Parent(), title, preset, base::QtNameFilters(pattern));
    }
    QString saveFile(const QString &title, const QString &preset, const QString &pattern) override {
        BoxScope box;
        return QFileDialog::getSaveFileName(Parent(), title, preset, base::QtNameFilters(pattern));
    }
    QString chooseFolder(const QString &title) override {
        BoxScope box;
        return QFileDialog::getExistingDirectory(Parent(), title);
    }
    int chooseFromList(const QString &title, const QStringList &items) override {
        BoxScope box;
        QDialog dialog(Parent());
        dialog.setWindowTitle(title);
        // The list takes the room the buttons leave; made in the order Tab walks them.
        auto *list = new detail::RowReportingList<QListWidget>(&dialog);
        list->setAccessibleName(title);
        list->addItems(items);
        // With a first row current, Enter can confirm at once; an empty list has no current item
        // and ends in -1 even through OK.
        if (!items.isEmpty())
            list->setCurrentRow(0);
        auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setDefault(true);
        auto *cancel = new QPushButton(QStringLiteral("Annuler"), &dialog);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addItem(detail::ItemFor(ok));
        buttons->addItem(detail::ItemFor(cancel));
        buttons->addStretch();
        auto *column = new QVBoxLayout(&dialog);
        column->addWidget(list, 1);
        column->addLayout(buttons);
        // The size grows where the contents need it: a minimum of 340 by 200 gives 340 by 250.
        dialog.resize(QSize(300, 250).expandedTo(dialog.minimumSizeHint()));
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        QObject::connect(list, &QListWidget::itemActivated, &dialog, &QDialog::accept);
        // Set before exec, so the dialog opens on the list and the arrow keys work immediately.
        list->setFocus();
        if (dialog.exec() != QDialog::Accepted)
            return -1;
        QListWidgetItem *item = list->currentItem();
        // The item is read while the dialog, which owns the list, still exists. A current row that
        // is no longer selected counts as no choice.
        return item && item->isSelected() ? list->row(item) : -1;
    }
};

std::unique_ptr<Dialogs> &Installed() {
    // Built on first use, so it does not depend on the order in which other static objects are
    // initialised.
    static std::unique_ptr<Dialogs> installed = std::make_unique<QtDialogs>();  // UI thread only
    return installed;
}

}  // namespace

Dialogs &dialogs() { return *Installed(); }

// The caller receives ownership of the previous object and can install it again later. References
// obtained from dialogs() before the swap still point to that object and last only as long as it
// does. A null replacement brings back the Qt boxes, so dialogs() has an object to return.
std::unique_ptr<Dialogs> InstallDialogs(std::unique_ptr<Dialogs> replacement) {
    std::unique_ptr<Dialogs> previous = std::move(Installed());
    Installed() = replacement ? std::move(replacement) : std::make_unique<QtDialogs>();
    return previous;
}

}  // namespace tk
