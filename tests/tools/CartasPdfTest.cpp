// The merged letters' PDF as a PDF reader sees it (pdftotext -bbox): the template's page size, the text
// where the margins put it, the type at the template's size, the paragraphs' alignment and indents, one
// page per letter and nothing the template does not have (no page numbers).

#include "tools/CartasPdf.h"
#include "tools/CombinacionWord.h"

#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

struct Palabra
{
    int pagina;
    double x0, y0, x1, y1;
    QString texto;
};

struct Lectura
{
    QVector<QSizeF> paginas;
    QVector<Palabra> palabras;
    const Palabra *Primera(const QString &texto) const
    {
        for (const Palabra &p : palabras)
            if (p.texto == texto)
                return &p;
        return nullptr;
    }
};

//! The words of a PDF with their boxes, as pdftotext gives them; empty when pdftotext is missing.
Lectura leerPdf(const QByteArray &pdf)
{
    const QString archivo = QDir(test::privateRoot()).filePath(QStringLiteral("cartas.pdf"));
    QFile f(archivo);
    f.open(QIODevice::WriteOnly);
    f.write(pdf);
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), archivo, QStringLiteral("-")});
    Lectura l;
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return l;
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression etiqueta(QStringLiteral(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = etiqueta.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(1).isEmpty())
            l.paginas.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
        else
            l.palabras.append({int(l.paginas.size()), m.captured(3).toDouble(), m.captured(4).toDouble(), m.captured(5).toDouble(),
                               m.captured(6).toDouble(), m.captured(7)});
    }
    return l;
}

QByteArray documento(const QString &cuerpo, const QString &seccion)
{
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
                           "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>")
            + cuerpo + seccion + QStringLiteral("</w:body></w:document>"))
        .toUtf8();
}

QString parrafo(const QString &texto, const QString &propiedades = {}, const QString &run = {})
{
    return QStringLiteral("<w:p><w:pPr>%1</w:pPr><w:r><w:rPr>%2</w:rPr><w:t xml:space=\"preserve\">%3</w:t></w:r></w:p>")
        .arg(propiedades, run, texto);
}

const QString kSalto = QStringLiteral("<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>");

//! The parts of a package given by name.
TPartesDocx partes(const QHash<QString, QByteArray> &contenido)
{
    return [contenido](const QString &nombre) { return contenido.value(nombre); };
}

} // namespace

