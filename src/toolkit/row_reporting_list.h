// Internal: lists that tell the screen reader the row they are on when the focus enters them.
#pragma once

#include <QAbstractItemView>
#include <QAccessible>
#include <QItemSelectionModel>
#include <QKeyEvent>

namespace tk::detail {

// Qt names a list that gains the focus and says nothing of its current row until the row
// changes: Tab into a list, or back to it after a box, left the user without the row.
void ReportCurrentRow(QAbstractItemView *view);
// Rows filled into a list leave it without a current row, and the user without the row they
// are on (at start-up, after an import, a sort, a playlist chosen): once the turn's work is
// done, a list still without one, and with nothing selected by the program meanwhile, makes
// its first row current and selected, so that the row a screen reader reads is the row the
// next command acts on. A focused list reads it out as when the focus enters the list; an
// unfocused one stays silent.
void PlaceOnFirstRowLater(QAbstractItemView *view);

// Says the current row as the screen reader reads it, for a key that found it already current.
void SayCurrentRowAgain(QAbstractItemView *view);

// A selection without the focus is quieter, so that the eye finds the focused list: Qt draws
// it in the inactive colours, which are those of the active ones unless set. Called again
// whenever the palette changes (the high-contrast palette came, or went).
void QuietInactiveSelection(QAbstractItemView *view);

// While it lives, screen readers are told nothing when `view` lacks the keyboard focus.
class QuietUnlessFocused {
public:
    explicit QuietUnlessFocused(const QWidget *view);
    ~QuietUnlessFocused();
    QuietUnlessFocused(const QuietUnlessFocused &) = delete;
    QuietUnlessFocused &operator=(const QuietUnlessFocused &) = delete;

private:
    bool quiet_;
    QAccessible::UpdateHandler previous_ = nullptr;
};

template <typename View>
class RowReportingList : public View {
public:
    explicit RowReportingList(QWidget *parent = nullptr) : View(parent) { Quieten(); }

protected:
    void changeEvent(QEvent *event) override {
        View::changeEvent(event);
        if (event->type() == QEvent::PaletteChange && !quietening_)
            Quieten();
    }

    void focusInEvent(QFocusEvent *event) override {
        if (this->currentIndex().isValid()) {
            View::focusInEvent(event);
        } else {
            // Qt makes the first row current here and reports it before the list itself, which
            // made Orca walk three focus changes for one Tab; the row is reported once, below.
            auto previous = QAccessible::installUpdateHandler([](QAccessibleEvent *) {});
            View::focusInEvent(event);
            // The row read is the row the next command acts on.
            const QModelIndex current = this->currentIndex();
            if (current.isValid() && !this->selectionModel()->hasSelection())
                this->selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            QAccessible::installUpdateHandler(previous);
        }
        // Qt announces the list's own focus after this handler; the row must come after it.
        QMetaObject::invokeMethod(this, [this] { ReportCurrentRow(this); }, Qt::QueuedConnection);
    }

    // Home or End on the row already current moves nothing, and Qt tells nothing: the user, who
    // pressed it to hear where the list begins or ends, hears the row again.
    void keyPressEvent(QKeyEvent *event) override {
        const QModelIndex before = this->currentIndex();
        View::keyPressEvent(event);
        const bool homeOrEnd = event->key() == Qt::Key_Home || event->key() == Qt::Key_End;
        if (homeOrEnd && event->modifiers() == Qt::NoModifier && before.isValid() && this->currentIndex() == before)
            SayCurrentRowAgain(this);
    }

    // Qt reports a new current row as the focus, and a selection, whether or not the list has
    // the keyboard: a list the program refills or selects in while the user is elsewhere (the
    // stations under a country being chosen, the favourites after a button) took the screen
    // reader there. Such a list stays silent; it reports its row when the focus comes to it.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override {
        QuietUnlessFocused quiet(this);
        View::currentChanged(current, previous);
    }
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override {
        QuietUnlessFocused quiet(this);
        View::selectionChanged(selected, deselected);
    }

private:
    void Quieten() {
        quietening_ = true;  // its own palette change must not come back here
        QuietInactiveSelection(this);
        quietening_ = false;
    }
    bool quietening_ = false;
};

}  // namespace tk::detail
