// The look, read from the pixels the widgets paint: contrast of text, borders and the focus
// frame in high contrast and in the desktop's palette, and list rows that grow with the font
// and keep their accents whole.
#include "toolkit/controls.h"
#include "toolkit/display.h"
#include "toolkit/registry.h"
#include "toolkit/windows.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QImage>
#include <QPainter>
#include <QHeaderView>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr int kWindow = 950, kLabel = 9501, kField = 9502, kButton = 9503, kList = 9504, kPlain = 9505;
using tk::detail::ContrastRatio;
using tk::detail::kFocusFrameWidth;

QWidget *W(int control) { return tk::detail::ControlWidget(control); }

class Display : public testing::Test {
protected:
    void SetUp() override {
        tk::OpenWindow(kWindow, QStringLiteral("Vue"), 400, 300, tk::WindowTopLeft);
        tk::CreateLabel(kWindow, QStringLiteral("Émeric écoute"), {20, 20, 200, 24}, kField);
        tk::CreateTextLabel(kWindow, kLabel, QStringLiteral("Émeric écoute"), {20, 50, 200, 24}, false);
        tk::CreateTextField(kWindow, kField, QStringLiteral("Ça"), {20, 90, 200, 28}, false);
        tk::CreateButton(kWindow, kButton, QStringLiteral("Écouter"), {240, 90, 120, 28});
        tk::CreateListView(kWindow, kList, {20, 140, 360, 140}, {{QStringLiteral("Artiste"), 20}}, true);
        tk::ListSetRows(kList, {QStringLiteral("Émeric"), QStringLiteral("Àlice"), QStringLiteral("Çedric")});
        tk::CreatePlainList(kWindow, kPlain, {240, 20, 140, 60});
        tk::ListAddRow(kPlain, {QStringLiteral("Jazz")});
        tk::ListAddRow(kPlain, {QStringLiteral("Rock")});
        QWidget *window = tk::detail::FindWindow(kWindow);
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }
    void TearDown() override {
        tk::SetContrast(tk::Contrast::Desktop);
        tk::SetZoom(100);
        tk::CloseWindow(kWindow);
        QApplication::processEvents();
    }
    static void Focus(int control) {
        W(control)->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_EQ(tk::FocusedControl(), control);
    }
    // The client area as painted.
    static QImage Shot() { return tk::detail::ClientArea(kWindow)->grab().toImage(); }
};

// The colour farthest in contrast from `background` inside `rect`: a text's own colour,
// whatever its edges are smoothed to.
QColor Strongest(const QImage &image, QRect rect, const QColor &background) {
    QColor best = background;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (ContrastRatio(image.pixelColor(x, y), background) > ContrastRatio(best, background))
                best = image.pixelColor(x, y);
    return best;
}

// The focus frame left of `control`, read along the middle of the control from its edge out:
// its width and colour, and the window's colour beyond it.
struct FrameSeen {
    int width = 0;
    QColor colour, outside, inside;
};

FrameSeen FrameLeftOf(const QImage &shot, int control) {
    const QRect g = W(control)->geometry();
    const int y = g.center().y();
    FrameSeen seen;
    seen.colour = shot.pixelColor(g.left() - 1, y);
    while (shot.pixelColor(g.left() - 1 - seen.width, y) == seen.colour && seen.width < 10)
        ++seen.width;
    seen.outside = shot.pixelColor(g.left() - 1 - seen.width, y);
    seen.inside = shot.pixelColor(g.left(), y);
    return seen;
}

