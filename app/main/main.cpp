/*
 * Entry point: makes the Qt application, then runs the app's single-instance start-up, which shows
 * the main window.
 */
#include <QApplication>

#include "app/main/KestrineApp.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    CKestrineApp app;
    app.InitInstance();
    return 0;
}
