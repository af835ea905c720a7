/*
 * Shows an empty window titled Kestrine, fixed at 1024 by 728, and runs Qt's event loop until it
 * ends.
 */
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrine"));
    window.setFixedSize(1024, 728);
    window.show();
    return app.exec();
}
