// File-box patterns as the player writes them ("Audio (*.mp3;*.wav)|*.mp3;*.wav")
// turned into Qt's name filters ("Audio (*.mp3 *.wav)").
#pragma once

#include <QString>

namespace base {

QString QtNameFilters(const QString &pattern);

}  // namespace base
