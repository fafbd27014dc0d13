// The import progress window: the file being imported, "done / total" and a bar.
#pragma once

#include <QElapsedTimer>
#include <QString>

void OpenImportProgress();
void ShowImportProgress(const QString &fileName, int done, int total);
void CloseImportProgress();

// Lets the windows repaint during an import and drops the input that arrives
// meanwhile. Painting after each of thousands of files a second would cost more
// than importing them, so it happens after the first file and then at most every
// 20 ms; the end of the import takes and drops whatever is left.
class ImportRepaints {
public:
    ImportRepaints() = default;
    ~ImportRepaints();
    ImportRepaints(const ImportRepaints &) = delete;
    ImportRepaints &operator=(const ImportRepaints &) = delete;
    void afterFile();

private:
    QElapsedTimer sinceLast_;
};
