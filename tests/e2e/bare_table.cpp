// The peer a list of the player is timed against: a bare Qt table view, whole rows selected,
// no grid, no row numbers, holding the rows of a file (one row a line, cells split by tabs).
// Usage: bare_table ROWS_FILE NAME
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMainWindow>
#include <QStandardItemModel>
#include <QTableView>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    if (argc < 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly))
        return 2;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    auto *model = new QStandardItemModel(0, int(lines.value(0).split('\t').size()), &app);
    model->setHorizontalHeaderLabels(lines.value(0).split('\t'));
    for (const QString &line : lines.mid(1)) {
        QList<QStandardItem *> cells;
        for (const QString &text : line.split('\t')) {
            cells.append(new QStandardItem(text));
            cells.back()->setEditable(false);
        }
        model->appendRow(cells);
    }
    QMainWindow window;
    window.setWindowTitle(QString::fromLocal8Bit(argv[2]));
    auto *view = new QTableView(&window);
    view->setModel(model);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setShowGrid(false);
    view->verticalHeader()->hide();
    view->setAccessibleName(QString::fromLocal8Bit(argv[2]));
    window.setCentralWidget(view);
    window.resize(800, 400);
    window.show();
    view->setFocus();
    view->selectionModel()->setCurrentIndex(model->index(0, 0),
                                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    return app.exec();
}
