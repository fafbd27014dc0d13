// What the user is told when a station's stream cannot be created.
#pragma once

#include <QString>

// Pure: "Erreur Flux : " and the engine's code, then the reason in words when the code has
// one: 40 gives "Erreur Flux : 40 (la station ne répond pas)".
QString StreamErrorText(int code);
