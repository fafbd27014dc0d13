#include "player_state.h"

PlayerState &player() {
    static PlayerState state;
    return state;
}
