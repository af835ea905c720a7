#include "app/shell/StaticX.h"

#include <QFontInfo>
#include <QPainter>

#include "app/shell/UiSupport.h"

namespace {
// Line height assumed when the owner gave the label no font.
constexpr int kDefaultFontHeight = 14;
} // namespace

CStaticX::CStaticX(QColor colour, QWidget* parent) : QWidget(parent), textColor(colour)
{}

bool CStaticX::Create(const std::wstring& text, bool visible, const QRect& rect, QWidget* parent, int id)
{
    setParent(parent);
    setGeometry(rect);
    Ui::SetControlId(this, id);
    labelText = text;
    setVisible(visible);
    return true;
}

void CStaticX::SetLabelText(const std::wstring& text)
{
    labelText = text;
    hide();
    show();
}

void CStaticX::paintEvent(QPaintEvent*)
{
    if (labelText.empty())
        return;
    int fontHeight = kDefaultFontHeight;
    if (testAttribute(Qt::WA_SetFont))
        fontHeight = font().pixelSize() > 0 ? font().pixelSize() : QFontInfo(font()).pixelSize();
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(textColor);
    // One line of the font's height sits in the vertical middle; further lines follow it.
    QRect area = rect();
    area.setTop((area.height() - fontHeight) / 2);
    QString text = Ui::ToQt(labelText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    painter.drawText(area, Qt::AlignLeft | Qt::AlignTop, text);
}
