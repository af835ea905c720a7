#include "app/shell/SearchTextBox.h"

#include <QFocusEvent>
#include <QLineEdit>

#include "app/shell/ControlIds.h"
#include "app/shell/UiSupport.h"

SearchTextBox::SearchTextBox() = default;

bool SearchTextBox::Create(const QRect& rect, QWidget* parent)
{
    CBitmapPicture::Create(L"", true, rect, parent, ControlId::SearchPanel);
    LoadBitmap(L"/res/panel", L"/find.bmp");
    hintFont = Ui::MakeFont(12, true, QStringLiteral("KaiTi"));
    textFont = Ui::MakeFont(12);

    edit = new QLineEdit(this);
    edit->setFrame(false);
    edit->setGeometry(Ui::Rect(2, 6, rect.width() - 21, 26));
    Ui::SetControlId(edit, ControlId::SearchEdit);
    edit->setFont(hintFont);
    hint = L"输入关键字搜索";
    edit->setText(Ui::ToQt(hint));
    applyColour();
    edit->installEventFilter(this);
    connect(edit, &QLineEdit::textChanged, this, [this] { OnEditChange(); });
    return true;
}

bool SearchTextBox::eventFilter(QObject* watched, QEvent* event)
{
    const bool focusChange = event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut;
    // The edit's own context menu takes the focus only for a moment: the user has not left the
    // box, and a paste from that menu has to land in the user's text, not in the hint.
    if (watched == edit && focusChange && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        if (event->type() == QEvent::FocusIn)
            OnEditSetFocus();
        else
            OnEditKillFocus();
    }
    return CBitmapPicture::eventFilter(watched, event);
}

void SearchTextBox::OnEditSetFocus()
{
    if (typing != 0)
        return;
    // Still 0 while the hint goes, so the callback does not see it.
    edit->clear();
    edit->setFont(textFont);
    typing = 1;
    applyColour();
}

void SearchTextBox::OnEditKillFocus()
{
    if (!edit->text().isEmpty())
        return;
    typing = 0;
    edit->setText(Ui::ToQt(hint));
    edit->setFont(hintFont);
    applyColour();
}

void SearchTextBox::OnEditChange()
{
    if (callback && typing == 1)
        callback(owner, Ui::FromQt(edit->text()));
}

void SearchTextBox::applyColour()
{
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Text, typing == 1 ? QColor(0, 0, 0) : QColor(150, 150, 150));
    edit->setPalette(palette);
}
