/*
 * Opens one empty top-level window and runs Qt's event loop until it closes.
 */
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Dorvane"));
    window.resize(392, 309);
    window.show();
    return app.exec();
}
