#include "toolkit/controls.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <gtest/gtest.h>

namespace {

QAccessibleInterface *Accessible(int control) {
    return QAccessible::queryAccessibleInterface(tk::detail::ControlWidget(control));
}

class AccessibleControls : public testing::Test {
protected:
    void SetUp() override { tk::OpenWindow(60, "Contrôles", 400, 200, tk::WindowCloseBox); }
    void TearDown() override { tk::CloseWindow(60); }
};

// Orca reads a line by its attribute runs: one run must cover the whole text, or the line
// loses its last character ("Aucun fichie").
TEST_F(AccessibleControls, TextFieldsReadAsOneWholeLine) {
    tk::CreateTextField(60, 61, "Aucun fichier", {10, 10, 200, 25}, true);
    QAccessibleTextInterface *text = Accessible(61)->textInterface();
    ASSERT_NE(text, nullptr);
    for (int offset : {0, 6, 12, 13}) {
        int start = -1, end = -1;
        text->attributes(offset, &start, &end);
        EXPECT_EQ(start, 0) << offset;
        EXPECT_EQ(end, 13) << offset;
        EXPECT_EQ(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end).toStdString(), "Aucun fichier");
    }
    EXPECT_TRUE(Accessible(61)->state().readOnly);
    EXPECT_EQ(Accessible(61)->editableTextInterface(), nullptr);
}

TEST_F(AccessibleControls, EditableFieldsAreEditedThroughTheirText) {
    tk::CreateTextField(60, 62, "Lyon", {10, 10, 200, 25}, false);
    QAccessibleInterface *field = Accessible(62);
    ASSERT_NE(field->editableTextInterface(), nullptr);
    field->editableTextInterface()->insertText(4, " 2");
    EXPECT_EQ(tk::ControlText(62).toStdString(), "Lyon 2");
    EXPECT_EQ(field->text(QAccessible::Value).toStdString(), "Lyon 2");
}

// A drop-down list is named by its label whatever row is chosen, and shows that row as its
// value and its text, which is where Orca finds it.
TEST_F(AccessibleControls, DropDownListsKeepTheirLabelAndShowTheirRow) {
    tk::CreateLabel(60, "Carte son principal :", {10, 50, 150, 25}, 63);
    tk::CreateComboBox(60, 63, {160, 50, 200, 25});
    for (const char *row : {"Sortie par défaut", "Capture 1", "Capture 2"})
        tk::ListAddRow(63, {QString::fromUtf8(row)});
    auto *combo = static_cast<QComboBox *>(tk::detail::ControlWidget(63));
    for (int row : {1, 2}) {
        combo->setCurrentIndex(row);  // as a user's choice does
        emit combo->activated(row);
        QAccessibleInterface *a = Accessible(63);
        EXPECT_EQ(a->role(), QAccessible::ComboBox);
        EXPECT_EQ(a->text(QAccessible::Name).toStdString(), "Carte son principal");
        EXPECT_EQ(a->text(QAccessible::Value), tk::ListText(63, row));
        ASSERT_NE(a->textInterface(), nullptr);
        EXPECT_EQ(a->textInterface()->text(0, a->textInterface()->characterCount()), tk::ListText(63, row));
    }
    EXPECT_EQ(Accessible(63)->childCount(), 1) << "the popup list";
}

}  // namespace