TEST(CartasPdf, TheLettersKeepTheTemplatesPageMarginsTypeAndParagraphs)
{
    // A4, left margin 3 cm (85.05 pt), top 2.5 cm (70.85 pt), right 2 cm, bottom 2.5 cm; 14 pt type.
    const QString seccion = QStringLiteral("<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
                                           "<w:pgMar w:top=\"1417\" w:right=\"1134\" w:bottom=\"1417\" w:left=\"1701\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>");
    const QByteArray estilos = QByteArrayLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:styles xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
        "<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"DejaVu Serif\" w:hAnsi=\"DejaVu Serif\"/><w:sz w:val=\"28\"/></w:rPr></w:rPrDefault>"
        "<w:pPrDefault><w:pPr><w:spacing w:after=\"240\" w:line=\"240\" w:lineRule=\"auto\"/></w:pPr></w:pPrDefault></w:docDefaults>"
        "<w:style w:type=\"paragraph\" w:default=\"1\" w:styleId=\"Normal\"><w:name w:val=\"Normal\"/></w:style>"
        "<w:style w:type=\"paragraph\" w:styleId=\"Titulo\"><w:basedOn w:val=\"Normal\"/><w:pPr><w:jc w:val=\"center\"/></w:pPr>"
        "<w:rPr><w:b/><w:sz w:val=\"32\"/></w:rPr></w:style></w:styles>");
    QString largo;
    for (int i = 0; i < 12; ++i)
        largo += QStringLiteral("El empleado cumple las semanas cotizadas y la edad del régimen. ");
    const QString carta = parrafo(QStringLiteral("NOTIFICACIÓN"), QStringLiteral("<w:pStyle w:val=\"Titulo\"/>"))
        + parrafo(QStringLiteral("Estimado ") + largo, QStringLiteral("<w:jc w:val=\"both\"/>"))
        + parrafo(QStringLiteral("Sangrado a una pulgada"), QStringLiteral("<w:ind w:left=\"1440\"/>"))
        + parrafo(QStringLiteral("Firma"), QStringLiteral("<w:jc w:val=\"right\"/>"), QStringLiteral("<w:i/><w:sz w:val=\"20\"/>"));
    const QByteArray pdf = PdfPropioDeDocx(partes({{"word/document.xml", documento(carta + kSalto + carta, seccion)}, {"word/styles.xml", estilos}}));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const Lectura l = leerPdf(pdf);
    if (l.paginas.isEmpty())
        GTEST_SKIP() << "pdftotext no está instalado";

    const double izquierda = 1701 / 20.0, arriba = 1417 / 20.0, derecha = 595.3 - 1134 / 20.0, abajo = 841.9 - 1417 / 20.0;
    QString resumen;
    for (const Palabra &w : l.palabras)
        if (w.texto.size() > 6 || w.x0 < 90)
            resumen += QStringLiteral("%1:%2,%3 %4\n").arg(w.pagina).arg(w.x0).arg(w.y0).arg(w.texto);
    ASSERT_EQ(l.paginas.size(), 2) << resumen.toStdString();   // one letter a page, no more
    for (const QSizeF &p : l.paginas) {
        EXPECT_NEAR(p.width(), 595.3, 0.5);
        EXPECT_NEAR(p.height(), 841.9, 0.5);
    }
    for (int pagina : {1, 2}) {
        SCOPED_TRACE(pagina);
        const Palabra *primera = nullptr;
        for (const Palabra &w : l.palabras)
            if (w.pagina == pagina && (!primera || w.y0 < primera->y0))
                primera = &w;
        ASSERT_TRUE(primera);
        EXPECT_EQ(primera->texto, QStringLiteral("NOTIFICACIÓN"));
        // The first line's top at the top margin (within its leading), the title centred between the margins.
        EXPECT_GE(primera->y0, arriba - 0.5);
        EXPECT_LE(primera->y0, arriba + 6.0);
        EXPECT_NEAR((primera->x0 + primera->x1) / 2, (izquierda + derecha) / 2, 2.0);
        for (const Palabra &w : l.palabras) {
            if (w.pagina != pagina)
                continue;
            EXPECT_GE(w.x0, izquierda - 0.5) << w.texto.toStdString();
            EXPECT_LE(w.x1, derecha + 0.5) << w.texto.toStdString();
            EXPECT_LE(w.y1, abajo + 0.5) << w.texto.toStdString();   // nothing in the bottom margin: no page number
        }
        int enPagina = 0;
        for (const Palabra &w : l.palabras)
            enPagina += w.pagina == pagina;
        EXPECT_GT(enPagina, 100);
    }
    const Palabra *estimado = l.Primera(QStringLiteral("Estimado"));
    ASSERT_TRUE(estimado);
    EXPECT_NEAR(estimado->x0, izquierda, 1.0);
    // 14-point type: the word's box is the font's height at 14 points, not a default size.
    EXPECT_GT(estimado->y1 - estimado->y0, 14.0);
    EXPECT_LT(estimado->y1 - estimado->y0, 14.0 * 1.4);
    // A justified line reaches the right margin.
    double masDerecha = 0;
    for (const Palabra &w : l.palabras)
        if (w.pagina == 1 && std::abs(w.y0 - estimado->y0) < 1.0)
            masDerecha = std::max(masDerecha, w.x1);
    EXPECT_NEAR(masDerecha, derecha, 1.5);
    const Palabra *sangrado = l.Primera(QStringLiteral("Sangrado"));
    ASSERT_TRUE(sangrado);
    EXPECT_NEAR(sangrado->x0, izquierda + 72.0, 1.0);
    const Palabra *firma = l.Primera(QStringLiteral("Firma"));
    ASSERT_TRUE(firma);
    EXPECT_NEAR(firma->x1, derecha, 1.5);
    EXPECT_LT(firma->y1 - firma->y0, 10.0 * 1.4);
    // The space after each paragraph (12 pt) between the title and the text.
    const Palabra *titulo = l.Primera(QStringLiteral("NOTIFICACIÓN"));
    EXPECT_GT(estimado->y0 - titulo->y1, 12.0);
}

