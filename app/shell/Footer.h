#pragma once

#include <QPixmap>

#include "app/shell/BitmapPicture.h"

class CButtonST;
class CStaticX;

// The footer: the name of the page shown and the USB connection state. One process-wide
// instance, made by the main dialog and deleted by it.
class Footer : public CBitmapPicture {
    Q_OBJECT
public:
    static Footer* GetInstance();
    // Deletes the instance and forgets it; the main dialog's end.
    static void DeleteInstance();

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override;

    // Both may be called from any thread; the change is made on the UI thread.
    void SetPath(const std::wstring& path);
    void SetUsbState(bool connected);

    CStaticX* pathCaption = nullptr;
    CStaticX* pathLabel = nullptr;
    CButtonST* usbButton = nullptr;
    QPixmap usbConnectedBitmap;
    QPixmap usbDisconnectedBitmap;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Footer() = default;
};
