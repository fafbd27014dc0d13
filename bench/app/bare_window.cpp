// The bare peer of the accessibility round trip: a plain Qt window driven by
// QApplication::exec(), with a list and a field like the player's.
#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QTreeView>
#include <QVBoxLayout>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Fenêtre nue"));
    auto *client = new QWidget;
    auto *layout = new QVBoxLayout(client);
    layout->addWidget(new QLineEdit);
    layout->addWidget(new QTreeView);
    window.setCentralWidget(client);
    window.resize(1000, 700);
    window.show();
    return QApplication::exec();
}
