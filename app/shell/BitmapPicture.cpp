/*
 * A widget that keeps a pixmap and a text and paints both itself. The bitmap is stretched over the
 * whole rect, or the background colour fills it when there is no bitmap, and the text goes on top,
 * aligned by the style bits. Each setter repaints.
 */
#include "app/shell/BitmapPicture.h"

#include <QPainter>

#include "app/shell/UiSupport.h"

CBitmapPicture::CBitmapPicture(QWidget* parent) : QWidget(parent)
{}

bool CBitmapPicture::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    // The text is kept for painting; it is not set as the window title.
    windowText = Ui::ToQt(text);
    setVisible(visible);
    return true;
}

void CBitmapPicture::SetBitmap(const QPixmap& picture)
{
    bitmap = picture;
    update();
}

void CBitmapPicture::LoadBitmap(const std::wstring& folder, const std::wstring& name)
{
    SetBitmap(Ui::Picture(folder, name));
}

void CBitmapPicture::SetText(const std::wstring& text)
{
    windowText = Ui::ToQt(text);
    update();
}

void CBitmapPicture::SetTextStyle(unsigned style)
{
    textStyle = style;
    update();
}

void CBitmapPicture::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (bitmap.isNull())
        painter.fillRect(rect(), backgroundColour);
    else
        painter.drawPixmap(rect(), bitmap);
    if (windowText.isEmpty())
        return;
    int flags = Qt::TextSingleLine;
    // CenterImage only picks vertical centring. Center wins over Right, so Center|Right is drawn
    // centred.
    flags |= (textStyle & CenterImage) ? Qt::AlignVCenter : Qt::AlignTop;
    if (textStyle & Center)
        flags |= Qt::AlignHCenter;
    else if (textStyle & Right)
        flags |= Qt::AlignRight;
    else
        flags |= Qt::AlignLeft;
    painter.setFont(font());
    painter.drawText(rect(), flags, windowText);
}
