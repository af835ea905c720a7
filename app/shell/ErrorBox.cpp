/*
 * Shows the problems of an operation in a fixed-size dialog laid out in dialog units. The
 * constructor builds the problem text once and keeps it in problemText, and showEvent copies it
 * into the read-only editor each time the dialog appears. ErrorBoxEx reuses that layout and
 * relabels it: a wider go-on button and heading, plus a cancel button. Every way out other than
 * the first button (cancel, Esc, the close box) ends in reject and gives DialogResult::Cancel.
 */
#include "app/shell/ErrorBox.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/shell/AppInfo.h"
#include "app/shell/ControlIds.h"
#include "app/shell/Modal.h"
#include "app/shell/UiSupport.h"
#include "util/StringOp.h"

namespace {

const std::wstring kMoreFrom = L"另有 ";
const std::wstring kMoreEnd = L" 个问题未列出。";

QPushButton* makeButton(const QString& text, const QRect& place, QDialog* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setGeometry(place);
    return button;
}

} // namespace

std::wstring MakeProblemText(const Util::ProblemList& problems)
{
    const std::wstring rule(36, L'\u2014');
    std::wstring text;
    int number = 1;
    // Only kept problems are numbered, from 1. For example, two kept and five not kept gives "1.
    // …", "2. …", each followed by a rule, then "另有 5 个问题未列出。".
    for (const std::wstring& problem : problems.Kept())
        text += Util::Text::StringOp::FromInt(number++, 0, 0) + L". " + problem + L"\r\n" + rule + L"\r\n";
    if (problems.NotKept() > 0)
        text += kMoreFrom + std::to_wstring(problems.NotKept()) + kMoreEnd + L"\r\n";
    return text;
}

ErrorBox::ErrorBox(const Util::ProblemList& problems, QWidget* parent)
    : QDialog(parent), problemText(MakeProblemText(problems))
{
    // This title is replaced by the application title in showEvent, once the dialog is shown.
    setWindowTitle(QStringLiteral("消息"));
    // The dialog font: 8 points at 96 dots per inch.
    setFont(Ui::MakeFont(11));
    setFixedSize(Ui::DialogUnits(0, 0, 286, 142).size());
    okButton = makeButton(QStringLiteral("确 定(&E)"), Ui::DialogUnits(121, 120, 50, 14), this);
    okButton->setDefault(true);
    Ui::SetControlId(okButton, DialogResult::Ok);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    heading = new QLabel(QStringLiteral("在操作过程中，遇到了以下问题："), this);
    heading->setGeometry(Ui::DialogUnits(10, 10, 121, 8));
    edit = new QPlainTextEdit(this);
    edit->setGeometry(Ui::DialogUnits(6, 23, 273, 91));
    edit->setReadOnly(true);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Ui::SetControlId(edit, ControlId::ProblemEdit);
}

int ErrorBox::DoModal()
{
    return Modal::Exec(*this);
}

void ErrorBox::reject()
{
    // Esc and the close box both arrive here, so they end the dialog with DialogResult::Cancel
    // rather than QDialog's own rejected result.
    done(DialogResult::Cancel);
}

void ErrorBox::showEvent(QShowEvent* event)
{
    setWindowTitle(Ui::ToQt(AppInfo::kApplicationTitle));
    QString text = Ui::ToQt(problemText);
    // The stored text ends its lines with "\r\n"; they become plain "\n" so the editor gets one
    // line break per line end.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    edit->setPlainText(text);
    QDialog::showEvent(event);
}

ErrorBoxEx::ErrorBoxEx(const std::wstring& word, QWidget* parent, const Util::ProblemList& problems)
    : ErrorBox(problems, parent), actionWord(word)
{
    // The longer label needs a wider button, so it is placed 11 units further left and made 11
    // units wider.
    okButton->setText(QStringLiteral("继续执行(&E)"));
    okButton->setGeometry(Ui::DialogUnits(110, 120, 61, 14));
    heading->setGeometry(Ui::DialogUnits(10, 10, 265, 8));
    cancelButton = makeButton(QStringLiteral("取消操作(&C)"), Ui::DialogUnits(184, 120, 58, 14), this);
    Ui::SetControlId(cancelButton, DialogResult::Cancel);
    // Cancel goes through reject, so it returns the same result as Esc.
    connect(cancelButton, &QPushButton::clicked, this, &ErrorBoxEx::reject);
}

void ErrorBoxEx::showEvent(QShowEvent* event)
{
    ErrorBox::showEvent(event);
    // An empty action word keeps "继续执行(&E)" from the constructor; "重新" turns the label into
    // "重新执行(&E)".
    if (!actionWord.empty())
        okButton->setText(Ui::ToQt(actionWord + L"执行(&E)"));
}
