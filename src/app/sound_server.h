// Whether a sound server could answer the engine: asked only once the engine has failed to
// open the default output, so that the box can say why and what to do.
#pragma once

#include <QByteArray>
#include <QString>

// False when no PulseAudio server (PipeWire's included) and no PipeWire server listens where
// the environment says one would: $PULSE_SERVER's local sockets, else $XDG_RUNTIME_DIR's
// pulse/native and pipewire-0. True when one does, or when $PULSE_SERVER names a remote one,
// which cannot be asked without waiting on the network.
bool SoundServerMayAnswer();

// What the box says under its first line when no sound server answers.
QString NoSoundServerAdvice();
