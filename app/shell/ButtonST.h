#pragma once

#include <QAbstractButton>
#include <QPixmap>

// Owner-drawn button: one picture while the mouse is over it and another at other times, an
// optional caption under the picture, no frame when the border is off, and the parent showing
// through when the background is transparent.
class CButtonST : public QAbstractButton {
    Q_OBJECT
public:
    explicit CButtonST(QWidget* parent = nullptr);

    // `over` while the mouse is over the button, `normal` otherwise (a null `normal` means
    // the same as `over`).
    void SetBitmaps(const QPixmap& over, const QPixmap& normal = QPixmap());
    void SetBtnCursor(Qt::CursorShape shape);
    void DrawBorder(bool on);
    void DrawTransparent(bool on);
    void SetTooltipText(const QString& text);

    const QPixmap& OverBitmap() const { return overBitmap; }
    const QPixmap& NormalBitmap() const { return normalBitmap; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QPixmap overBitmap;
    QPixmap normalBitmap;
    bool border = true;
    bool transparent = false;
    bool mouseOver = false;
};
