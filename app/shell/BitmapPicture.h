#pragma once

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <string>

// A picture that stretches its bitmap over the whole control (or fills it with its background
// colour when it has none) and draws its window text over it. Base of the title bar, the
// footer and the search box.
class CBitmapPicture : public QWidget {
    Q_OBJECT
public:
    // Text alignment styles, as the static control's style bits.
    enum TextStyle : unsigned { Left = 0, Center = 1, Right = 2, CenterImage = 0x200 };

    explicit CBitmapPicture(QWidget* parent = nullptr);

    // Creates the control: parent, place, id and text.
    virtual bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id);

    // Replaces the bitmap; a null pixmap leaves the picture without one.
    void SetBitmap(const QPixmap& picture);
    // Loads the bitmap from a file of the program folder, e.g. (L"/res/panel", L"/title.bmp").
    void LoadBitmap(const std::wstring& folder, const std::wstring& name);
    const QPixmap& Bitmap() const { return bitmap; }

    void SetText(const std::wstring& text);
    QString Text() const { return windowText; }
    void SetTextStyle(unsigned style);

    QColor backgroundColour = Qt::white;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap bitmap;
    QString windowText;
    unsigned textStyle = Left;
};
