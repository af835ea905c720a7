#pragma once

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <string>

class QWidget;

// Small helpers every shell window uses: control ids, fonts, pictures and text conversion.
namespace Ui {

// Rectangle from left, top, right and bottom, as the layouts give them.
inline QRect Rect(int left, int top, int right, int bottom)
{
    return QRect(left, top, right - left, bottom - top);
}

// A rectangle given in dialog units, in pixels: the dialogs' font makes one unit 1.5 pixels wide
// and 1.625 pixels high.
inline QRect DialogUnits(double x, double y, double width, double height)
{
    constexpr double kHorizontal = 1.5;
    constexpr double kVertical = 1.625;
    return QRect(qRound(x * kHorizontal), qRound(y * kVertical), qRound(width * kHorizontal),
                 qRound(height * kVertical));
}

inline QString ToQt(const std::wstring& text)
{
    return QString::fromStdWString(text);
}
inline std::wstring FromQt(const QString& text)
{
    return text.toStdWString();
}

// Gives a control its id, by which its owner, pages and tests find it again.
void SetControlId(QWidget* control, int id);
int GetControlId(const QWidget* control);
// The first descendant of `parent` with the id, breadth first; null when none has it.
QWidget* FindControl(const QWidget* parent, int id);

// The controls' font: "SimSun" with a CJK fallback; `height` in pixels.
QFont MakeFont(int height, bool italic = false, const QString& family = QStringLiteral("SimSun"));

// A picture of the program folder, e.g. Picture(L"/res/panel", L"/title.bmp"); null when the
// file is missing or unreadable.
QPixmap Picture(const std::wstring& folder, const std::wstring& name);

// Paints the widget's own background white.
void SetWhiteBackground(QWidget* widget);

} // namespace Ui
