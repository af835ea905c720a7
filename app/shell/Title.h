#pragma once

#include <QPoint>

#include <optional>

#include "app/shell/BitmapPicture.h"

class CButtonST;
class CStaticX;

// The title bar: the title picture, a caption, minimise and close, and dragging of the main
// window by any press on the bar or its caption.
class Title : public CBitmapPicture {
    Q_OBJECT
public:
    explicit Title(QWidget* parent = nullptr);

    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id) override;
    bool OnCommand(int command);

    CStaticX* caption = nullptr;
    CButtonST* minimiseButton = nullptr;
    CButtonST* closeButton = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Where the press grabbed the window, while the bar moves it itself.
    std::optional<QPoint> grabOffset;
};
