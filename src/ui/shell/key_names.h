// Keys named as the keyboard help says them, in French: "Ctrl+Maj+V", "Alt+Flèche gauche".
#pragma once

#include <QKeyCombination>
#include <QString>

QString KeyName(QKeyCombination key);
