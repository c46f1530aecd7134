#include "ui/Icons.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>

#include <cstdio>

// Writes the program's icon as <dir>/<N>x<N>/apps/<name>.png for each size N given, for the
// icon theme. The pictures are pixel art, so every size is an exact multiple of the 16- or
// 32-pixel drawing, scaled without smoothing.
int main(int argc, char** argv) {
    const QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: trapwise-icon-export DIR NAME SIZE...\n");
        return 2;
    }
    const QIcon icon = tw::trapwiseIcon();
    const QPixmap small = icon.pixmap(16, 16);
    const QPixmap large = icon.pixmap(32, 32);
    for (const QString& arg : args.mid(3)) {
        bool ok = false;
        const int size = arg.toInt(&ok);
        if (!ok || size <= 0 || (size % 32 != 0 && size % 16 != 0)) {
            std::fprintf(stderr, "trapwise-icon-export: %s is not a multiple of 16\n", qPrintable(arg));
            return 2;
        }
        const QPixmap& base = size % 32 == 0 ? large : small;
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(args[1]).arg(size);
        const QString file = QStringLiteral("%1/%2.png").arg(dir, args[2]);
        if (!QDir().mkpath(dir) ||
            !base.scaled(size, size, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(file, "PNG")) {
            std::fprintf(stderr, "trapwise-icon-export: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
