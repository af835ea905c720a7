/*
 * Paints a QAbstractButton by hand. Mouse enter and leave flip a flag that picks one of the two
 * bitmaps, and each setter repaints. The picture is drawn at its own size, centred across. A
 * caption pushes the picture to the top and takes a 20-pixel band at the bottom.
 */
#include "app/shell/ButtonST.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {
// Height of the caption band under the picture.
constexpr int kCaptionHeight = 20;
} // namespace

CButtonST::CButtonST(QWidget* parent) : QAbstractButton(parent)
{
    // Makes Qt repaint the button as the mouse enters and leaves it.
    setAttribute(Qt::WA_Hover);
}

void CButtonST::SetBitmaps(const QPixmap& over, const QPixmap& normal)
{
    overBitmap = over;
    normalBitmap = normal.isNull() ? over : normal;
    update();
}

void CButtonST::SetBtnCursor(Qt::CursorShape shape)
{
    setCursor(shape);
}

void CButtonST::DrawBorder(bool on)
{
    border = on;
    update();
}

void CButtonST::DrawTransparent(bool on)
{
    transparent = on;
    update();
}

void CButtonST::SetTooltipText(const QString& text)
{
    setToolTip(text);
}

void CButtonST::enterEvent(QEnterEvent* event)
{
    mouseOver = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CButtonST::leaveEvent(QEvent* event)
{
    mouseOver = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CButtonST::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!transparent)
        painter.fillRect(rect(), palette().button());
    if (border) {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &painter, this);
    }
    const QPixmap& picture = mouseOver ? overBitmap : normalBitmap;
    if (!picture.isNull()) {
        // E.g. a 60-pixel-wide button and a 48-pixel picture give x = 6; a picture wider than the
        // button gets a negative x and is clipped on both sides.
        const int x = (width() - picture.width()) / 2;
        const int y = text().isEmpty() ? (height() - picture.height()) / 2 : 0;
        painter.drawPixmap(x, y, picture);
    }
    if (!text().isEmpty()) {
        painter.setFont(font());
        painter.setPen(isEnabled() ? palette().color(QPalette::ButtonText) : palette().color(QPalette::Mid));
        // Without a picture the caption is centred in the whole button.
        const QRect band = picture.isNull() ? rect() : QRect(0, height() - kCaptionHeight, width(), kCaptionHeight);
        painter.drawText(band, Qt::AlignCenter | Qt::TextSingleLine, text());
    }
}
