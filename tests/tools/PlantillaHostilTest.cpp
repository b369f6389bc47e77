// Word templates made to hurt the merge: deep nesting, sizes the directory lies about, bombs, parts
// that are not XML. Each is refused with a message naming the template and why, and nothing is written;
// a sound template with a large part the merge does not use gets that part copied as it was.
#include "platform/core/Exceptions.h"
#include "support/EntradaZip.h"
#include "support/TestEnv.h"
#include "tools/CombinacionWord.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

const QByteArray kTipos = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>";

QByteArray documento(const QByteArray &cuerpo)
{
    return "<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>"
           + cuerpo + "</w:body></w:document>";
}

const QByteArray kCampo = "<w:p><w:fldSimple w:instr=\" MERGEFIELD NOM_EMPL \"><w:r><w:t>x</w:t></w:r></w:fldSimple></w:p>";

QByteArray plantilla(const QByteArray &doc, const QVector<QPair<QString, QByteArray>> &otras = {}, bool guardado = false)
{
    QVector<QPair<QString, QByteArray>> entradas{{QStringLiteral("[Content_Types].xml"), kTipos},
                                                 {QStringLiteral("word/document.xml"), doc}};
    entradas += otras;
    return test::paqueteZip(entradas, guardado);
}

TDatosCombinacion datos()
{
    TDatosCombinacion d;
    d.titulos = {QStringLiteral("NOM_EMPL")};
    d.registros = {{QStringLiteral("Peña")}, {QStringLiteral("Ruiz")}};
    return d;
}

QString fallaDe(const QByteArray &paquete)
{
    try {
        CombinarPaqueteWord(paquete, datos(), QStringLiteral("hostil.docx"));
    } catch (const EInOutError &e) {
        return e.Message();
    }
    return QString();
}

QByteArray anidado(int niveles)
{
    QByteArray abre, cierra;
    for (int i = 0; i < niveles; ++i) {
        abre += "<w:p>";
        cierra += "</w:p>";
    }
    return documento(abre + cierra);
}

} // namespace

TEST(PlantillaHostil, EachHostileTemplateIsRefusedWithItsReason)
{
    QByteArray grandeAfirmado = plantilla(documento(kCampo));
    ASSERT_TRUE(test::cambiarTamanoDeclarado(grandeAfirmado, "word/document.xml", 0xFFFFFFF0u));
    QByteArray inusadaEnorme = plantilla(documento(kCampo), {{QStringLiteral("word/media/enorme.bin"), QByteArray(1000, 'z')}});
    ASSERT_TRUE(test::cambiarTamanoDeclarado(inusadaEnorme, "word/media/enorme.bin", 3u * 1024 * 1024 * 1024));
    // A document that claims 2 KB and inflates to 4 MB: the reading stops where the claim ends.
    QByteArray mentiroso = plantilla(documento(kCampo + QByteArray(4 * 1024 * 1024, ' ')));
    ASSERT_TRUE(test::cambiarTamanoDeclarado(mentiroso, "word/document.xml", 2048));
    QByteArray elementos;
    elementos.reserve(2'000'001 * 6);
    for (int i = 0; i < 2'000'001; ++i)
        elementos += "<w:p/>";
    struct Caso
    {
        const char *caso;
        QByteArray paquete;
        const char *motivo;
    };
    const Caso casos[] = {
        {"20.000 párrafos anidados", plantilla(anidado(20000)), "la parte \"word/document.xml\" anida sus elementos más de 256 niveles"},
        {"entrada de 0xFFFFFFF0 bytes", grandeAfirmado, "sus partes descomprimidas pasan de 256 MB"},
        {"entrada sin usar de 3 GB", inusadaEnorme, "sus partes descomprimidas pasan de 256 MB"},
        {"bomba: 70 MB de espacios", plantilla(documento(kCampo + QByteArray(70 * 1024 * 1024, ' '))),
         "la entrada \"word/document.xml\" se descomprime a más de 100 veces su tamaño"},
        {"parte guardada de 65 MB", plantilla(documento(kCampo + QByteArray(65 * 1024 * 1024, ' ')), {}, true),
         "la parte \"word/document.xml\" pasa de 64 MB"},
        {"tamaño declarado menor", mentiroso, "la parte \"word/document.xml\" está dañada"},
        {"dos millones de elementos", plantilla(documento(elementos)), "la parte \"word/document.xml\" tiene más de 2.000.000 elementos"},
        {"no es XML", plantilla("<w:document><w:body>"), "la parte \"word/document.xml\" no es XML válido"},
        {"no es zip", QByteArray("PK\x03\x04 esto no es un paquete"), "no es un paquete zip válido"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.caso);
        ASSERT_FALSE(c.paquete.isEmpty());
        const QString mensaje = fallaDe(c.paquete);
        EXPECT_TRUE(mensaje.startsWith(QStringLiteral("La plantilla de Word \"hostil.docx\" no se puede usar: ") + QString::fromUtf8(c.motivo)))
            << mensaje.toStdString();
    }
    // Nesting up to the cap is a document like any other.
    EXPECT_EQ(fallaDe(plantilla(anidado(250))).toStdString(), "");
    EXPECT_EQ(fallaDe(plantilla(kTipos)).toStdString(), "hostil.docx no es un documento de Word.");
}

TEST(PlantillaHostil, APartTheMergeDoesNotUseIsCopiedAsItWas)
{
    QByteArray medios(3 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator azar(7);
    for (char &b : medios)
        b = char(azar.bounded(256));
    const QString carpeta = QDir(test::privateRoot()).filePath(QStringLiteral("hostil"));
    QDir().mkpath(carpeta);
    const QString ruta = carpeta + QStringLiteral("/plantilla.docx");
    const QString rutaDatos = carpeta + QStringLiteral("/datos.txt");
    const QString salida = carpeta + QStringLiteral("/cartas.docx");
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plantilla(documento(kCampo), {{QStringLiteral("word/media/foto.bin"), medios}}));
        QFile d(rutaDatos);
        ASSERT_TRUE(d.open(QIODevice::WriteOnly));
        d.write("NOM_EMPL\t\r\nPe\xf1" "a\t\r\nRuiz\t\r\n");
    }
    EXPECT_EQ(CombinarCorrespondencia(ruta, rutaDatos, salida, QString()), 2);
    EXPECT_EQ(test::entradaZip(salida, "word/media/foto.bin"), medios);
    const QString doc = QString::fromUtf8(test::entradaZip(salida, "word/document.xml"));
    EXPECT_TRUE(doc.contains(QStringLiteral("Peña")) && doc.contains(QStringLiteral("Ruiz"))) << doc.toStdString();

    // A hostile template leaves the old letters as they were.
    {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(plantilla(anidado(20000)));
    }
    QFile antes(salida);
    ASSERT_TRUE(antes.open(QIODevice::ReadOnly));
    const QByteArray viejo = antes.readAll();
    EXPECT_THROW(CombinarCorrespondencia(ruta, rutaDatos, salida, carpeta + QStringLiteral("/cartas.pdf")), EInOutError);
    QFile despues(salida);
    ASSERT_TRUE(despues.open(QIODevice::ReadOnly));
    EXPECT_EQ(despues.readAll(), viejo);
    EXPECT_FALSE(QFile::exists(carpeta + QStringLiteral("/cartas.pdf")));
}
