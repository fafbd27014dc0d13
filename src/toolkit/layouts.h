// Windows laid out by rows, columns and grids of their numbered controls. Every size comes
// from the controls' own fonts, so larger text makes larger rows; the window can be resized
// and maximised, and what grows (lists, text areas) takes the space that is left.
#pragma once

#include <vector>

namespace tk {

// One place of a layout: a control by its number, the label that names it, a blank that
// takes the room left, or a row, a stack (top to bottom) or a grid of places.
class Place {
public:
    enum class What { Control, LabelOf, Stretch, Row, Column, Grid };
    Place(int control) : what(What::Control), control(control) {}  // NOLINT: a number reads as its control
    Place(What what, std::vector<Place> parts, int columns = 0) : what(what), parts(std::move(parts)), columns(columns) {}
    // This place gets `parts` shares of the room its row or column has left over.
    Place grow(int parts) const {
        Place p = *this;
        p.share = parts;
        return p;
    }
    static Place Label(int control) {
        Place p(control);
        p.what = What::LabelOf;
        return p;
    }

    What what;
    int control = -1;
    std::vector<Place> parts;
    int columns = 0;
    int share = 0;
};

// The label whose buddy is `control` (created with CreateLabel(..., buddy)).
inline Place LabelOf(int control) { return Place::Label(control); }
inline Place Stretch() { return Place(Place::What::Stretch, {}); }
inline Place Row(std::vector<Place> parts) { return Place(Place::What::Row, std::move(parts)); }
inline Place Stack(std::vector<Place> parts) { return Place(Place::What::Column, std::move(parts)); }
// Places filled row by row, `columns` to a row.
inline Place Grid(int columns, std::vector<Place> parts) { return Place(Place::What::Grid, std::move(parts), columns); }

// Lays the window's controls out (their creation rects are then ignored; the Tab order stays
// the order they were created in), then sizes it: at least its layout's minimum, about
// the size it was opened with, and always inside the screen's available area.
void LayOut(int window, const Place &root);

// The size a window has when not maximised, and whether it is, in the toolkit's units (the
// screen's logical pixels).
struct WindowShape {
    int width = 0;
    int height = 0;
    bool maximised = false;
    bool operator==(const WindowShape &) const = default;
};
WindowShape ShapeOfWindow(int window);
// Gives a laid-out window a size kept from before, bounded by its minimum and the screen.
void SetWindowShape(int window, const WindowShape &shape);

}  // namespace tk
