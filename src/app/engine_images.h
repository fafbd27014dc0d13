// The engine and its plug-in travel inside the executable and are written out at start-up.
#pragma once

#include <QByteArrayView>
#include <QString>

struct EngineFiles {
    QString engine;   // empty when no verified copy could be had
    QString plugin;
};

// Makes `folder/name` hold exactly `image`: an equal file is kept, anything else is
// replaced by a new file renamed over it (a copy another instance has loaded stays whole).
// True when the file then holds exactly the image.
bool PlaceVerifiedFile(const QString &folder, const QString &name, QByteArrayView image);

// Both images into the private runtime folder.
EngineFiles WriteEngineImages();
