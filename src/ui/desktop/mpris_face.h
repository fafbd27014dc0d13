// The player's face on the session bus (MPRIS2): the desktop's media keys, sound menu and
// widgets show what plays and drive the decks. A second view beside the window: it reads
// the parts' state and runs the same commands.
#pragma once

// Takes the name org.mpris.MediaPlayer2.ondelys; without a session bus, or with the name
// taken, the player goes on without its face, silently.
void StartMprisFace();
// Once a turn, outside any box: the calls the desktop made since the last turn, each
// answered once done.
void RunMprisCalls();
// Every turn: the properties that changed and the seeks, as D-Bus signals.
void UpdateMprisFace();
