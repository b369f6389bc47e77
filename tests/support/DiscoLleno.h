#pragma once
// A full disk for a writer's test: the test runs itself again inside a private mount namespace
// (`unshare -m`, root only) where a small tmpfs is mounted on a folder of its own, and the body runs
// there. Elsewhere (not root, no namespaces) the test is skipped with the reason.
//
//     TEST(Escritor, UnDiscoLlenoDejaElArchivoViejo)
//     {
//         test::EnDiscoPropio([](const QString &carpeta) {
//             ... write the old files into `carpeta` ...
//             test::LlenarDisco(carpeta);
//             ... the writer fails, the old file is whole ...
//         });
//     }

#include "tests/support/TestEnv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zelto::test {

//! Fills the file system that holds `carpeta` to its last block (the file "relleno" there).
inline void LlenarDisco(const QString &carpeta)
{
    QFile relleno(QDir(carpeta).filePath(QStringLiteral("relleno")));
    ASSERT_TRUE(relleno.open(QIODevice::WriteOnly));
    const QByteArray bloque(4096, 'x');
    while (relleno.write(bloque) == bloque.size() && relleno.flush()) {
    }
    // The last partial block too.
    while (relleno.write("x", 1) == 1 && relleno.flush()) {
    }
}

//! Runs `cuerpo` with the path of an empty tmpfs of `tamano` (as mount's size= option), inside a
//! private mount namespace; the current test is run again there, by name.
inline void EnDiscoPropio(const std::function<void(const QString &carpeta)> &cuerpo, const char *tamano = "256k")
{
    const QByteArray montado = qgetenv("ZELTO_PRUEBA_DISCO_PROPIO");
    if (!montado.isEmpty()) {
        cuerpo(QString::fromLocal8Bit(montado));
        return;
    }
    if (::geteuid() != 0)
        GTEST_SKIP() << "a private tmpfs needs root (unshare -m); run the suite as root to try a full disk";
    const ::testing::TestInfo *prueba = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filtro = QStringLiteral("%1.%2").arg(QString::fromUtf8(prueba->test_suite_name()), QString::fromUtf8(prueba->name()));
    const QString carpeta = QDir(privateRoot()).filePath(QStringLiteral("disco-") + QString(filtro).replace(QLatin1Char('/'), QLatin1Char('_')));
    QDir().mkpath(carpeta);
    // 77: the namespace or the mount could not be had.
    const QString guion = QStringLiteral(
        "mount -t tmpfs -o size=\"$3\" tmpfs \"$1\" 2>/dev/null || exit 77\n"
        "ZELTO_PRUEBA_DISCO_PROPIO=\"$1\" exec \"$2\" --gtest_filter=\"$4\"\n");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                                        QStringLiteral("sh"), QStringLiteral("-c"), guion, QStringLiteral("sh"), carpeta,
                                        QCoreApplication::applicationFilePath(), QString::fromLatin1(tamano), filtro});
    ASSERT_TRUE(p.waitForFinished(180000));
    const QString salida = QString::fromUtf8(p.readAll());
    if (p.exitCode() == 77 || (p.exitCode() != 0 && salida.contains(QStringLiteral("unshare failed"))))
        GTEST_SKIP() << "no private mount namespace here: " << salida.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("[  PASSED  ] 1 test"))) << salida.toStdString();
}

} // namespace zelto::test
