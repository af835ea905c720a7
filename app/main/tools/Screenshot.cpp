// Renders the main window, one PNG per page, into a folder: the pictures of the program as it
// stands, against whatever telephone is plugged in (scripts/screenshot starts the stand-in).
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QThread>

#include <cstdio>

#include "app/main/KestrineDlg.h"
#include "app/main/MainDialogIds.h"
#include "app/shell/BasePage.h"
#include "app/shell/ControlIds.h"
#include "app/shell/DataList.h"
#include "app/shell/HomePage.h"
#include "app/shell/Modal.h"
#include "app/shell/ProgressBar.h"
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

// Lets the window work until `done` holds or `milliseconds` have passed.
template <class Condition>
void settleUntil(Condition done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!deadline.hasExpired() && !done())
        settle(100);
}

// A phone-book page copies the telephone's book into a new sheet, so that its list shows one.
void fillSheetList(BasePage& page)
{
    settleUntil([&page] { return page.statusLabel->labelText != L"正在获取"; }, 10000);
    page.OnCommand(ControlId::ToPcButton);
    settleUntil([&page] { return page.pcList->GetItemCount() > 1; }, 30000);
}

// The call-record page filled on both sides: the telephone's list loaded, then every recording
// copied into the working folder, which lists them on the PC side.
void fillCallRecords(BasePage& page)
{
    const auto message = [] { return ProgressBar::GetInstance()->messageLabel->text(); };
    settleUntil([&] { return message().startsWith(QStringLiteral("通话记录加载完成")); }, 30000);
    page.OnCommand(ControlId::ExtraButton);
    settleUntil([&] { return message().startsWith(QStringLiteral("同步完成")); }, 120000);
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

    // A problem list at the end of a copy must not wait for a person.
    Modal::Hook::Enable(true);
    CKestrineDlg dialog;
    dialog.OnInitDialog();
    dialog.show();
    // The device information arrives a moment after the start.
    settleUntil([] { return HomePage::GetInstance()->serialLabel->labelText != L"尚未获取"; }, 15000);
    settle(500);

    // How a page is brought to look filled before its picture is taken.
    enum class Fill {
        Shown, // showing it is enough
        CountsItems, // its telephone-side count has replaced "正在获取"
        CopiesSheet, // a phone-book page: the telephone's book copied into a new sheet
        CopiesRecordings, // the call-record page: its list loaded and every recording copied
    };
    const struct {
        int command;
        const char* name;
        Fill fill;
    } pages[] = {
        {ControlId::NavHome, "1-home.png", Fill::Shown},
        {ControlId::NavContact, "2-contact.png", Fill::CopiesSheet},
        {ControlId::NavCallRecord, "3-callrecord.png", Fill::CopiesRecordings},
        {ControlId::NavMusic, "4-music.png", Fill::CountsItems},
        {ControlId::NavInnerContact, "5-innercontact.png", Fill::CopiesSheet},
        {ControlId::NavPicture, "6-picture.png", Fill::CountsItems},
    };
    bool ok = true;
    for (const auto& page : pages) {
        dialog.OnCommand(page.command);
        BasePage* data = dialog.DataPage(page.command);
        if (data && page.fill == Fill::CopiesSheet)
            fillSheetList(*data);
        settle(1500);
        if (data && page.fill == Fill::CopiesRecordings)
            fillCallRecords(*data);
        if (data && page.fill == Fill::CountsItems) {
            settleUntil([data] { return data->statusLabel->labelText != L"正在获取"; }, 10000);
            settle(500);
        }
        ok = save(dialog, folder, QString::fromLatin1(page.name)) && ok;
    }
    return ok ? 0 : 1;
}
