// Every file the programs write for the user goes through the one safe writer (platform/io/ArchivoSeguro):
// this test reads the sources and lists each other place that opens a file for writing, commits a
// QSaveFile or renames a file into place. The few that may (append-only logs, private temporary
// files, in-memory buffers) are listed here with the reason.
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

struct Permitido
{
    const char *archivo;  // relative to the source tree
    const char *contiene;  // the line holds this text
    const char *razon;
};

// What may write outside the safe writer, and why.
const Permitido kPermitidos[] = {
    {"library/GnLibreLog.cpp", "QIODevice::Append", "the error log: lines appended, never rewritten"},
    {"library/GnLibreBanderas.cpp", "QIODevice::Append", "the flag log: lines appended, never rewritten"},
    {"library/GnLibreSecuencias.cpp", "QIODevice::Append", "only tries whether a file is in use (opened, closed, nothing written)"},
    {"library/GnLibreSecuencias.cpp", "O_RDWR | O_CLOEXEC", "only tries the file's locks (nothing written)"},
    {"platform/io/LibroExcel.cpp", "workbook_new", "libxlsxwriter writes by name into a private folder; the bytes then go through the safe writer"},
    {"suite/siblings/grafica/FrmGrafica.cpp", "workbook_new(", "as above, the cube's workbook"},
    {"suite/siblings/ZOpParams.cpp", "::rename(", "the launch hand-off in the user's private runtime folder: its own atomic write with fsync"},
    {"suite/siblings/ZOpCorreo/FrmCorreo.cpp", "QFile::rename(", "a PDF the safe writer made, moved inside the window's private temporary folder"},
    {"suite/db/DemoData.cpp", "::rename(", "the SQLite database, built whole beside the target by SQLite, then put in place in one step"},
};

// What writes a file: opening one for writing, committing a QSaveFile, renaming into place, C streams.
const QRegularExpression kEscribe(QStringLiteral(
    "QSaveFile|QIODevice::WriteOnly|QIODevice::ReadWrite|QIODevice::Append|QFile::WriteOnly|::rename\\(|QFile::rename\\(|"
    "\\bfopen\\(|std::ofstream|\\bcreat\\(|O_WRONLY|O_RDWR|workbook_new(?:_opt)?\\(|zip_open\\([^)]*ZIP_CREATE|QPdfWriter\\s+\\w+\\(\\s*[a-z]\\w*\\s*\\)"));

// An in-memory buffer opened for writing is no file.
const QRegularExpression kBuffer(QStringLiteral("\\bbuffer\\.open\\(|QBuffer"));

} // namespace

TEST(EscritorUnico, NoFileIsWrittenOutsideTheSafeWriter)
{
    const QString raiz = QDir::cleanPath(zelto::test::sourceFile(QStringLiteral("..")));
    ASSERT_TRUE(QFile::exists(raiz + QStringLiteral("/platform/io/ArchivoSeguro.cpp"))) << raiz.toStdString();
    QStringList fuera;
    int leidos = 0;
    for (const char *carpeta : {"platform", "library", "framework", "tools", "dialogs", "prepension", "module", "suite"}) {
        QDirIterator it(raiz + QLatin1Char('/') + QLatin1String(carpeta), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString ruta = it.next();
            const QString relativa = QDir(raiz).relativeFilePath(ruta);
            if (relativa.startsWith(QLatin1String("platform/io/ArchivoSeguro.")))
                continue;
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << relativa.toStdString();
            ++leidos;
            const QStringList lineas = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (int i = 0; i < lineas.size(); ++i) {
                const QString linea = lineas[i].trimmed();
                if (linea.startsWith(QLatin1String("//")) || linea.startsWith(QLatin1Char('*')) || !kEscribe.match(linea).hasMatch()
                    || kBuffer.match(linea).hasMatch())
                    continue;
                bool permitido = false;
                for (const Permitido &p : kPermitidos)
                    permitido = permitido || (relativa == QLatin1String(p.archivo) && linea.contains(QLatin1String(p.contiene)));
                if (!permitido)
                    fuera << QStringLiteral("%1:%2: %3").arg(relativa).arg(i + 1).arg(linea);
            }
        }
    }
    EXPECT_GT(leidos, 100);  // the tree was found and read
    EXPECT_TRUE(fuera.isEmpty()) << "writes outside platform/io/ArchivoSeguro:\n" << fuera.join(QLatin1Char('\n')).toStdString();
}

// The check itself sees the forms it is there to find.
TEST(EscritorUnico, TheCheckSeesTheWaysOfWritingAFile)
{
    for (const char *linea : {"QSaveFile f(archivo);", "if (!f.open(QIODevice::WriteOnly))", "f.open(QFile::WriteOnly | QFile::Truncate)",
                              "::rename(a, b)", "QFile::rename(temporal, archivo)", "FILE *f = fopen(ruta, \"w\");",
                              "std::ofstream out(ruta);", "int fd = ::open(p, O_WRONLY | O_CREAT);", "QPdfWriter pdf(archivo);"})
        EXPECT_TRUE(kEscribe.match(QString::fromLatin1(linea)).hasMatch()) << linea;
    for (const char *linea : {"QFile f(ruta); f.open(QIODevice::ReadOnly);", "QPdfWriter pdf(&buffer);", "zip_open(ruta, ZIP_RDONLY, &e)"})
        EXPECT_FALSE(kEscribe.match(QString::fromLatin1(linea)).hasMatch()) << linea;
}
