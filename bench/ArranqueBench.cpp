// Start-up of the module as the menu application drives it: libZNmDipre.so mapped by TModuloZelto,
// ZOpLoadDllW with the launch values of a real menu session on a demo database, timed from the load
// call until it returns with the window shown and the master dataset open (the start-up runs inside
// the load call on the in-process server). Prints the fastest and the median of the runs beside the
// 200 ms target; asserts nothing. The first run also pays for the fonts and the SQLite file cache.
//
// Run: build/bin/bench_arranque [runs] (10 unless told). Uses a private Zelto root under $TMPDIR.

#include "platform/ui/SinDialogos.h"
#include "suite/db/DemoFixture.h"
#include "suite/host/ModuloZelto.h"
#include "suite/host/SesionMenu.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace zelto;

namespace {

const QString kClave = QStringLiteral("clave-arranque");

QString estado(const TModuloZelto &modulo, const char16_t *nombre)
{
    char16_t buffer[256];
    const auto fn = modulo.Exportaciones().ZNmDipreEstado;
    const int n = fn ? fn(nombre, buffer, 256) : -1;
    return n < 0 ? QString() : QString::fromUtf16(buffer);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir raiz;
    if (!raiz.isValid())
        return 1;
    qputenv("ZELTO_ROOT", raiz.path().toUtf8());
    QApplication app(argc, argv);
    zelto::NoEsperarDialogos("bench_arranque");
    const int corridas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 10;
    try {
        QDir().mkpath(raiz.filePath(QStringLiteral("Version")));
        QFile ini(raiz.filePath(QStringLiteral("Version/Servidores.ini")));
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Text))
            return 1;
        ini.write("[ZNmDipre]\nServidorDCOM={6C1F2A40-3B7E-4D21-9A5C-0E8F71B2C3D4}\n"
                  "ServidorAlterno={A94E07D2-58C1-4F3B-B6E2-7D10C5A9E831}\n");
        ini.close();
        QDir().mkpath(raiz.filePath(QStringLiteral("Datos")));
        const QString base = raiz.filePath(QStringLiteral("Datos/zelto.db"));
        db::CreateDemoFile(base, db::FixtureOptions(kClave));

        std::vector<double> ms;
        for (int i = 0; i < corridas; ++i) {
            TSesionMenu sesion(base);
            sesion.Ingresar(QStringLiteral("demo"), kClave);
            TValoresLanzamiento v = sesion.Lanzamiento(QStringLiteral("ZNmDipre"), 1, QString());
            TModuloZelto modulo;
            modulo.Abrir(TModuloZelto::ArchivoDePrograma(QStringLiteral("ZNmDipre")));
            QElapsedTimer reloj;
            reloj.start();
            modulo.Lanzar(v);
            ms.push_back(reloj.nsecsElapsed() / 1e6);
            if (estado(modulo, u"Arranque") != QLatin1String("Listo")) {
                std::fprintf(stderr, "bench_arranque: la carga no terminó lista (%s)\n",
                             qPrintable(estado(modulo, u"Arranque")));
                return 1;
            }
            modulo.Cerrar();
            v.Limpiar();
        }
        std::vector<double> orden = ms;
        std::sort(orden.begin(), orden.end());
        std::printf("Arranque (ZOpLoadDllW hasta la ventana lista y el maestro abierto), %d corridas:\n", corridas);
        std::printf("  primera %.1f ms, la más rápida %.1f ms, mediana %.1f ms (meta: 200 ms o menos)\n", ms.front(),
                    orden.front(), orden[orden.size() / 2]);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_arranque: %s\n", e.what());
        return 1;
    }
    return 0;
}
