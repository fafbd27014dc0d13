/*
 * Holds the one kept window shape, created on first use.
 */
#include "app/window_shape.h"

KeptWindowShape &keptWindowShape() {
    static KeptWindowShape shape;
    return shape;
}
