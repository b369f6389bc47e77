// zelto-ayuda: turns a help text written in Markdown into the PDF the help command opens. It runs at
// build time, so a fresh build carries the help document beside the module.
// Usage: zelto-ayuda <entrada.md> <salida.pdf> [título]
#include "platform/core/Exceptions.h"
#include "platform/io/ArchivoSeguro.h"

#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

int main(int argc, char **argv)
{
    // No screen is needed to lay out text; the build machine may have none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "uso: zelto-ayuda <entrada.md> <salida.pdf> [título]\n");
        return 2;
    }
    QFile entrada(args.at(1));
    if (!entrada.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "zelto-ayuda: no se pudo leer %s: %s\n", qUtf8Printable(args.at(1)),
                     qUtf8Printable(entrada.errorString()));
        return 1;
    }
    QTextDocument documento;
    documento.setMarkdown(QString::fromUtf8(entrada.readAll()));
    if (documento.isEmpty()) {
        std::fprintf(stderr, "zelto-ayuda: %s está vacío\n", qUtf8Printable(args.at(1)));
        return 1;
    }
    QFont letra(QStringLiteral("Sans Serif"), 10);
    // No ligatures: a reader who searches or copies "afiliación" must find the letters f and i, not the
    // one sign "ﬁ". Qt shapes text without them when the letters have a spacing of their own; this one
    // is far below what shows.
    letra.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    documento.setDefaultFont(letra);

    // Whole or absent: the PDF is written aside and put in place only when complete.
    try {
        zelto::TArchivoCompleto salida(args.at(2));
        {
            QPdfWriter pdf(&salida.Dispositivo());
            pdf.setTitle(args.size() > 3 ? args.at(3) : QStringLiteral("Ayuda"));
            pdf.setCreator(QStringLiteral("Zelto HCM"));
            pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                          QPageLayout::Millimeter));
            documento.print(&pdf);
        }
        salida.Confirmar();
    } catch (const zelto::Exception &e) {
        std::fprintf(stderr, "zelto-ayuda: %s\n", qUtf8Printable(e.Message()));
        return 1;
    }
    return 0;
}
