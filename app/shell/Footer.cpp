/*
 * A footer bar, created on first GetInstance, that shows the current path and a USB state icon.
 * Create must run before SetPath or SetUsbState can show anything, since both check the controls
 * it makes. Both setters hand their change to the UI thread through UiThread::Run. DeleteInstance
 * deletes the footer and clears the pointer, so a later GetInstance builds a fresh one.
 */
#include "app/shell/Footer.h"

#include <QEvent>
#include <QMouseEvent>

#include "app/shell/ButtonST.h"
#include "app/shell/ControlIds.h"
#include "app/shell/StaticX.h"
#include "app/shell/UiSupport.h"
#include "app/shell/UiThread.h"

namespace {
Footer* s_footer = nullptr;
} // namespace

Footer* Footer::GetInstance()
{
    if (!s_footer)
        s_footer = new Footer;
    return s_footer;
}

void Footer::DeleteInstance()
{
    delete s_footer;
    s_footer = nullptr;
}

bool Footer::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    CBitmapPicture::Create(text, visible, rect, parent, id);
    LoadBitmap(L"/res/panel", L"/footer.bmp");
    const QFont font = Ui::MakeFont(12);

    pathCaption = new CStaticX(Qt::black);
    pathCaption->Create(L"当前路径：", true, Ui::Rect(20, 12, 80, 26), this, ControlId::None);
    pathCaption->setFont(font);
    pathLabel = new CStaticX(Qt::black);
    pathLabel->Create(L"首页", true, Ui::Rect(80, 12, 230, 26), this, ControlId::FooterPath);
    pathLabel->setFont(font);

    usbButton = new CButtonST(this);
    usbButton->setGeometry(Ui::Rect(970, 0, 1003, 40));
    Ui::SetControlId(usbButton, ControlId::FooterUsb);
    usbButton->SetBtnCursor(Qt::PointingHandCursor);
    usbButton->DrawBorder(false);
    usbButton->DrawTransparent(true);
    usbButton->SetTooltipText(QStringLiteral("USB未连接"));
    usbConnectedBitmap = Ui::Picture(L"/res/panel", L"/usb.bmp");
    usbDisconnectedBitmap = Ui::Picture(L"/res/panel", L"/usb1.bmp");
    // The icon starts in the not-connected state until SetUsbState reports otherwise.
    usbButton->SetBitmaps(usbDisconnectedBitmap, usbDisconnectedBitmap);
    // The icon only shows the state: presses on it are swallowed.
    usbButton->installEventFilter(this);
    return true;
}

bool Footer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == usbButton) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        // Left-button presses, double clicks and releases return true and so never reach the
        // button. Other buttons and all other events go on to the base filter.
        case QEvent::MouseButtonRelease: return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        default: break;
        }
    }
    return CBitmapPicture::eventFilter(watched, event);
}

void Footer::SetPath(const std::wstring& path)
{
    // pathLabel stays null until Create has run, so an earlier call changes nothing.
    UiThread::Run([this, &path] {
        if (pathLabel)
            pathLabel->SetLabelText(path);
    });
}

void Footer::SetUsbState(bool connected)
{
    UiThread::Run([this, connected] {
        // Without Create the button does not exist, and the state is simply dropped.
        if (!usbButton)
            return;
        const QPixmap& picture = connected ? usbConnectedBitmap : usbDisconnectedBitmap;
        usbButton->SetBitmaps(picture, picture);
        usbButton->SetTooltipText(connected ? QStringLiteral("USB已连接") : QStringLiteral("USB未连接"));
    });
}
