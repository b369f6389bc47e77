// Grabs the whole screen of the X server in DISPLAY into a PNG and answers how much of it is drawn:
// exit 0 when more than a tenth of the pixels differ from the empty server's black.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstdio>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "uso: %s <archivo.png>\n", argv[0]);
        return 2;
    }
    const QImage imagen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (imagen.isNull() || !imagen.save(QString::fromLocal8Bit(argv[1])))
        return 2;
    qint64 dibujados = 0;
    for (int y = 0; y < imagen.height(); y += 4)
        for (int x = 0; x < imagen.width(); x += 4)
            if ((imagen.pixel(x, y) & 0xFFFFFF) != 0)
                ++dibujados;
    const qint64 total = qint64(imagen.width() / 4) * (imagen.height() / 4);
    std::printf("%lld de %lld puntos dibujados\n", static_cast<long long>(dibujados), static_cast<long long>(total));
    return dibujados * 10 > total ? 0 : 1;
}
