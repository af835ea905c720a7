// Renders the program's pictures: every .svg below the source folder becomes a .bmp of the
// same relative name below the target folder, at the size the drawing declares.
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

bool Render(const QString& source, const QString& target)
{
    QSvgRenderer renderer(source);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-art: cannot read %s\n", qPrintable(source));
        return false;
    }
    QImage image(renderer.defaultSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    renderer.render(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (!image.save(target, "BMP")) {
        std::fprintf(stderr, "render-art: cannot write %s\n", qPrintable(target));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // Rendering needs fonts but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: render-art <svg folder> <bitmap folder>\n");
        return 2;
    }
    const QDir sourceRoot(QString::fromLocal8Bit(argv[1]));
    const QDir targetRoot(QString::fromLocal8Bit(argv[2]));
    bool ok = true;
    QDirIterator it(sourceRoot.absolutePath(), {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        QString relative = sourceRoot.relativeFilePath(source);
        relative.chop(4);
        ok = Render(source, targetRoot.filePath(relative + QStringLiteral(".bmp"))) && ok;
    }
    return ok ? 0 : 1;
}
