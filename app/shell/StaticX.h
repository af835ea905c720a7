#pragma once

#include <QColor>
#include <QWidget>

#include <string>

// A text label that paints only its text, in its own colour, so the panel under it shows
// through. Owners set `labelText` and then hide and show the label (SetLabelText does both).
class CStaticX : public QWidget {
    Q_OBJECT
public:
    explicit CStaticX(QColor colour = Qt::black, QWidget* parent = nullptr);

    // Always true: a label that could not be placed simply shows nothing.
    bool Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id);

    void SetLabelText(const std::wstring& text);

    QColor textColor;
    std::wstring labelText;

protected:
    void paintEvent(QPaintEvent* event) override;
};
