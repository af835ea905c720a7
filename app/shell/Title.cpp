/*
 * Builds the title bar on its picture panel: a white caption label and two invisible buttons whose
 * clicks reach OnCommand with their control id. A left press drags the main window, through the
 * window system's own move when it accepts one, else by the bar itself, which keeps `grabOffset`
 * from press to release and moves the window on each mouse move.
 */
#include "app/shell/Title.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWindow>

#include "app/shell/ButtonST.h"
#include "app/shell/ControlIds.h"
#include "app/shell/StaticX.h"
#include "app/shell/UiSupport.h"

Title::Title(QWidget* parent) : CBitmapPicture(parent)
{}

bool Title::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    CBitmapPicture::Create(L"", visible, rect, parent, id);
    LoadBitmap(L"/res/panel", L"/title.bmp");

    caption = new CStaticX(QColor(255, 255, 255));
    // Ui::Rect(5, 0, 205, 22) gives the caption 200 by 22 pixels at the bar's left.
    caption->Create(text, true, Ui::Rect(5, 0, 205, 22), this, ControlId::TitleCaption);
    caption->setFont(Ui::MakeFont(12));

    // Invisible click areas: the title picture carries their look.
    const auto makeButton = [this](const QRect& place, int buttonId) {
        auto* button = new CButtonST(this);
        button->setGeometry(place);
        Ui::SetControlId(button, buttonId);
        button->DrawTransparent(true);
        button->DrawBorder(false);
        button->SetBtnCursor(Qt::PointingHandCursor);
        // The captured id lets one handler serve both buttons.
        connect(button, &CButtonST::clicked, this, [this, buttonId] { OnCommand(buttonId); });
        return button;
    };
    minimiseButton = makeButton(Ui::Rect(975, 4, 991, 20), ControlId::TitleMinimise);
    closeButton = makeButton(Ui::Rect(998, 4, 1014, 20), ControlId::TitleClose);
    return true;
}

bool Title::OnCommand(int command)
{
    switch (command) {
    case ControlId::TitleMinimise: window()->showMinimized(); return true;
    // Ends the whole application's event loop with code 0, not just this window.
    case ControlId::TitleClose: QCoreApplication::exit(0); return true;
    default: return false;
    }
}

void Title::mousePressEvent(QMouseEvent* event)
{
    // Presses on the caption arrive here too: the label takes no mouse input.
    if (event->button() != Qt::LeftButton)
        return;
    QWindow* handle = window()->windowHandle();
    // When the window system takes the move, `grabOffset` stays empty and mouseMoveEvent does
    // nothing.
    if (handle && handle->startSystemMove())
        return;
    // Example: a press at global 300,10 on a window whose frame starts at 100,0 keeps 200,10; a
    // move to 350,40 then puts the frame at 150,30.
    grabOffset = event->globalPosition().toPoint() - window()->frameGeometry().topLeft();
}

void Title::mouseMoveEvent(QMouseEvent* event)
{
    if (grabOffset)
        window()->move(event->globalPosition().toPoint() - *grabOffset);
}

void Title::mouseReleaseEvent(QMouseEvent*)
{
    // Cleared so that moves without a held press no longer drag.
    grabOffset.reset();
}
