#include "app/shell/ProgressBar.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>

#include "app/shell/ControlIds.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"
#include "protocol/Envelope.h"
#include "util/StringOp.h"

namespace {

ProgressBar* s_progressBar = nullptr;

std::wstring decimal(int value)
{
    return Util::Text::StringOp::FromInt(value, 0, 0);
}

// Truncates toward zero, kept inside the range of an int.
using Data::Envelope::TruncateToInt;

QLabel* makeLabel(const QString& text, const QRect& place, Qt::Alignment alignment, const QFont& font, int id,
                  QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setAlignment(alignment);
    label->setFont(font);
    Ui::SetControlId(label, id);
    return label;
}

} // namespace

ProgressBar* ProgressBar::GetInstance()
{
    if (!s_progressBar)
        s_progressBar = new ProgressBar;
    return s_progressBar;
}

bool ProgressBar::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    setWindowTitle(Ui::ToQt(text));
    setVisible(visible);
    // The strip outlives its window's owner; a later main window only takes it over.
    if (progress)
        return true;
    Ui::SetWhiteBackground(this);

    const QFont smallFont = Ui::MakeFont(12);
    totalLabel = makeLabel(QStringLiteral("共 0"), Ui::Rect(100, 10, 190, 25), Qt::AlignRight | Qt::AlignTop, smallFont,
                           ControlId::ProgressTotal, this);
    progress = new QProgressBar(this);
    progress->setGeometry(Ui::Rect(205, 9, 805, 24));
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
    Ui::SetControlId(progress, ControlId::Progress);
    doneLabel = makeLabel(QStringLiteral("已操作 0"), Ui::Rect(820, 10, 930, 25), Qt::AlignLeft | Qt::AlignTop,
                          smallFont, ControlId::ProgressDone, this);
    const QFont largeFont = Ui::MakeFont(14);
    messageLabel = makeLabel(QString(), Ui::Rect(0, 40, 1024, 70), Qt::AlignHCenter | Qt::AlignTop, largeFont,
                             ControlId::ProgressMessage, this);
    return true;
}

void ProgressBar::Update(int done, const std::wstring& verb, double total, const std::wstring& message,
                         const std::wstring& unit)
{
    UiThread::Run([&] {
        if (!progress)
            return;
        if (total >= 0)
            totalLabel->setText(Ui::ToQt(L"共 " + decimal(TruncateToInt(total)) + unit));
        if (done >= 0)
            doneLabel->setText(Ui::ToQt(L"已" + verb + L" " + decimal(done) + unit));
        if (!message.empty())
            messageLabel->setText(Ui::ToQt(message));
        // A count left alone (negative) leaves the bar alone too.
        if (done < 0 || !(total >= 0))
            return;
        const int position = total == 0 ? 0 : TruncateToInt(done * 100.0 / total);
        progress->setValue(std::clamp(position, 0, 100));
    });
}

void ProgressBar::Reset(const std::wstring& message)
{
    UiThread::Run([&] {
        if (!progress)
            return;
        progress->setValue(0);
        messageLabel->setText(Ui::ToQt(message));
    });
}

void ProgressBar::SetMessage(const std::wstring& message)
{
    UiThread::Run([&] {
        if (messageLabel)
            messageLabel->setText(Ui::ToQt(message));
    });
}

void ProgressBar::SetPosition(int position)
{
    UiThread::Run([&] {
        if (progress)
            progress->setValue(std::clamp(position, 0, 100));
    });
}
