#pragma once

#include <QDialog>

#include <string>

#include "util/ProblemList.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The numbered problem list both dialogs show: "1. text", a line end, a rule of 36 em dashes
// and a line end per problem kept, then, when more were counted than kept, one line saying how
// many more there were; empty for no problems.
std::wstring MakeProblemText(const Util::ProblemList& problems);

// Reports the problems of a long operation at its end. Shown on the UI thread with DoModal.
class ErrorBox : public QDialog {
    Q_OBJECT
public:
    ErrorBox(const Util::ProblemList& problems, QWidget* parent);

    // DialogResult::Ok or DialogResult::Cancel (Esc, the close box).
    int DoModal();
    void reject() override;

    std::wstring problemText;

protected:
    void showEvent(QShowEvent* event) override;

    QLabel* heading = nullptr;
    QPlainTextEdit* edit = nullptr;
    QPushButton* okButton = nullptr;
};

// The same list with a choice: go on (or repeat, with the action word "重新") or abandon.
class ErrorBoxEx : public ErrorBox {
    Q_OBJECT
public:
    ErrorBoxEx(const std::wstring& actionWord, QWidget* parent, const Util::ProblemList& problems);

    std::wstring actionWord;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPushButton* cancelButton = nullptr;
};
