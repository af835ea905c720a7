#pragma once

#include <string>
#include <vector>

class QWidget;

// The file and folder choosers of the pages; UI thread only. Under the test hook they return
// the queued answer (Modal::Hook).

// `filter` is pairs of a description and a pattern list, each followed by "|", such as
// "xls文件;xlsx文件;|*.xls;*.xlsx|". Full paths of the chosen files; empty when cancelled.
std::vector<std::wstring> SelectFiles(const std::wstring& filter, bool multiSelect);

// The chosen folder's path; empty when cancelled. `title` is shown only when not empty. The
// picker opens in `startFolder` (or the nearest folder above it that exists); without one, at
// the desktop.
std::wstring SelectFolder(QWidget* owner, const std::wstring& title, const std::wstring& startFolder = {});