TEST_F(Display, HighContrastTextBordersAndFocusFrameFromThePixels) {
    for (tk::Contrast contrast : {tk::Contrast::LightOnDark, tk::Contrast::DarkOnLight}) {
        SCOPED_TRACE(contrast == tk::Contrast::LightOnDark ? "light on dark" : "dark on light");
        tk::SetContrast(contrast);
        Focus(kField);
        const QImage shot = Shot();
        const QColor window = shot.pixelColor(5, 5);
        // Text at 7:1 or more: a label, the field's text, the button's.
        for (int control : {kLabel, kField, kButton}) {
            const QRect g = W(control)->geometry().adjusted(3, 3, -3, -3);
            const QColor text = Strongest(shot, g, shot.pixelColor(g.topLeft()));
            EXPECT_GE(ContrastRatio(text, shot.pixelColor(g.topLeft())), 7.0) << control;
        }
        // Each control's border at 3:1 against the window round it and its own inside.
        for (int control : {kField, kButton, kList}) {
            const QRect g = W(control)->geometry();
            const QColor border = shot.pixelColor(g.left(), g.center().y() + 3);
            EXPECT_GE(ContrastRatio(border, window), 3.0) << control;
            EXPECT_GE(ContrastRatio(border, shot.pixelColor(g.left() + 3, g.top() + 3)), 3.0) << control;
        }
        // The focus frame round the field: 2 px or more, 3:1 against the window and the border.
        const FrameSeen frame = FrameLeftOf(shot, kField);
        EXPECT_GE(frame.width, kFocusFrameWidth);
        EXPECT_GE(ContrastRatio(frame.colour, frame.outside), 3.0);
        EXPECT_GE(ContrastRatio(frame.colour, frame.inside), 3.0);
        EXPECT_EQ(frame.outside, window);
    }
}

// The focused row of a list is framed 2 px wide, the frame 3:1 against the row's selection
// inside it and the next row outside; an unfocused list's selection is a quieter colour whose
// text still reads at 7:1 in high contrast.
TEST_F(Display, TheFocusedRowIsFramedAndAnUnfocusedSelectionIsQuieter) {
    for (tk::Contrast contrast : {tk::Contrast::Desktop, tk::Contrast::LightOnDark, tk::Contrast::DarkOnLight}) {
        SCOPED_TRACE(int(contrast));
        const bool high = contrast != tk::Contrast::Desktop;
        tk::SetContrast(contrast);
        tk::ListSelect(kList, 0);
        Focus(kList);
        auto *view = static_cast<QTableView *>(W(kList));
        QApplication::processEvents();
        const QImage rows = view->viewport()->grab().toImage();
        const int height = view->rowHeight(0), x = 100;
        const QColor frame = rows.pixelColor(x, height - 1);
        for (int y = 0; y < kFocusFrameWidth; ++y) {
            EXPECT_EQ(rows.pixelColor(x, y), frame) << y;
            EXPECT_EQ(rows.pixelColor(x, height - 1 - y), frame) << y;
            EXPECT_EQ(rows.pixelColor(y, height / 2), frame) << y;
        }
        const QColor selection = rows.pixelColor(x, kFocusFrameWidth + 1);
        const QColor below = rows.pixelColor(x, height + 1);
        EXPECT_GE(ContrastRatio(frame, selection), 3.0);
        EXPECT_GE(ContrastRatio(frame, below), 3.0);
        const QColor active = view->palette().color(QPalette::Active, QPalette::Highlight);
        EXPECT_EQ(selection, active);

        Focus(kField);
        const QImage quiet = view->viewport()->grab().toImage();
        const QColor inactive = quiet.pixelColor(x, 1);
        EXPECT_NE(inactive, active);
        EXPECT_NE(inactive, quiet.pixelColor(x, height + 1));  // still seen against the rows
        const QColor text = Strongest(quiet, QRect(2, 2, 120, height - 4), inactive);
        if (high) {
            EXPECT_GE(ContrastRatio(text, inactive), 7.0);
        }
        // The field's focus frame in the desktop's palette holds 3:1 as well.
        const FrameSeen field = FrameLeftOf(Shot(), kField);
        EXPECT_GE(field.width, kFocusFrameWidth);
        EXPECT_GE(ContrastRatio(field.colour, field.outside), 3.0);
        EXPECT_GE(ContrastRatio(field.colour, field.inside), 3.0);
    }
}

// A plain list (the playlists, the countries) quiets its unfocused selection too, in either palette.
TEST_F(Display, APlainListsUnfocusedSelectionIsQuieterInEveryPalette) {
    for (tk::Contrast contrast : {tk::Contrast::Desktop, tk::Contrast::LightOnDark, tk::Contrast::DarkOnLight}) {
        SCOPED_TRACE(int(contrast));
        const bool high = contrast != tk::Contrast::Desktop;
        tk::SetContrast(contrast);
        tk::ListSelect(kPlain, 0);
        auto *view = static_cast<QAbstractItemView *>(W(kPlain));
        const QPoint inRow = view->visualRect(view->model()->index(0, 0)).center() + QPoint(45, 0);  // past the text
        Focus(kPlain);
        const QColor active = view->viewport()->grab().toImage().pixelColor(inRow);
        EXPECT_EQ(active, view->palette().color(QPalette::Active, QPalette::Highlight));
        Focus(kField);
        const QImage quiet = view->viewport()->grab().toImage();
        const QColor inactive = quiet.pixelColor(inRow);
        EXPECT_NE(inactive, active);
        EXPECT_NE(inactive, view->palette().color(QPalette::Active, QPalette::Base));
        if (high) {
            const QRect row = view->visualRect(view->model()->index(0, 0));
            EXPECT_GE(ContrastRatio(Strongest(quiet, row, inactive), inactive), 7.0);
        }
    }
}

