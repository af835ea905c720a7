/*
 * Wraps Qt's file and folder dialogs for the pages. While the Modal test hook is enabled, both
 * pickers return the queued answer without showing any dialog. Otherwise the pipe-separated filter
 * is rewritten into Qt's format, and the chosen paths are converted to wide strings. The folder
 * picker first walks its start folder up to one that exists.
 */
#include "app/shell/FilePickers.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

#include "app/shell/Modal.h"
#include "app/shell/UiSupport.h"

namespace {

// "desc|*.a;*.b|" pairs become Qt's "desc (*.a *.b)" lines.
QString qtFilter(const std::wstring& filter)
{
    const QStringList parts = Ui::ToQt(filter).split(QLatin1Char('|'));
    QStringList lines;
    // Parts are taken in pairs, so a description without a following pattern list is dropped. For
    // example, "Excel|*.xls;*.xlsx|" splits into "Excel", "*.xls;*.xlsx" and "", and yields "Excel
    // (*.xls *.xlsx)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        lines << QStringLiteral("%1 (%2)").arg(parts[i], patterns.trimmed());
    }
    return lines.join(QStringLiteral(";;"));
}

// The folder a picker opens in: `folder` when it exists, else the nearest one above it; the
// desktop without any.
QString startIn(const std::wstring& folder)
{
    QString path = QDir::cleanPath(Ui::ToQt(folder));
    // An empty folder or a relative path skips the walk and falls to the desktop. The walk stops
    // at the root, whose parent is itself.
    while (!folder.empty() && QDir::isAbsolutePath(path)) {
        if (QFileInfo(path).isDir())
            return path;
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

} // namespace

std::vector<std::wstring> SelectFiles(const std::wstring& filter, bool multiSelect)
{
    if (Modal::Hook::Enabled())
        return Modal::Hook::TakeFiles();
    QStringList chosen;
    if (multiSelect) {
        chosen = QFileDialog::getOpenFileNames(nullptr, QString(), QString(), qtFilter(filter));
    } else {
        const QString file = QFileDialog::getOpenFileName(nullptr, QString(), QString(), qtFilter(filter));
        // Cancelling a single pick returns an empty string, which adds nothing, so the result is
        // an empty list.
        if (!file.isEmpty())
            chosen << file;
    }
    std::vector<std::wstring> files;
    for (const QString& file : chosen)
        files.push_back(Ui::FromQt(file));
    return files;
}

std::wstring SelectFolder(QWidget* owner, const std::wstring& title, const std::wstring& startFolder)
{
    if (Modal::Hook::Enabled())
        return Modal::Hook::TakeFolder();
    return Ui::FromQt(
        QFileDialog::getExistingDirectory(owner, Ui::ToQt(title), startIn(startFolder), QFileDialog::ShowDirsOnly));
}
