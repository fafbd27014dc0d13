/*
 * Holds the one RadioState, built on the first radio() call.
 */
#include "radio_state.h"

RadioState &radio() {
    static RadioState state;
    return state;
}
