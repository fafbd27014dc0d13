/*
 * Keeps a table from control number to widget, kind and window, and works on the widgets through
 * it. The creation functions build a widget in an open window, register it, then connect its user
 * signals to queued control events that carry the number. The other functions look the number up
 * again on each call and do nothing, or return an empty value, when it is unknown. Setters whose
 * change could raise a signal open a SilentScope first. Functions that read a list first bring in
 * rows still arriving, so positions and counts refer to the whole list.
 */
#include "controls.h"

#include "list_model.h"
#include "list_table.h"
#include "registry.h"
#include "row_reporting_list.h"
#include "control_widgets.h"
#include "base/search_fold.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStyle>

namespace tk {
namespace detail {
namespace {

// The controls by number, and what waits for them; UI thread only, as every widget.
QHash<int, Control> controls;
// An entry leaves when its control is registered. The QPointer turns null if the label is
// destroyed first, and the control then simply gets no name from it.
QHash<int, QPointer<QLabel>> pendingBuddies;  // labels created before the control they name

// "Bibliothèque musicale :" names its control "Bibliothèque musicale".
QString NameFromLabel(QString text) {
    // The ampersand marks the shortcut letter and must not be read out: "&Volume :" becomes
    // "Volume", the loop taking off the colon and then the space before it.
    text.remove('&');
    while (!text.isEmpty() && (text.back() == ':' || text.back().isSpace()))
        text.chop(1);
    return text;
}

// The name is copied from the label at this moment, so a later change of the label's text does not
// reach the control's accessible name.
void NameByLabel(QWidget *widget, QLabel *label) {
    label->setBuddy(widget);
    widget->setAccessibleName(NameFromLabel(label->text()));
}

// Builds a W in the window's client area (W's own arguments first, the parent last) and
// registers it under `number` when it has one; nullptr when the window is not open.
template <typename W, typename... Args>
W *Make(int window, int number, Rect rect, Kind kind, Args &&...args) {
    QWidget *area = ClientArea(window);
    if (!area)
        return nullptr;
    auto *widget = new W(std::forward<Args>(args)..., area);
    // An empty rectangle leaves the geometry alone, for a layout to set.
    if (rect.width > 0 && rect.height > 0)
        widget->setGeometry(rect.x, rect.y, rect.width, rect.height);
    // A negative number means unregistered: such a widget is still shown and owned by the window,
    // but no function taking a control number can reach it.
    if (number >= 0)
        RegisterControl(number, widget, kind, window);
    widget->show();
    return widget;
}

}  // namespace

// An entry can outlive its widget, which goes with its window; the QPointer is then null and the
// control counts as absent. The result points into the hash, so do not keep it across a call that
// may register or free a control.
Control *FindControl(int number) {
    auto it = controls.find(number);
    if (it == controls.end() || !it->widget)
        return nullptr;
    return &it.value();
}

QWidget *ControlWidget(int number) {
    Control *c = FindControl(number);
    return c ? c->widget.data() : nullptr;
}

int ControlNumberOf(const QWidget *widget) {
    for (auto it = controls.cbegin(); it != controls.cend(); ++it)
        if (it->widget == widget)
            return it.key();
    return -1;
}

void RegisterControl(int number, QWidget *widget, Kind kind, int window) {
    // Frees the number before inserting, so the former widget is hidden and scheduled for deletion
    // instead of staying on screen without an entry.
    FreeControl(number);
    controls.insert(number, {widget, kind, window});
    if (QLabel *label = pendingBuddies.take(number))
        NameByLabel(widget, label);
}

}  // namespace detail

using namespace detail;

namespace {

// The casts rely on Kind::ListView being registered only for a ListTable whose model is a
// ListModel, as CreateListView does. Any other kind gives nullptr, which callers use as their test
// for a list view.
ListModel *ModelOf(int control) {
    Control *c = FindControl(control);
    if (!c || c->kind != Kind::ListView)
        return nullptr;
    return static_cast<ListModel *>(static_cast<ListTable *>(c->widget.data())->model());
}

// A list's wait for the rest of its rows, before any read of it; UI thread only.
QHash<int, std::function<void()>> rowsStillArriving;

// A list whose rows are still arriving gets them all before anyone reads it.
Control *ReadableList(int control) {
    if (auto it = rowsStillArriving.find(control); it != rowsStillArriving.end()) {
        // The function is moved out and its entry erased before it runs, so reads it makes of this
        // same list do not call it again, and it may set a new wait.
        std::function<void()> bringAll = std::move(it.value());
        rowsStillArriving.erase(it);
        if (bringAll)
            bringAll();
    }
    // Looked up only now, because the function just run may have changed the table.
    return FindControl(control);
}

template <typename W>
W *As(int control, Kind kind) {
    // The registered kind stands in for a run-time type check, so W must be the class, or a base
    // of the class, created under that kind.
    Control *c = FindControl(control);
    return c && c->kind == kind ? static_cast<W *>(c->widget.data()) : nullptr;
}

}  // namespace

void CreateLabel(int window, const QString &text, Rect rect, int buddy) {
    auto *label = Make<QLabel>(window, -1, rect, Kind::Label, text);
    if (!label || buddy < 0)
        return;
    // A control that exists already is named at once; otherwise the label waits until
    // RegisterControl sees the number. Of two labels waiting for one number, the later replaces
    // the earlier.
    if (QWidget *target = ControlWidget(buddy))
        NameByLabel(target, label);
    else
        pendingBuddies.insert(buddy, label);
}

void CreateTextLabel(int window, int control, const QString &text, Rect rect, bool alignRight) {
    auto *label = Make<QLabel>(window, control, rect, Kind::TextLabel, text);
    if (!label)
        return;
    if (alignRight)
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CreateButton(int window, int control, const QString &text, Rect rect) {
    auto *button = Make<QPushButton>(window, control, rect, Kind::Button, text);
    if (!button)
        return;
    // In a dialog, Qt makes push buttons auto-default, and the focused one would then answer
    // Enter.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [control] { QueueControlEvent(control, ControlClick); });
}

void SetClickHandler(int control, std::function<void()> handler) {
    auto *button = As<QPushButton>(control, Kind::Button);
    if (!button)
        return;
    // Drops all connections of the clicked signal, both the queued event from CreateButton and a
    // handler set earlier, so one click runs one handler.
    QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
    QObject::connect(button, &QPushButton::clicked, button, std::move(handler));
}

void CreateTextField(int window, int control, const QString &text, Rect rect, bool readOnly) {
    auto *field = Make<TextField>(window, control, rect, Kind::TextField, text);
    if (!field)
        return;
    field->setReadOnly(readOnly);
    // textEdited comes from typing and not from setText, so text set by the program raises no
    // event.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [control] { QueueControlEvent(control, ControlTextChanged); });
}

void CreateTextArea(int window, int control, const QString &text, Rect rect) {
    auto *area = Make<QPlainTextEdit>(window, control, rect, Kind::TextArea, text);
    if (!area)
        return;
    // setReadOnly resets the interaction flags to mouse selection alone, so it has to come before
    // the flags below.
    area->setReadOnly(true);
    // A caret the arrow keys move, so a screen reader reads the line it lands on.
    area->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    area->setTabChangesFocus(true);
}

void CreateCheckBox(int window, int control, const QString &text, Rect rect) {
    auto *box = Make<QCheckBox>(window, control, rect, Kind::CheckBox, text);
    if (!box)
        return;
    // clicked is not emitted by setChecked, unlike toggled.
    QObject::connect(box, &QCheckBox::clicked, box, [control] { QueueControlEvent(control, ControlClick); });
}

void CreateTrackBar(int window, int control, Rect rect, int minimum, int maximum) {
    auto *slider = Make<QSlider>(window, control, rect, Kind::TrackBar, Qt::Horizontal);
    if (!slider)
        return;
    // The range is set before connecting: with a range of 10 to 20 the initial value 0 moves to
    // 10, and that change must not look like a user action. Later changes by the program do emit
    // valueChanged, which is why the setters need their SilentScope.
    slider->setRange(minimum, maximum);
    QObject::connect(slider, &QSlider::valueChanged, slider,
                     [control] { QueueControlEvent(control, ControlClick); });
}

void CreateComboBox(int window, int control, Rect rect) {
    auto *combo = Make<ComboBox>(window, control, rect, Kind::ComboBox);
    if (!combo)
        return;
    // activated is emitted for a choice by the user, even of the row already current, and not for
    // setCurrentIndex.
    QObject::connect(combo, &QComboBox::activated, combo, [control] { QueueControlEvent(control, ControlClick); });
}

namespace {

// A list of names (playlists, countries, stations) as wide as a long name in its font, at
// every zoom: the layout gives it no less.
class PlainList : public RowReportingList<QListWidget> {
public:
    using RowReportingList::RowReportingList;
    QSize minimumSizeHint() const override {
        // Twenty average characters, both frame edges and the scroll bar: with 7-pixel characters,
        // a frame of 1 and a bar of 17, that is 140 + 2 + 17 = 159 pixels. The height of 0 below
        // leaves the base class's height as it is.
        const int name = 20 * fontMetrics().averageCharWidth() + 2 * frameWidth() +
                         style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        return RowReportingList::minimumSizeHint().expandedTo(QSize(name, 0));
    }
};

}  // namespace

void CreatePlainList(int window, int control, Rect rect) {
    auto *list = Make<PlainList>(window, control, rect, Kind::PlainList);
    if (!list)
        return;
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // This signal also follows selections made by the program, so code that changes the selection
    // must hold a SilentScope.
    QObject::connect(list, &QListWidget::itemSelectionChanged, list,
                     [control] { QueueControlEvent(control, ControlClick); });
    QObject::connect(list, &QListWidget::itemDoubleClicked, list,
                     [control] { QueueControlEvent(control, ControlDoubleClick); });
}

void CreateListView(int window, int control, Rect rect, const std::vector<Column> &columns, bool multiSelect) {
    auto *view = Make<RowReportingList<ListTable>>(window, control, rect, Kind::ListView);
    if (!view)
        return;
    QStringList titles;
    for (const Column &c : columns)
        titles << c.title;
    // The view owns the model. Setting it also gives the view a new selection model, so the
    // selectionChanged connection below must come after this; replacing the model later would lose
    // that connection.
    view->setModel(new ListModel(titles, view));
    view->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    std::vector<int> characters;
    for (const Column &c : columns)
        characters.push_back(c.characters);
    view->SetColumnWidthsInCharacters(characters);
    QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view,
                     [control] { QueueControlEvent(control, ControlClick); });
    QObject::connect(view, &QAbstractItemView::doubleClicked, view,
                     [control] { QueueControlEvent(control, ControlDoubleClick); });
}

void CreateProgressBar(int window, int control, Rect rect) {
    auto *bar = Make<QProgressBar>(window, control, rect, Kind::ProgressBar);
    if (!bar)
        return;
    // Equal bounds of 0 make Qt show a busy indicator, until SetControlRange gives real bounds.
    bar->setRange(0, 0);
    bar->setValue(0);
}

void FreeControl(int control) {
    auto it = controls.find(control);
    if (it == controls.end())
        return;
    // The pointer is copied because erasing the entry invalidates the iterator. The number is free
    // at once, while deleteLater leaves the widget alive until control returns to the event loop,
    // so a control can be freed from a handler of its own signal.
    QPointer<QWidget> widget = it->widget;
    controls.erase(it);
    if (widget) {
        widget->hide();
        widget->deleteLater();
    }
}

void SetAccessibleName(int control, const QString &name) {
    if (QWidget *w = ControlWidget(control))
        w->setAccessibleName(name);
}

QString ControlText(int control) {
    Control *c = FindControl(control);
    if (!c)
        return {};
    QWidget *w = c->widget;
    switch (c->kind) {
    case Kind::Label:
    case Kind::TextLabel:
        return static_cast<QLabel *>(w)->text();
    case Kind::Button:
        return static_cast<QPushButton *>(w)->text();
    case Kind::TextField:
        return static_cast<QLineEdit *>(w)->text();
    case Kind::CheckBox:
        return static_cast<QCheckBox *>(w)->text();
    case Kind::ComboBox:
        return static_cast<QComboBox *>(w)->currentText();
    case Kind::PlainList: {
        auto *item = static_cast<QListWidget *>(w)->currentItem();
        // An item can be current without being selected; such a list reads as having no text.
        return item && item->isSelected() ? item->text() : QString();
    }
    case Kind::ListView: {
        // Both calls go through the list readers, so asking for the text of a list view may bring
        // in its remaining rows.
        int row = ListSelectedIndex(control);
        return row >= 0 ? ListText(control, row) : QString();
    }
    case Kind::TextArea:
        return static_cast<QPlainTextEdit *>(w)->toPlainText();
    default:
        return {};
    }
}

void SetControlText(int control, const QString &text) {
    Control *c = FindControl(control);
    if (!c)
        return;
    SilentScope silent;
    QWidget *w = c->widget;
    switch (c->kind) {
    case Kind::Label:
    case Kind::TextLabel:
        static_cast<QLabel *>(w)->setText(text);
        break;
    case Kind::Button:
        static_cast<QPushButton *>(w)->setText(text);
        break;
    case Kind::TextField:
        // Goes through the quiet setter and not setText, so the caret report is settled too.
        static_cast<TextField *>(w)->SetTextQuietly(text);
        break;
    case Kind::CheckBox:
        static_cast<QCheckBox *>(w)->setText(text);
        break;
    case Kind::ComboBox:
        // On a list that cannot be edited, this selects the row with that text and changes nothing
        // when there is none.
        static_cast<QComboBox *>(w)->setCurrentText(text);
        break;
    default:
        break;
    }
}

void ShowControl(int control, bool visible) {
    if (QWidget *w = ControlWidget(control))
        w->setVisible(visible);
}

bool IsControlVisible(int control) {
    QWidget *w = ControlWidget(control);
    // isHidden tells whether the control itself was hidden, so one in a window not yet shown still
    // counts as visible; isVisible would say no.
    return w && !w->isHidden();
}

bool IsChecked(int control) {
    auto *box = As<QCheckBox>(control, Kind::CheckBox);
    return box && box->isChecked();
}

void SetChecked(int control, bool checked) {
    SilentScope silent;
    if (auto *box = As<QCheckBox>(control, Kind::CheckBox))
        box->setChecked(checked);
}

int ControlValue(int control) {
    if (auto *slider = As<QSlider>(control, Kind::TrackBar))
        return slider->value();
    if (auto *bar = As<QProgressBar>(control, Kind::ProgressBar))
        return bar->value();
    return 0;
}

void SetControlValue(int control, int value) {
    SilentScope silent;
    if (auto *slider = As<QSlider>(control, Kind::TrackBar))
        slider->setValue(value);
    else if (auto *bar = As<QProgressBar>(control, Kind::ProgressBar))
        bar->setValue(value);
}

void SetControlRange(int control, int minimum, int maximum) {
    // Narrowing the range can move the value: 80 in a new range of 0 to 50 becomes 50. The scope
    // keeps that from passing for a move by the user.
    SilentScope silent;
    if (auto *slider = As<QSlider>(control, Kind::TrackBar))
        slider->setRange(minimum, maximum);
    else if (auto *bar = As<QProgressBar>(control, Kind::ProgressBar))
        bar->setRange(minimum, maximum);
}

void FocusControl(int control) {
    if (QWidget *w = ControlWidget(control))
        w->setFocus(Qt::OtherFocusReason);
}

int FocusedControl() {
    QWidget *focus = QApplication::focusWidget();
    while (focus) {
        // The focused widget is tried first, then its parents in turn, stopping at the window so
        // the search does not pass into another one.
        if (int n = ControlNumberOf(focus); n >= 0)
            return n;
        // A combo box's line edit or a view's viewport stands for its control.
        focus = focus->parentWidget();
        if (focus && focus->isWindow())
            break;
    }
    return -1;
}

void ListClear(int control) {
    SilentScope silent;
    Control *c = FindControl(control);
    if (!c)
        return;
    // Combo boxes and plain lists are handled by their widgets and list views by their model; for
    // another kind ModelOf gives nullptr and nothing happens.
    if (c->kind == Kind::ComboBox)
        static_cast<QComboBox *>(c->widget.data())->clear();
    else if (c->kind == Kind::PlainList)
        static_cast<QListWidget *>(c->widget.data())->clear();
    else if (ListModel *m = ModelOf(control))
        m->clear();
}

void ListAddRow(int control, const QStringList &cells) {
    SilentScope silent;
    Control *c = FindControl(control);
    if (!c)
        return;
    // These lists have one column, so further cells are dropped, and an empty row adds a blank
    // entry.
    if (c->kind == Kind::ComboBox)
        static_cast<QComboBox *>(c->widget.data())->addItem(cells.value(0));
    else if (c->kind == Kind::PlainList)
        static_cast<QListWidget *>(c->widget.data())->addItem(cells.value(0));
    else if (ListModel *m = ModelOf(control))
        m->appendRow(cells);
}

void ListSetRows(int control, const std::vector<QString> &cells) {
    ListModel *m = ModelOf(control);
    if (!m)
        return;
    base::TextTable rows(m->columnCount());
    // The column count comes from the model, and an incomplete last row is left out: with 3
    // columns and 8 cells, rows start at 0 and 3, then 6 + 3 exceeds 8 and the last two cells are
    // ignored.
    for (size_t i = 0; i + size_t(rows.columns()) <= cells.size(); i += size_t(rows.columns()))
        for (int column = 0; column < rows.columns(); ++column)
            rows.appendCell(cells[i + size_t(column)].toUtf8());
    ListSetTable(control, std::move(rows));
}

void ListSetTable(int control, base::TextTable rows) {
    SilentScope silent;
    if (ListModel *m = ModelOf(control)) {
        m->setRows(std::move(rows));
        // ModelOf has just confirmed that this is a list view, so the cast needs no check of its
        // own.
        PlaceOnFirstRowLater(static_cast<QAbstractItemView *>(ControlWidget(control)));
    }
}

void ListAppendTable(int control, base::TextTable rows) {
    SilentScope silent;
    // Does not go through ReadableList, so a function that brings in the rows can add them here
    // without setting off a wait.
    if (ListModel *m = ModelOf(control)) {
        m->appendRows(std::move(rows));
        PlaceOnFirstRowLater(static_cast<QAbstractItemView *>(ControlWidget(control)));
    }
}

void ListWhenRead(int control, std::function<void()> bringAllRows) {
    // A list has one wait at a time: a new function replaces the former, which then never runs.
    if (bringAllRows)
        rowsStillArriving.insert(control, std::move(bringAllRows));
    else
        rowsStillArriving.remove(control);
}

int ListCount(int control) {
    Control *c = ReadableList(control);
    if (!c)
        return 0;
    if (c->kind == Kind::ComboBox)
        return static_cast<QComboBox *>(c->widget.data())->count();
    if (c->kind == Kind::PlainList)
        return static_cast<QListWidget *>(c->widget.data())->count();
    ListModel *m = ModelOf(control);
    return m ? m->rowCount() : 0;
}

QString ListText(int control, int row, int column) {
    Control *c = ReadableList(control);
    // The row is checked against the full count, after the waiting rows are in. The column matters
    // only for list views; the other two kinds ignore it.
    if (!c || row < 0 || row >= ListCount(control))
        return {};
    if (c->kind == Kind::ComboBox)
        return static_cast<QComboBox *>(c->widget.data())->itemText(row);
    if (c->kind == Kind::PlainList)
        return static_cast<QListWidget *>(c->widget.data())->item(row)->text();
    ListModel *m = ModelOf(control);
    return m && column >= 0 && column < m->columnCount() ? m->text(row, column) : QString();
}

QString ListRowSpoken(int control, int row) {
    ReadableList(control);
    ListModel *m = ModelOf(control);
    const int columns = m ? m->columnCount() : 1;
    QStringList cells;
    // Cells "Aline" and "3:20" give "Aline. 3:20.". A row out of range contributes empty cells,
    // leaving only the punctuation, and a list without a ListModel is read as one column.
    for (int column = 0; column < columns; ++column)
        cells.append(m ? (row >= 0 && row < m->rowCount() ? m->shown(row, column) : QString())
                       : ListText(control, row, column));
    return cells.join(QStringLiteral(". ")) + QLatin1Char('.');
}

int ListSelectedIndex(int control) {
    Control *c = ReadableList(control);
    if (!c)
        return -1;
    if (c->kind == Kind::ComboBox)
        return static_cast<QComboBox *>(c->widget.data())->currentIndex();
    // Pass only the number of a list: past the combo box, the widget is taken for an item view
    // without a look at its kind.
    auto *view = static_cast<QAbstractItemView *>(c->widget.data());
    QItemSelectionModel *selection = view->selectionModel();
    if (!selection)
        return -1;
    QModelIndex current = view->currentIndex();
    // With multiple selection, the keyboard can move the current row without selecting it. Then
    // the topmost selected row is taken, as selectedRows promises no order: current 7 unselected,
    // with 5 and 2 selected, gives 2.
    if (current.isValid() && selection->isRowSelected(current.row(), {}))
        return current.row();
    QModelIndexList rows = selection->selectedRows();
    if (rows.isEmpty())
        return -1;
    int first = rows.front().row();
    for (const QModelIndex &i : rows)
        first = std::min(first, i.row());
    return first;
}

std::vector<int> ListSelectedRows(int control) {
    std::vector<int> rows;
    Control *c = ReadableList(control);
    if (!c)
        return rows;
    if (c->kind == Kind::ComboBox) {
        if (int i = static_cast<QComboBox *>(c->widget.data())->currentIndex(); i >= 0)
            rows.push_back(i);
        return rows;
    }
    auto *view = static_cast<QAbstractItemView *>(c->widget.data());
    if (!view->selectionModel())
        return rows;
    for (const QModelIndex &i : view->selectionModel()->selectedRows())
        rows.push_back(i.row());
    // Callers get the rows from top to bottom, whatever order they were selected in.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void ListSelect(int control, int row) {
    SilentScope silent;
    // Waiting rows come in first, so a row that has not arrived yet can be selected as well.
    Control *c = ReadableList(control);
    if (!c)
        return;
    if (c->kind == Kind::ComboBox) {
        static_cast<QComboBox *>(c->widget.data())->setCurrentIndex(row);
        return;
    }
    auto *view = static_cast<QAbstractItemView *>(c->widget.data());
    QItemSelectionModel *selection = view->selectionModel();
    if (!selection)
        return;
    // A negative row clears the selection but leaves the current row in place. A row past the end,
    // such as 3 in a list of three, changes nothing.
    if (row < 0 || row >= view->model()->rowCount()) {
        if (row < 0)
            selection->clearSelection();
        return;
    }
    QModelIndex index = view->model()->index(row, 0);
    // Making the row current as well lets a screen reader announce it.
    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    view->scrollTo(index);
}

void ListSetRedraw(int control, bool enabled) {
    if (QWidget *w = ControlWidget(control))
        w->setUpdatesEnabled(enabled);
}

void ListSetLead(int control, int row, const QString &lead) {
    // Unlike ListSetCell, this does not bring in rows still arriving.
    if (ListModel *m = ModelOf(control))
        m->setLead(row, lead);
}

void ListSetCell(int control, int row, int column, const QString &text) {
    ReadableList(control);
    if (ListModel *m = ModelOf(control))
        m->setCell(row, column, text);
}

int ListFindRow(int control, int column, const std::function<bool(QByteArrayView)> &match) {
    ReadableList(control);
    // A list view is searched in its stored rows; the others have each text converted to UTF-8 for
    // `match`. An unknown control has a count of 0 and so gives -1.
    if (ListModel *m = ModelOf(control))
        return m->rows().findRow(column, match);
    for (int row = 0, n = ListCount(control); row < n; ++row)
        if (match(ListText(control, row, column).toUtf8()))
            return row;
    return -1;
}

int ListFindFoldedPrefix(int control, std::u32string_view foldedPrefix) {
    ReadableList(control);
    if (ListModel *m = ModelOf(control))
        return m->findFoldedPrefix(foldedPrefix);
    // Combo boxes and plain lists are scanned from the top, since only the list view's model has a
    // folded search of its own.
    return ListFindRow(control, 0, [&](QByteArrayView text) { return base::StartsWithFolded(text, foldedPrefix); });
}

}  // namespace tk
