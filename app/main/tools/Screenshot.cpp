// Renders the main window, one PNG per page, into a folder: the pictures of the program as it
// stands, against whatever telephone is plugged in (scripts/screenshot starts the stand-in).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <cstdio>

#include "app/main/KestrineDlg.h"
#include "app/main/MainDialogIds.h"
#include "app/shell/BasePage.h"
#include "app/shell/HomePage.h"
#include "app/shell/StaticX.h"

namespace {

// Lets the window and its tasks work for a while.
void settle(int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(20);
    }
}

bool save(QWidget& window, const QDir& folder, const QString& name)
{
    const QString path = folder.filePath(name);
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "kestrine-screenshot: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrine-screenshot <folder>\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(folder.absolutePath());

    CKestrineDlg dialog;
    dialog.OnInitDialog();
    dialog.show();
    // The device information arrives a moment after the start.
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && HomePage::GetInstance()->serialLabel->labelText == L"尚未获取")
        settle(100);
    settle(500);

    const struct {
        int command;
        const char* name;
        bool countsItems; // the page is filled once its telephone-side count replaced "正在获取"
    } pages[] = {
        {ControlId::NavHome, "1-home.png", false},
        {ControlId::NavContact, "2-contact.png", false},
        {ControlId::NavCallRecord, "3-callrecord.png", false},
        {ControlId::NavMusic, "4-music.png", true},
        {ControlId::NavInnerContact, "5-innercontact.png", false},
        {ControlId::NavPicture, "6-picture.png", true},
    };
    bool ok = true;
    for (const auto& page : pages) {
        dialog.OnCommand(page.command);
        settle(1500);
        const BasePage* data = dialog.DataPage(page.command);
        QDeadlineTimer filled(10000);
        while (page.countsItems && data && !filled.hasExpired() && data->statusLabel->labelText == L"正在获取")
            settle(100);
        if (page.countsItems)
            settle(500);
        ok = save(dialog, folder, QString::fromLatin1(page.name)) && ok;
    }
    return ok ? 0 : 1;
}
