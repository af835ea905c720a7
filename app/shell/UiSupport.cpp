/*
 * Tags controls with an int id, kept both as a dynamic property, which GetControlId and
 * FindControl read, and as the object name "id<n>". The rest builds fonts, loads pictures from the
 * program folder and whitens backgrounds.
 */
#include "app/shell/UiSupport.h"

#include <QPalette>
#include <QQueue>
#include <QWidget>

#include "util/Paths.h"

namespace Ui {
namespace {
const char* const kControlIdProperty = "controlId";
} // namespace

void SetControlId(QWidget* control, int id)
{
    control->setProperty(kControlIdProperty, id);
    // Id 42, for example, becomes object name "id42".
    control->setObjectName(QStringLiteral("id%1").arg(id));
}

int GetControlId(const QWidget* control)
{
    const QVariant id = control->property(kControlIdProperty);
    // An untagged widget reads 0, so FindControl with id 0 returns the first untagged widget it
    // meets.
    return id.isValid() ? id.toInt() : 0;
}

QWidget* FindControl(const QWidget* parent, int id)
{
    QQueue<const QObject*> pending;
    pending.enqueue(parent);
    while (!pending.isEmpty()) {
        // Children that are not widgets are queued as well, so widgets below them are still found;
        // `parent` itself is never tested.
        for (QObject* child : pending.dequeue()->children()) {
            auto* widget = qobject_cast<QWidget*>(child);
            if (widget && GetControlId(widget) == id)
                return widget;
            pending.enqueue(child);
        }
    }
    return nullptr;
}

QFont MakeFont(int height, bool italic, const QString& family)
{
    QFont font;
    // The second family is used for characters the first lacks.
    font.setFamilies({family, QStringLiteral("WenQuanYi Zen Hei")});
    font.setPixelSize(height);
    font.setItalic(italic);
    return font;
}

QPixmap Picture(const std::wstring& folder, const std::wstring& name)
{
    // Parts are joined with no separator, so `folder` and `name` each carry their own leading
    // slash.
    return QPixmap(ToQt(Util::GetRootFilePath() + folder + name));
}

void SetWhiteBackground(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    // Without auto-fill the widget would not paint its Window colour.
    widget->setAutoFillBackground(true);
}

} // namespace Ui
