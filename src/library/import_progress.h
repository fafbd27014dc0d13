// The import progress window: the file being imported, "done / total" and a bar.
#pragma once

#include <QString>

void OpenImportProgress();
void ShowImportProgress(const QString &fileName, int done, int total);
void CloseImportProgress();
