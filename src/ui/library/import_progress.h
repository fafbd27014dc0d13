// The import progress window: the file being imported, "done / total" and a bar.
#pragma once

#include <QElapsedTimer>
#include <QString>

void OpenImportProgress();
void ShowImportProgress(const QString &fileName, int done, int total);
void CloseImportProgress();

// Lets the windows repaint during an import and drops the input that arrives
// meanwhile. Painting and rewriting the progress texts after each of thousands of
// files a second would cost more than importing them, so both happen after the
// first file and then at most every 20 ms; the end of the import takes and drops
// whatever input is left.
class ImportRepaints {
public:
    ImportRepaints() = default;
    ~ImportRepaints();
    ImportRepaints(const ImportRepaints &) = delete;
    ImportRepaints &operator=(const ImportRepaints &) = delete;
    // True after the first file and then every 20 ms: update the progress texts, then repaint().
    bool due() const;
    void repaint();

private:
    QElapsedTimer sinceLast_;
};