// Rows of ink in `rect` of `image` that differ from `background`.
int InkRows(const QImage &image, QRect rect, const QColor &background) {
    int top = -1, bottom = -1;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (image.pixelColor(x, y) != background) {
                top = top < 0 ? y : top;
                bottom = y;
                break;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST_F(Display, RowsGrowWithTheZoomAndKeepTheirAccentsWhole) {
    tk::SetContrast(tk::Contrast::LightOnDark);  // white on black: ink is whatever is not black
    auto *view = static_cast<QTableView *>(W(kList));
    int previous = 0;
    for (int zoom : {100, 150, 200, 300}) {
        SCOPED_TRACE(zoom);
        tk::SetZoom(zoom);
        QApplication::processEvents();
        const QFontMetrics metrics = view->fontMetrics();
        const int height = view->rowHeight(0);
        EXPECT_GT(height, previous);
        previous = height;
        EXPECT_GE(height, metrics.boundingRect(QStringLiteral("ÉÀÇ")).height() + 2 * kFocusFrameWidth);
        // The first row's "Émeric" shows as tall as the same text drawn with nothing round it.
        QImage free(400, 3 * metrics.height(), QImage::Format_RGB32);
        free.fill(Qt::black);
        {
            QPainter painter(&free);
            painter.setFont(view->font());
            painter.setPen(Qt::white);
            painter.drawText(10, 2 * metrics.height(), QStringLiteral("Émeric"));
        }
        view->selectionModel()->clear();  // nothing but the text in the row
        const QImage rows = view->viewport()->grab().toImage();
        // The column grows with the zoom, beyond the viewport at the largest: its visible part.
        const QRect cell = QRect(kFocusFrameWidth, 0, view->columnWidth(0) - 2 * kFocusFrameWidth, height) &
                           rows.rect().adjusted(0, 0, -kFocusFrameWidth, 0);
        EXPECT_EQ(InkRows(rows, cell, Qt::black), InkRows(free, free.rect(), Qt::black));
    }
}

// Columns are as many characters wide at every zoom, and never narrower than their heading.
TEST_F(Display, ColumnsGrowWithTheZoomAndKeepTheirHeadings) {
    auto *view = static_cast<QTableView *>(W(kList));
    int previous = 0;
    for (int zoom : {100, 150, 200, 300}) {
        SCOPED_TRACE(zoom);
        tk::SetZoom(zoom);
        QApplication::processEvents();
        const int width = view->columnWidth(0);
        EXPECT_GT(width, previous);
        previous = width;
        EXPECT_NEAR(width, 20 * view->fontMetrics().averageCharWidth(), 1);
        EXPECT_GE(width, view->horizontalHeader()->sectionSizeHint(0));
    }
}

// A desktop without gsettings, or one whose gsettings fails, asks for nothing; one that says
// "true" asks for high contrast.
TEST(DesktopContrast, ReadWithGsettingsWhenThereAndNeverFailing) {
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir bin;
    const struct {
        const char *script;  // nullptr: no gsettings at all
        bool asks;
    } cases[] = {{nullptr, false},
                 {"#!/bin/sh\necho true\n", true},
                 {"#!/bin/sh\necho false\n", false},
                 {"#!/bin/sh\necho 'No such schema' >&2; exit 1\n", false}};
    for (const auto &c : cases) {
        QFile::remove(bin.filePath("gsettings"));
        if (c.script) {
            QFile f(bin.filePath("gsettings"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.script);
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("PATH", bin.path().toUtf8());
        EXPECT_EQ(tk::DesktopAsksHighContrast(), c.asks) << (c.script ? c.script : "none");
    }
    qputenv("PATH", path);
}

}  // namespace