TEST(CartasPdf, WithoutSettingsTheDocumentGetsWordsLetterPageAndMargins)
{
    const QByteArray pdf = PdfPropioDeDocx(partes({{"word/document.xml", documento(parrafo(QStringLiteral("Hola")), QString())}}));
    const Lectura l = leerPdf(pdf);
    if (l.paginas.isEmpty())
        GTEST_SKIP() << "pdftotext no está instalado";
    ASSERT_EQ(l.paginas.size(), 1);
    EXPECT_NEAR(l.paginas[0].width(), 612, 0.5);
    EXPECT_NEAR(l.paginas[0].height(), 792, 0.5);
    ASSERT_EQ(l.palabras.size(), 1);
    EXPECT_NEAR(l.palabras[0].x0, 72, 1.0);
    EXPECT_GE(l.palabras[0].y0, 71.5);
    EXPECT_LE(l.palabras[0].y0, 78);
}

TEST(CartasPdf, WhereLibreOfficeIsInstalledItConvertsTheLettersWithTheTemplatesMargins)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()
        && QStandardPaths::findExecutable(QStringLiteral("libreoffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice no está instalado: las cartas se convierten con la maquetación propia";
    const QString docx = QDir(test::privateRoot()).filePath(QStringLiteral("cartas.docx"));
    CrearPlantillaWord(docx, QDir(test::privateRoot()).filePath(QStringLiteral("datos.txt")), {QStringLiteral("NOMBRE")});
    const QByteArray pdf = PdfDeDocx(docx, partes({}));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const Lectura l = leerPdf(pdf);
    if (l.paginas.isEmpty())
        GTEST_SKIP() << "pdftotext no está instalado";
    ASSERT_EQ(l.paginas.size(), 1);
    EXPECT_NEAR(l.paginas[0].width(), 612, 0.5);   // the template's letter page
    ASSERT_FALSE(l.palabras.isEmpty());
    EXPECT_NEAR(l.palabras[0].x0, 1701 / 20.0, 1.5);
    EXPECT_GE(l.palabras[0].y0, 1417 / 20.0 - 0.5);
}

TEST(CartasPdf, TheConversionIsAskedOfLibreOfficeWithAProfileOfItsOwnAndAFailureFallsBackToTheOwnLayout)
{
    // A stand-in soffice that writes what it was asked for, and the PDF only when told to.
    const QString carpeta = QDir(test::privateRoot()).filePath(QStringLiteral("oficina"));
    QDir().mkpath(carpeta);
    const QString registro = QDir(carpeta).filePath(QStringLiteral("argumentos.txt"));
    const QString programa = QDir(carpeta).filePath(QStringLiteral("soffice"));
    {
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + QFile::encodeName(registro) + "\"\n"
                "[ -e \"" + QFile::encodeName(carpeta) + "/falla\" ] && exit 1\n"
                "while [ $# -gt 1 ]; do [ \"$1\" = --outdir ] && dir=$2; shift; done\n"
                "printf '%%PDF-1.4 de la oficina' > \"$dir/cartas.pdf\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(carpeta) + ":" + path);
    const QString docx = QDir(test::privateRoot()).filePath(QStringLiteral("oficina.docx"));
    CrearPlantillaWord(docx, QDir(test::privateRoot()).filePath(QStringLiteral("datos.txt")), {QStringLiteral("NOMBRE")});
    const QByteArray xml = documento(parrafo(QStringLiteral("Propia")), QString());
    const QByteArray convertido = PdfDeDocx(docx, partes({{"word/document.xml", xml}}));
    QFile f(registro);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList argumentos = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    f.close();
    EXPECT_EQ(convertido, QByteArray("%PDF-1.4 de la oficina"));
    ASSERT_GE(argumentos.size(), 6);
    EXPECT_TRUE(argumentos[0].startsWith(QStringLiteral("-env:UserInstallation=file:///")));
    EXPECT_TRUE(argumentos.contains(QStringLiteral("--headless")));
    EXPECT_TRUE(argumentos.contains(QStringLiteral("--convert-to")));
    EXPECT_TRUE(argumentos.last().endsWith(QStringLiteral("/cartas.docx")));   // a copy: the user's file is not touched

    // LibreOffice fails: the letters still get their PDF, laid out here.
    QFile(QDir(carpeta).filePath(QStringLiteral("falla"))).open(QIODevice::WriteOnly);
    const QByteArray propio = PdfDeDocx(docx, partes({{"word/document.xml", xml}}));
    qputenv("PATH", path);
    ASSERT_TRUE(propio.startsWith("%PDF"));
    const Lectura l = leerPdf(propio);
    if (!l.paginas.isEmpty()) {
        ASSERT_EQ(l.palabras.size(), 1);
        EXPECT_EQ(l.palabras[0].texto, QStringLiteral("Propia"));
    }
}

TEST(CartasPdf, TheTemplatesHeaderAndFooterAreOnEveryPageWithTheirPageNumbers)
{
    // A letterhead in the header (0.5 in from the top) and "Página N" as a field in the footer.
    const QString seccion = QStringLiteral(
        "<w:sectPr xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
        "<w:headerReference w:type=\"default\" r:id=\"rId7\"/><w:footerReference w:type=\"default\" r:id=\"rId8\"/>"
        "<w:pgSz w:w=\"12240\" w:h=\"15840\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" w:left=\"1440\" w:header=\"720\" w:footer=\"720\"/></w:sectPr>");
    const QByteArray w = "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    const QByteArray encabezado = "<w:hdr " + w + "><w:p><w:r><w:t>MEMBRETE INDUSTRIAS</w:t></w:r></w:p></w:hdr>";
    const QByteArray pie = "<w:ftr " + w + "><w:p><w:pPr><w:jc w:val=\"center\"/></w:pPr><w:r><w:t xml:space=\"preserve\">Página </w:t></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> PAGE </w:instrText></w:r>"
                           "<w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>9</w:t></w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p></w:ftr>";
    const QByteArray relaciones = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                  "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
                                  "<Relationship Id=\"rId8\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"footer1.xml\"/></Relationships>";
    const QString cuerpo = parrafo(QStringLiteral("Primera")) + kSalto + parrafo(QStringLiteral("Segunda"));
    const QByteArray pdf = PdfPropioDeDocx(partes({{"word/document.xml", documento(cuerpo, seccion)},
                                                   {"word/_rels/document.xml.rels", relaciones},
                                                   {"word/header1.xml", encabezado},
                                                   {"word/footer1.xml", pie}}));
    const Lectura l = leerPdf(pdf);
    if (l.paginas.isEmpty())
        GTEST_SKIP() << "pdftotext no está instalado";
    ASSERT_EQ(l.paginas.size(), 2);
    for (int pagina : {1, 2}) {
        SCOPED_TRACE(pagina);
        QStringList textos;
        for (const Palabra &p : l.palabras)
            if (p.pagina == pagina)
                textos << p.texto;
        EXPECT_EQ(textos, (QStringList{"MEMBRETE", "INDUSTRIAS", pagina == 1 ? "Primera" : "Segunda", QStringLiteral("Página"),
                                       QString::number(pagina)}));
        for (const Palabra &p : l.palabras) {
            if (p.pagina != pagina)
                continue;
            if (p.texto == "MEMBRETE") {
                EXPECT_NEAR(p.x0, 72, 1.0);
                EXPECT_GE(p.y0, 36 - 0.5);
                EXPECT_LE(p.y1, 72);
            }
            if (p.texto == QString::number(pagina)) {
                EXPECT_LE(p.y1, 792 - 36 + 0.5);   // the footer ends half an inch above the bottom edge
            }
        }
    }
}
