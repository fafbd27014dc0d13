// Numbered controls. Numbers are global: creating a control under a number in use replaces it.
// Only user actions raise control events; every setter here is silent.
#pragma once

#include "base/text_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <string_view>
#include <vector>

namespace tk {

// Where a control goes in a window without a layout; in a window laid out by tk::LayOut it is
// left empty ({}), the layout placing the control.
struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
};

struct Column {
    QString title;
    int characters;  // its width, in average characters of the list's font
};

// A label without a number. When `buddy` names a control (now or later), the label
// becomes its buddy and gives it its accessible name.
void CreateLabel(int window, const QString &text, Rect rect, int buddy = -1);
// A numbered label (a text display that programs rewrite).
void CreateTextLabel(int window, int control, const QString &text, Rect rect, bool alignRight);
void CreateButton(int window, int control, const QString &text, Rect rect);
// The button then runs `handler` itself instead of raising a control event.
void SetClickHandler(int control, std::function<void()> handler);
void CreateTextField(int window, int control, const QString &text, Rect rect, bool readOnly);
void CreateCheckBox(int window, int control, const QString &text, Rect rect);
void CreateTrackBar(int window, int control, Rect rect, int minimum, int maximum);
void CreateComboBox(int window, int control, Rect rect);
void CreatePlainList(int window, int control, Rect rect);
// A report-style list: whole rows selected, several rows when `multiSelect`.
void CreateListView(int window, int control, Rect rect, const std::vector<Column> &columns, bool multiSelect);
void CreateProgressBar(int window, int control, Rect rect);
// A read-only text of several lines, walked line by line with the arrow keys; Tab leaves it.
void CreateTextArea(int window, int control, const QString &text, Rect rect);

void FreeControl(int control);
// Names the control for screen readers when no label does.
void SetAccessibleName(int control, const QString &name);

QString ControlText(int control);
void SetControlText(int control, const QString &text);
void ShowControl(int control, bool visible);
bool IsControlVisible(int control);
bool IsChecked(int control);
void SetChecked(int control, bool checked);
// Track bars and progress bars.
int ControlValue(int control);
void SetControlValue(int control, int value);
void SetControlRange(int control, int minimum, int maximum);

void FocusControl(int control);
// Number of the control that has the keyboard focus, -1 when it is none of ours.
int FocusedControl();

// Lists: plain lists, combo boxes and list views.
void ListClear(int control);
void ListAddRow(int control, const QStringList &cells);
// Replaces every row at once; `cells` holds rows one after another, `columns` cells each.
void ListSetRows(int control, const std::vector<QString> &cells);
// The same for long lists: rows held as UTF-8, moved in without copying their texts.
void ListSetTable(int control, base::TextTable rows);
// Adds rows after the last one; the selection and the current row stay where they are.
void ListAppendTable(int control, base::TextTable rows);
// For a list whose rows are still arriving: `bringAllRows` runs once, before the next read
// of the list through these functions, so every reader sees every row. An empty function
// says all rows are in.
void ListWhenRead(int control, std::function<void()> bringAllRows);
int ListCount(int control);
QString ListText(int control, int row, int column = 0);
// A row as a screen reader reads it in the list: its cells, each ended by a full stop.
QString ListRowSpoken(int control, int row);
// The current row when it is selected, else the first selected row, else -1.
int ListSelectedIndex(int control);
std::vector<int> ListSelectedRows(int control);
// Selects only `row`, makes it current and scrolls it into view; -1 clears the selection.
void ListSelect(int control, int row);
void ListSetRedraw(int control, bool enabled);
// The first cell of `row` of a list view reads `lead` before its text ("en cours, Aline"), until
// another row is given (-1: none) or the rows are replaced; the selection is left as it is.
void ListSetLead(int control, int row, const QString &lead);
// One cell of a list view reads `text` from now on, until its rows are replaced.
void ListSetCell(int control, int row, int column, const QString &text);
// The first row, from the top, whose text in `column` (as UTF-8) satisfies `match`; -1 when none.
int ListFindRow(int control, int column, const std::function<bool(QByteArrayView)> &match);
// The first row, from the top, whose first text folded (base::FoldForSearch) begins with
// `foldedPrefix`; -1 when none. Rows that arrive in folded order are searched by halving.
int ListFindFoldedPrefix(int control, std::u32string_view foldedPrefix);

}  // namespace tk
