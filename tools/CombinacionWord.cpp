#include "tools/CombinacionWord.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/io/Cp1252.h"
#include "tools/CartasPdf.h"
#include "tools/ReporteDinamico.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextBlockFormat>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <zip.h>

#include <list>
#include <memory>

namespace zelto {

namespace {

const QString kW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString kR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString kRelsNs = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
const QString kRelDocumento = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument");
const QString kRelSettings = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings");
const QString kRelEstilos = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles");
const QString kRelOrigenCombinacion = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships/mailMergeSource");

// Letter page and margins in twentieths of a point.
constexpr int kAnchoCarta = 12240;   // 215.9 mm
// An inch is 1440 of these units: 11 in x 1440 = 15840, as 8.5 in x 1440 = 12240 for the width.
constexpr int kAltoCarta = 15840;    // 279.4 mm
// 30 / 25.4 x 1440 = 1700.8, rounded to 1701. Pdf() states its margins separately in millimetres,
// so a change here has to be repeated there.
constexpr int kMargenLateral = 1701; // 30 mm
// 25 / 25.4 x 1440 = 1417.3, rounded to 1417.
constexpr int kMargenVertical = 1417; // 25 mm

// One file of a package, with its content uncompressed. The name is the full path inside the zip,
// with forward slashes and no leading one ("word/document.xml").
struct TEntradaZip
{
    QString nombre;
    QByteArray datos;
};

QString errorZip(zip_error_t *error) { return QString::fromUtf8(zip_error_strerror(error)); }

//! The whole package in memory, so that the file on disk is written at once through the safe writer (ArchivoSeguro).
QByteArray ZipEnMemoria(const QVector<TEntradaZip> &entradas)
{
    zip_error_t error;
    zip_error_init(&error);
    // An empty growable buffer that libzip writes the archive into, in place of a file on disk.
    zip_source_t *origen = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!origen)
        throw EInOutError(errorZip(&error));
    zip_t *zip = zip_open_from_source(origen, ZIP_TRUNCATE, &error);
    if (!zip) {
        zip_source_free(origen);
        throw EInOutError(errorZip(&error));
    }
    // zip_close and zip_discard each release the archive's reference to this source. The extra
    // reference taken here keeps the buffer alive so that it can be read after closing, and it is
    // why each later exit calls zip_source_free as well.
    zip_source_keep(origen);
    for (const TEntradaZip &e : entradas) {
        // The last argument, 0, leaves the bytes owned by the entry: libzip neither copies nor
        // frees them. It reads them during zip_close, so `entradas` must stay unchanged until
        // then.
        zip_source_t *s = zip_source_buffer(zip, e.datos.constData(), zip_uint64_t(e.datos.size()), 0);
        // ZIP_FL_OVERWRITE makes a repeated name replace the earlier entry instead of failing.
        // Once zip_file_add succeeds the archive owns `s`; after a failure it still belongs to
        // this function and is freed below.
        if (!s || zip_file_add(zip, e.nombre.toUtf8().constData(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) < 0) {
            if (s)
                zip_source_free(s);
            // The message is copied before zip_discard, because the text belongs to the archive
            // handle.
            const QString motivo = QString::fromUtf8(zip_strerror(zip));
            zip_discard(zip);
            zip_source_free(origen);
            throw EInOutError(motivo);
        }
    }
    // Compression and writing happen here, so errors in the entries' data can surface this late. A
    // failed zip_close leaves the archive open, hence the discard.
    if (zip_close(zip) < 0) {
        const QString motivo = QString::fromUtf8(zip_strerror(zip));
        zip_discard(zip);
        zip_source_free(origen);
        throw EInOutError(motivo);
    }
    QByteArray bytes;
    if (zip_source_open(origen) == 0) {
        // The size is found by seeking to the end and asking for the position, then the source is
        // rewound for the read.
        zip_source_seek(origen, 0, SEEK_END);
        const zip_int64_t largo = zip_source_tell(origen);
        zip_source_seek(origen, 0, SEEK_SET);
        if (largo > 0) {
            bytes.resize(qsizetype(largo));
            // A short read clears the buffer, so it ends in the same exception as an archive that
            // could not be opened or was empty.
            if (zip_source_read(origen, bytes.data(), zip_uint64_t(largo)) != largo)
                bytes.clear();
        }
        zip_source_close(origen);
    }
    zip_source_free(origen);
    if (bytes.isEmpty())
        throw EInOutError(QStringLiteral("No se pudo armar el documento."));
    return bytes;
}

// ---- Reading a package someone else may have made ------------------------------------------------
//
// A template comes from the user's disk and may be anything: the directory's claimed sizes are checked
// against limits before a byte is inflated and against what is actually read, the parts the merge
// changes are read in pieces and never past their limit, and every other entry is copied as it is
// stored (compressed), never inflated nor held whole.

constexpr qint64 kMb = 1024 * 1024;
constexpr qint64 kMaxParteDocumento = 64 * kMb;  // word/document.xml and any part read
constexpr qint64 kMaxPaquete = 256 * kMb;        // the file, and the sum of its entries inflated
constexpr qint64 kMaxEntradas = 10000;
// Inflating more than this many times its stored size, past kMinBomba, is taken for a zip bomb.
constexpr qint64 kRazonBomba = 100;
constexpr qint64 kMinBomba = 16 * kMb;

QString mb(qint64 bytes) { return QString::number(bytes / kMb); }

[[noreturn]] void PlantillaInvalida(const QString &nombre, const QString &motivo)
{
    throw EInOutError(QStringLiteral("La plantilla de Word \"%1\" no se puede usar: %2.").arg(nombre, motivo));
}

//! A package open on its bytes (in memory), changed in place and read back whole.
class TPaqueteLeido
{
public:
    //! A template comes from anywhere; the letters' own package (read back for their PDF) is ours, and
    //! its repeated letters may compress far better than a bomb's threshold.
    enum class Origen { Ajeno, Propio };

    TPaqueteLeido(const QByteArray &bytes, const QString &nombre, Origen origen = Origen::Ajeno)
        : m_bytes(bytes), m_nombre(nombre), m_origenPaquete(origen)
    {
        if (m_bytes.size() > kMaxPaquete)
            PlantillaInvalida(nombre, QStringLiteral("el archivo pasa de %1 MB").arg(mb(kMaxPaquete)));
        zip_error_t error;
        zip_error_init(&error);
        m_origen = zip_source_buffer_create(m_bytes.constData(), zip_uint64_t(m_bytes.size()), 0, &error);
        if (!m_origen) {
            const QString motivo = errorZip(&error);
            zip_error_fini(&error);
            PlantillaInvalida(nombre, motivo);
        }
        m_zip = zip_open_from_source(m_origen, ZIP_CHECKCONS, &error);
        if (!m_zip) {
            const QString motivo = errorZip(&error);
            zip_error_fini(&error);
            zip_source_free(m_origen);
            m_origen = nullptr;
            PlantillaInvalida(nombre, QStringLiteral("no es un paquete zip válido (%1)").arg(motivo));
        }
        zip_error_fini(&error);
        zip_source_keep(m_origen);  // kept past zip_close: it then holds the new package
        try {
            revisarDirectorio();
        } catch (...) {
            zip_discard(m_zip);
            zip_source_free(m_origen);
            throw;
        }
    }
    ~TPaqueteLeido()
    {
        if (m_zip)
            zip_discard(m_zip);
        if (m_origen)
            zip_source_free(m_origen);
    }
    TPaqueteLeido(const TPaqueteLeido &) = delete;
    TPaqueteLeido &operator=(const TPaqueteLeido &) = delete;

    bool Tiene(const QString &entrada) const { return m_indices.contains(entrada); }
    qint64 TamanoDeclarado(const QString &entrada) const { return m_tamanos.value(entrada).first; }

    //! An entry inflated, read in pieces: never past `limite` nor past what its directory claims.
    QByteArray Leer(const QString &entrada, qint64 limite = kMaxParteDocumento) const
    {
        const auto [declarado, comprimido] = m_tamanos.value(entrada);
        if (declarado > limite)
            PlantillaInvalida(m_nombre, QStringLiteral("la parte \"%1\" pasa de %2 MB").arg(ValorParaMensaje(entrada, 80), mb(limite)));
        zip_file_t *f = zip_fopen_index(m_zip, m_indices.value(entrada), 0);
        if (!f)
            PlantillaInvalida(m_nombre, QStringLiteral("no se pudo abrir la parte \"%1\" (%2)")
                                            .arg(ValorParaMensaje(entrada, 80), QString::fromUtf8(zip_strerror(m_zip))));
        QByteArray datos;
        char pedazo[64 * 1024];
        bool danada = false;
        for (;;) {
            const zip_int64_t leidos = zip_fread(f, pedazo, sizeof pedazo);
            if (leidos < 0) {
                danada = true;
                break;
            }
            if (leidos == 0)
                break;
            if (datos.size() + leidos > declarado) {  // more than it claims: stop here
                danada = true;
                break;
            }
            datos.append(pedazo, qsizetype(leidos));
        }
        zip_fclose(f);
        if (danada || datos.size() != declarado)
            PlantillaInvalida(m_nombre, QStringLiteral("la parte \"%1\" está dañada").arg(ValorParaMensaje(entrada, 80)));
        return datos;
    }

    //! Puts `datos` in place of an entry (kept alive by the package until Bytes()).
    void Reemplazar(const QString &entrada, const QByteArray &datos)
    {
        m_nuevos.push_back(datos);
        const QByteArray &guardado = m_nuevos.back();
        zip_source_t *s = zip_source_buffer(m_zip, guardado.constData(), zip_uint64_t(guardado.size()), 0);
        if (!s || zip_file_replace(m_zip, m_indices.value(entrada), s, 0) < 0) {
            if (s)
                zip_source_free(s);
            throw EInOutError(QStringLiteral("No se pudo armar el documento: %1").arg(QString::fromUtf8(zip_strerror(m_zip))));
        }
    }

    //! The package with the changes; the entries not replaced are copied as stored.
    QByteArray Bytes()
    {
        if (zip_close(m_zip) < 0)
            throw EInOutError(QStringLiteral("No se pudo armar el documento: %1").arg(QString::fromUtf8(zip_strerror(m_zip))));
        m_zip = nullptr;
        QByteArray bytes;
        if (zip_source_open(m_origen) == 0) {
            zip_source_seek(m_origen, 0, SEEK_END);
            const zip_int64_t largo = zip_source_tell(m_origen);
            zip_source_seek(m_origen, 0, SEEK_SET);
            if (largo > 0 && largo <= 2 * kMaxPaquete) {
                bytes.resize(qsizetype(largo));
                if (zip_source_read(m_origen, bytes.data(), zip_uint64_t(largo)) != largo)
                    bytes.clear();
            }
            zip_source_close(m_origen);
        }
        if (bytes.isEmpty())
            throw EInOutError(QStringLiteral("No se pudo armar el documento."));
        return bytes;
    }

private:
    //! The directory's claims, before anything is inflated.
    void revisarDirectorio()
    {
        const zip_int64_t n = zip_get_num_entries(m_zip, 0);
        if (n < 0 || n > kMaxEntradas)
            PlantillaInvalida(m_nombre, QStringLiteral("tiene más de %1 entradas").arg(kMaxEntradas));
        qint64 total = 0;
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE)
                || !(st.valid & ZIP_STAT_COMP_SIZE))
                PlantillaInvalida(m_nombre, QStringLiteral("la entrada %1 de su directorio está dañada").arg(i + 1));
            // Copied now: libzip's names live only while the archive is open.
            const QString entrada = QString::fromUtf8(st.name);
            if (st.size > zip_uint64_t(kMaxPaquete) || (total += qint64(st.size)) > kMaxPaquete)
                PlantillaInvalida(m_nombre, QStringLiteral("sus partes descomprimidas pasan de %1 MB").arg(mb(kMaxPaquete)));
            if (m_origenPaquete == Origen::Ajeno && qint64(st.size) > kMinBomba
                && qint64(st.size) / qMax<qint64>(1, qint64(st.comp_size)) > kRazonBomba)
                PlantillaInvalida(m_nombre, QStringLiteral("la entrada \"%1\" se descomprime a más de %2 veces su tamaño")
                                              .arg(ValorParaMensaje(entrada, 80))
                                              .arg(kRazonBomba));
            m_indices.insert(entrada, zip_uint64_t(i));
            m_tamanos.insert(entrada, {qint64(st.size), qint64(st.comp_size)});
        }
    }

    QByteArray m_bytes;
    QString m_nombre;
    Origen m_origenPaquete = Origen::Ajeno;
    zip_source_t *m_origen = nullptr;
    zip_t *m_zip = nullptr;
    QHash<QString, zip_uint64_t> m_indices;
    QHash<QString, std::pair<qint64, qint64>> m_tamanos;
    std::list<QByteArray> m_nuevos;  // stable addresses
};

//! A file read whole, refused past `limite` before a byte is read.
QByteArray LeerArchivoAcotado(const QString &ruta, qint64 limite, const QString &que)
{
    QFile f(ruta);
    if (!f.open(QIODevice::ReadOnly))
        throw EInOutError(ruta + QStringLiteral(": ") + MotivoEnEspanol(f.errorString()));
    if (f.size() > limite)
        throw EInOutError(QStringLiteral("%1 \"%2\" pasa de %3 MB.").arg(que, ruta, mb(limite)));
    QByteArray bytes = f.read(limite + 1);
    if (f.error() != QFileDevice::NoError)
        throw EInOutError(ruta + QStringLiteral(": ") + MotivoEnEspanol(f.errorString()));
    if (bytes.size() > limite)
        throw EInOutError(QStringLiteral("%1 \"%2\" pasa de %3 MB.").arg(que, ruta, mb(limite)));
    return bytes;
}

// Shared frame for the parts written here: `cuerpo` writes the root element between the XML
// declaration (version 1.0, standalone) and the end of the document. writeEndDocument also closes
// elements still open, so the bytes are complete only after it.
QByteArray xml(const std::function<void(QXmlStreamWriter &)> &cuerpo)
{
    QByteArray bytes;
    QXmlStreamWriter w(&bytes);
    w.writeStartDocument(QStringLiteral("1.0"), true);
    cuerpo(w);
    w.writeEndDocument();
    return bytes;
}

QByteArray TiposDeContenido()
{
    return xml([](QXmlStreamWriter &w) {
        w.writeDefaultNamespace(QStringLiteral("http://schemas.openxmlformats.org/package/2006/content-types"));
        w.writeStartElement(QStringLiteral("Types"));
        auto porDefecto = [&](const char *ext, const char *tipo) {
            w.writeEmptyElement(QStringLiteral("Default"));
            w.writeAttribute(QStringLiteral("Extension"), QString::fromLatin1(ext));
            w.writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(tipo));
        };
        porDefecto("rels", "application/vnd.openxmlformats-package.relationships+xml");
        porDefecto("xml", "application/xml");
        auto parte = [&](const char *nombre, const char *tipo) {
            w.writeEmptyElement(QStringLiteral("Override"));
            w.writeAttribute(QStringLiteral("PartName"), QString::fromLatin1(nombre));
            w.writeAttribute(QStringLiteral("ContentType"), QString::fromLatin1(tipo));
        };
        parte("/word/document.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
        parte("/word/settings.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml");
        parte("/word/styles.xml", "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
        w.writeEndElement();
    });
}

// Builds a .rels part. The four strings of a row are Id, Type, Target and TargetMode, in that
// order. An empty TargetMode leaves the attribute out, which the package format reads as a target
// inside the package.
QByteArray Relaciones(const QVector<std::array<QString, 4>> &relaciones)
{
    return xml([&](QXmlStreamWriter &w) {
        w.writeDefaultNamespace(kRelsNs);
        w.writeStartElement(QStringLiteral("Relationships"));
        for (const auto &r : relaciones) {
            w.writeEmptyElement(QStringLiteral("Relationship"));
            w.writeAttribute(QStringLiteral("Id"), r[0]);
            w.writeAttribute(QStringLiteral("Type"), r[1]);
            w.writeAttribute(QStringLiteral("Target"), r[2]);
            if (!r[3].isEmpty())
                w.writeAttribute(QStringLiteral("TargetMode"), r[3]);
        }
        w.writeEndElement();
    });
}

// Writes the page size and margins. The format fixes the order of children: sectPr comes last in
// the body, and pgSz comes before pgMar within it.
void SeccionCarta(QXmlStreamWriter &w)
{
    w.writeStartElement(kW, QStringLiteral("sectPr"));
    w.writeEmptyElement(kW, QStringLiteral("pgSz"));
    w.writeAttribute(kW, QStringLiteral("w"), QString::number(kAnchoCarta));
    w.writeAttribute(kW, QStringLiteral("h"), QString::number(kAltoCarta));
    w.writeEmptyElement(kW, QStringLiteral("pgMar"));
    w.writeAttribute(kW, QStringLiteral("top"), QString::number(kMargenVertical));
    w.writeAttribute(kW, QStringLiteral("right"), QString::number(kMargenLateral));
    w.writeAttribute(kW, QStringLiteral("bottom"), QString::number(kMargenVertical));
    w.writeAttribute(kW, QStringLiteral("left"), QString::number(kMargenLateral));
    w.writeAttribute(kW, QStringLiteral("header"), QStringLiteral("708"));
    w.writeAttribute(kW, QStringLiteral("footer"), QStringLiteral("708"));
    w.writeAttribute(kW, QStringLiteral("gutter"), QStringLiteral("0"));
    w.writeEndElement();
}

// Writes the main part with one paragraph per column. The prefix "w" matters beyond this function:
// the tree functions of the merge look elements up by literal names such as "w:r" and "w:fldChar".
QByteArray DocumentoPlantilla(const QStringList &campos)
{
    return xml([&](QXmlStreamWriter &w) {
        w.writeNamespace(kW, QStringLiteral("w"));
        w.writeNamespace(kR, QStringLiteral("r"));
        w.writeStartElement(kW, QStringLiteral("document"));
        w.writeStartElement(kW, QStringLiteral("body"));
        for (const QString &campo : campos) {
            // The field written as Word writes it (begin, instruction, result, end): both word
            // processors keep it as a merge field.
            QString nombre = campo;
            // The name is put between quotes in the instruction, so a quote inside it would end
            // the name early when CampoDeInstruccion reads it back.
            nombre.remove(QLatin1Char('"'));
            w.writeStartElement(kW, QStringLiteral("p"));
            auto marca = [&](const char *tipo) {
                w.writeStartElement(kW, QStringLiteral("r"));
                w.writeEmptyElement(kW, QStringLiteral("fldChar"));
                w.writeAttribute(kW, QStringLiteral("fldCharType"), QString::fromLatin1(tipo));
                w.writeEndElement();
            };
            marca("begin");
            w.writeStartElement(kW, QStringLiteral("r"));
            w.writeStartElement(kW, QStringLiteral("instrText"));
            // Without xml:space="preserve" a reader may drop the spaces at both ends of the
            // instruction.
            w.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
            w.writeCharacters(QStringLiteral(" MERGEFIELD \"") + nombre + QStringLiteral("\" "));
            w.writeEndElement();
            w.writeEndElement();
            marca("separate");
            w.writeStartElement(kW, QStringLiteral("r"));
            // The visible result until the merge is run: the column name between angle quotes, as
            // Word displays it («Cargo»). The merge discards it together with the other runs of
            // the field.
            w.writeTextElement(kW, QStringLiteral("t"), QString(QChar(0x00AB)) + nombre + QChar(0x00BB));
            w.writeEndElement();
            marca("end");
            w.writeEndElement();
        }
        // Without columns the body still gets one paragraph, so the template opens with a place to
        // type.
        if (campos.isEmpty())
            w.writeEmptyElement(kW, QStringLiteral("p"));
        SeccionCarta(w);
        w.writeEndElement();
        w.writeEndElement();
    });
}

//! The type of the template said outright (Times New Roman, 12 points, single lines, no space between
//! paragraphs), so that every word processor and the letters' PDF show it alike rather than each with
//! its own defaults.
QByteArray EstilosPlantilla()
{
    return xml([](QXmlStreamWriter &w) {
        w.writeNamespace(kW, QStringLiteral("w"));
        w.writeStartElement(kW, QStringLiteral("styles"));
        w.writeStartElement(kW, QStringLiteral("docDefaults"));
        w.writeStartElement(kW, QStringLiteral("rPrDefault"));
        w.writeStartElement(kW, QStringLiteral("rPr"));
        w.writeEmptyElement(kW, QStringLiteral("rFonts"));
        for (const char *a : {"ascii", "hAnsi", "cs"})
            w.writeAttribute(kW, QString::fromLatin1(a), QStringLiteral("Times New Roman"));
        w.writeEmptyElement(kW, QStringLiteral("sz"));
        w.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("24"));
        w.writeEndElement();
        w.writeEndElement();
        w.writeStartElement(kW, QStringLiteral("pPrDefault"));
        w.writeStartElement(kW, QStringLiteral("pPr"));
        w.writeEmptyElement(kW, QStringLiteral("spacing"));
        w.writeAttribute(kW, QStringLiteral("after"), QStringLiteral("0"));
        w.writeAttribute(kW, QStringLiteral("line"), QStringLiteral("240"));
        w.writeAttribute(kW, QStringLiteral("lineRule"), QStringLiteral("auto"));
        w.writeEndElement();
        w.writeEndElement();
        w.writeEndElement();
        w.writeStartElement(kW, QStringLiteral("style"));
        w.writeAttribute(kW, QStringLiteral("type"), QStringLiteral("paragraph"));
        w.writeAttribute(kW, QStringLiteral("default"), QStringLiteral("1"));
        w.writeAttribute(kW, QStringLiteral("styleId"), QStringLiteral("Normal"));
        w.writeEmptyElement(kW, QStringLiteral("name"));
        w.writeAttribute(kW, QStringLiteral("val"), QStringLiteral("Normal"));
        w.writeEndElement();
        w.writeEndElement();
    });
}

// Writes the settings that make the document a form-letter main document bound to `archivoDatos`.
// The children of mailMerge follow the sequence fixed by the format, so a new one has to go in its
// proper place.
QByteArray AjustesPlantilla(const QString &archivoDatos)
{
    return xml([&](QXmlStreamWriter &w) {
        w.writeNamespace(kW, QStringLiteral("w"));
        w.writeNamespace(kR, QStringLiteral("r"));
        w.writeStartElement(kW, QStringLiteral("settings"));
        w.writeStartElement(kW, QStringLiteral("mailMerge"));
        auto valor = [&](const char *elemento, const QString &v) {
            w.writeEmptyElement(kW, QString::fromLatin1(elemento));
            w.writeAttribute(kW, QStringLiteral("val"), v);
        };
        valor("mainDocumentType", QStringLiteral("formLetters"));
        w.writeEmptyElement(kW, QStringLiteral("linkToQuery"));
        valor("dataType", QStringLiteral("textFile"));
        valor("connectString", QString());
        valor("query", QStringLiteral("SELECT * FROM ") + QDir::toNativeSeparators(archivoDatos));
        w.writeEmptyElement(kW, QStringLiteral("dataSource"));
        // This id is resolved in word/_rels/settings.xml.rels, not in the relationships of the
        // document, where the same "rId1" leads to settings.xml.
        w.writeAttribute(kR, QStringLiteral("id"), QStringLiteral("rId1"));
        w.writeEmptyElement(kW, QStringLiteral("viewMergedData"));
        w.writeEndElement();
        w.writeEndElement();
    });
}

// ---- A small element tree, enough to copy a document part while replacing its merge fields ---------

struct TNodo
{
    // Text and elements share one type so that their order among siblings is kept. The flag
    // decides how `nombre` is read and leaves a text node without attributes or children.
    bool texto = false;
    QString nombre;  // qualified name as written ("w:r"); the text itself for text nodes
    QXmlStreamAttributes atributos;
    QVector<TNodo> hijos;

    // Excludes text nodes, so a paragraph whose words happen to be "w:p" is not taken for an
    // element.
    bool Es(const char *qn) const { return !texto && nombre == QLatin1String(qn); }
    // Looks at direct children and returns the first match, or null. The pointer goes into `hijos`
    // and is valid only while that vector is unchanged.
    const TNodo *Hijo(const char *qn) const
    {
        for (const TNodo &h : hijos)
            if (h.Es(qn))
                return &h;
        return nullptr;
    }
    QString Atributo(const char *qn) const { return atributos.value(QString::fromLatin1(qn)).toString(); }
    // The text below this node joined in document order, without separators between paragraphs or
    // runs.
    QString Texto() const
    {
        if (texto)
            return nombre;
        QString t;
        for (const TNodo &h : hijos)
            t += h.Texto();
        return t;
    }
};

// The tree is walked by recursion (copy, write, replace, free): its depth is capped where it is read.
// Word's own documents nest a few dozen levels (tables in tables); 256 leaves room and keeps the stack
// small. The number of elements is capped too, so that a part within its size cannot take gigabytes.
constexpr int kMaxProfundidad = 256;
constexpr qint64 kMaxElementos = 2'000'000;

//! `parte` read as a tree; fails with EInOutError naming `nombre` (the template) when it is not XML,
//! nests deeper than kMaxProfundidad or holds more than kMaxElementos elements.
TNodo LeerArbol(const QByteArray &bytes, const QString &nombre, const QString &parte)
{
    QXmlStreamReader r(bytes);
    r.setNamespaceProcessing(false);
    TNodo raiz;
    QVector<TNodo *> pila{&raiz};
    qint64 elementos = 0;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            if (pila.size() > kMaxProfundidad)
                PlantillaInvalida(nombre, QStringLiteral("la parte \"%1\" anida sus elementos más de %2 niveles").arg(parte).arg(kMaxProfundidad));
            if (++elementos > kMaxElementos)
                PlantillaInvalida(nombre, QStringLiteral("la parte \"%1\" tiene más de %2 elementos")
                                              .arg(parte, QLocale(QLocale::Spanish, QLocale::Colombia).toString(kMaxElementos)));
            TNodo n;
            n.nombre = r.qualifiedName().toString();
            n.atributos = r.attributes();
            pila.back()->hijos.push_back(std::move(n));
            pila.push_back(&pila.back()->hijos.back());
        } else if (r.isEndElement()) {
            pila.pop_back();
        } else if (r.isCharacters() && !r.isWhitespace()) {
            TNodo n;
            n.texto = true;
            n.nombre = r.text().toString();
            pila.back()->hijos.push_back(std::move(n));
        } else if (r.isCharacters() && pila.size() > 1 && pila.back()->Es("w:t")) {
            TNodo n;
            n.texto = true;
            n.nombre = r.text().toString();
            pila.back()->hijos.push_back(std::move(n));
        }
    }
    if (r.hasError())
        PlantillaInvalida(nombre, QStringLiteral("la parte \"%1\" no es XML válido (línea %2: %3)")
                                      .arg(parte)
                                      .arg(r.lineNumber())
                                      .arg(ValorParaMensaje(r.errorString(), 120)));
    return raiz;
}

// Writes the names through the overloads that take a qualified name, so the writer adds no
// namespace declarations beside the xmlns attributes stored in the tree.
void EscribirNodo(QXmlStreamWriter &w, const TNodo &n)
{
    if (n.texto) {
        w.writeCharacters(n.nombre);
        return;
    }
    w.writeStartElement(n.nombre);
    for (const QXmlStreamAttribute &a : n.atributos)
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    for (const TNodo &h : n.hijos)
        EscribirNodo(w, h);
    w.writeEndElement();
}

// The inverse of LeerArbol: the container itself is not written, just its children, under a new
// XML declaration.
QByteArray EscribirArbol(const TNodo &raiz)
{
    return xml([&](QXmlStreamWriter &w) {
        for (const TNodo &h : raiz.hijos)
            EscribirNodo(w, h);
    });
}

//! The column a merge-field instruction names; empty for other fields.
QString CampoDeInstruccion(const QString &instruccion)
{
    // A quoted name may hold spaces; an unquoted one ends at the first space, so switches after it
    // are ignored. Both ` MERGEFIELD "Cargo" ` and `mergefield Cargo \* MERGEFORMAT` give Cargo,
    // while ` PAGE ` does not match.
    static const QRegularExpression re(QStringLiteral("^\\s*MERGEFIELD\\s+(?:\"([^\"]*)\"|(\\S+))"),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(instruccion);
    if (!m.hasMatch())
        return QString();
    // A group that took no part in the match is null, which tells the unquoted form from the
    // quoted one.
    return m.captured(1).isNull() ? m.captured(2) : m.captured(1);
}

// Builds the single run that takes the place of a whole field. `propiedades` may be null;
// otherwise it is copied in ahead of the text, since w:rPr has to come first in a run. The value's
// leading and trailing spaces are preserved.
TNodo RunConTexto(const TNodo *propiedades, const QString &valor)
{
    TNodo run;
    run.nombre = QStringLiteral("w:r");
    if (propiedades)
        run.hijos.push_back(*propiedades);
    TNodo t;
    t.nombre = QStringLiteral("w:t");
    t.atributos.append(QStringLiteral("xml:space"), QStringLiteral("preserve"));
    TNodo texto;
    texto.texto = true;
    texto.nombre = valor;
    t.hijos.push_back(texto);
    run.hijos.push_back(t);
    return run;
}

// The fldCharType of a run ("begin", "separate", "end"), or an empty string for anything else,
// which matches none of the comparisons in ReemplazarCampos.
QString TipoMarca(const TNodo &run)
{
    const TNodo *marca = run.Es("w:r") ? run.Hijo("w:fldChar") : nullptr;
    return marca ? marca->Atributo("w:fldCharType") : QString();
}

using TValorCampo = std::function<QString(const QString &campo)>;

//! Replaces the merge fields among the children of every element: simple fields and fields written
//! as begin / instruction / separate / result / end runs. Other fields stay as they are.
void ReemplazarCampos(TNodo &nodo, const TValorCampo &valor)
{
    // The children are rebuilt in a new list because a field of several runs shrinks to one. For
    // begin, ` MERGEFIELD "Cargo" `, separate, «Cargo», end and the value Analista, five runs
    // become one holding "Analista".
    QVector<TNodo> nuevos;
    QVector<TNodo> campo;  // runs of the field being read
    QString instruccion;
    bool enCampo = false;
    bool enInstruccion = false;
    for (TNodo &h : nodo.hijos) {
        if (enCampo) {
            // Runs are collected instead of being emitted, because whether the field is replaced
            // is known only at its end.
            campo.push_back(h);
            const QString tipo = TipoMarca(h);
            if (tipo == QLatin1String("separate")) {
                enInstruccion = false;
            } else if (tipo == QLatin1String("end")) {
                enCampo = false;
                const QString nombre = CampoDeInstruccion(instruccion);
                // Not a merge field (a page number, for instance): its runs go back untouched, in
                // order.
                if (nombre.isEmpty())
                    nuevos += campo;
                else
                    nuevos.push_back(RunConTexto(campo.front().Hijo("w:rPr"), valor(nombre)));
                campo.clear();
            } else if (enInstruccion && h.Es("w:r")) {
                if (const TNodo *it = h.Hijo("w:instrText"))
                    instruccion += it->Texto();
            }
            continue;
        }
        if (TipoMarca(h) == QLatin1String("begin")) {
            enCampo = enInstruccion = true;
            instruccion.clear();
            campo = {h};
            continue;
        }
        if (h.Es("w:fldSimple")) {
            const QString nombre = CampoDeInstruccion(h.Atributo("w:instr"));
            if (!nombre.isEmpty()) {
                // A simple field keeps its instruction in an attribute and its displayed result in
                // child runs; the first of these supplies the format.
                const TNodo *primero = h.Hijo("w:r");
                nuevos.push_back(RunConTexto(primero ? primero->Hijo("w:rPr") : nullptr, valor(nombre)));
                continue;
            }
        }
        if (!h.texto)
            ReemplazarCampos(h, valor);
        // Moving is possible because nodo.hijos is replaced as a whole at the end and its old
        // elements are not read again.
        nuevos.push_back(std::move(h));
    }
    nuevos += campo;  // a field left open keeps its runs
    nodo.hijos = std::move(nuevos);
}

// The modifiable counterpart of TNodo::Hijo: first direct child with that name, or null.
TNodo *Buscar(TNodo &n, const char *qn)
{
    for (TNodo &h : n.hijos)
        if (h.Es(qn))
            return &h;
    return nullptr;
}

// A paragraph of its own that holds just a page break, so it can be put between two letters
// without altering the paragraphs of either.
TNodo SaltoDePagina()
{
    TNodo p;
    p.nombre = QStringLiteral("w:p");
    TNodo r;
    r.nombre = QStringLiteral("w:r");
    TNodo br;
    br.nombre = QStringLiteral("w:br");
    br.atributos.append(QStringLiteral("w:type"), QStringLiteral("page"));
    r.hijos.push_back(br);
    p.hijos.push_back(r);
    return p;
}

} // namespace

QList<TField *> CamposCombinacionWord(const TDataSet &dataSet, bool usuarioAuditor)
{
    return CamposReporteDinamico(dataSet, usuarioAuditor, false);
}

// Compares exactly, including case.
bool CampoSeDescarta(const QString &campo)
{
    return campo == QLatin1String("DtfNmbEmpleado") || campo == QLatin1String("DtfApeEmpleado");
}

// Creates the folder when it does not exist yet, so asking for the path has an effect on disk. The
// result ends in "/" and a file name can be appended directly.
QString CarpetaCombinacionWord()
{
    const QString escritorio = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    if (escritorio.isEmpty())
        return QString();
    const QString carpeta = QDir(escritorio).filePath(QStringLiteral("Zelto Combinacion Word")) + QLatin1Char('/');
    return QDir().mkpath(carpeta) ? carpeta : QString();
}

// Pads to at least two digits without cutting longer numbers: 3 gives "03", 12 gives "12" and 123
// gives "123".
static QString numeroDosCifras(int numero) { return QStringLiteral("%1").arg(numero, 2, 10, QLatin1Char('0')); }

QString ArchivoDatosPorDefecto(int numero, const QString &forma)
{
    return QStringLiteral("CW_Data") + numeroDosCifras(numero) + QLatin1Char('_') + forma + QStringLiteral(".txt");
}

QString ArchivoPlantillaPorDefecto(int numero, const QString &forma)
{
    return QStringLiteral("CW_Plan") + numeroDosCifras(numero) + QLatin1Char('_') + forma + QStringLiteral(".docx");
}

int NumeroCombinacionSugerido(const QList<int> &numerosExistentes) { return NumeroReporteSugerido(numerosExistentes); }

QStringList CamposDeLista(const QString &camGene)
{
    QStringList campos;
    for (const QString &pieza : camGene.split(QLatin1Char(','))) {
        const QString nombre = pieza.trimmed();
        // "A, B,,C" gives A and B: what follows the empty piece is not read. An empty string
        // splits into one empty piece and gives an empty list.
        if (nombre.isEmpty())
            break;
        campos << nombre;
    }
    return campos;
}

// {"Ana", "Cargo"} becomes Ana, tab, Cargo, tab, CR LF. LeerArchivoPlano relies on the final tab
// to recover an empty last value.
QString LineaArchivoPlano(const QStringList &valores)
{
    QString linea;
    for (QString v : valores) {
        // A tab or a line break inside a value would shift or split the record.
        v.replace(QLatin1Char('\t'), QLatin1Char(' '));
        v.replace(QLatin1Char('\r'), QLatin1Char(' '));
        v.replace(QLatin1Char('\n'), QLatin1Char(' '));
        linea += v + QLatin1Char('\t');
    }
    return linea + QStringLiteral("\r\n");
}

QByteArray BytesArchivoPlano(const QString &texto, bool utf8)
{
    if (utf8)
        return texto.toUtf8();
    return EncodeCp1252Lossy(texto);
}

// Pure ASCII answers false: its bytes are the same in both encodings, so they do not show which
// one the file uses. A byte order mark is above 0x7F and therefore counts as content beyond ASCII.
bool ArchivoEnUtf8(const QByteArray &contenido)
{
    bool ascii = true;
    for (const char c : contenido)
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
    return !ascii && IsValidUtf8(contenido);
}

TDatosCombinacion LeerArchivoPlano(const QByteArray &contenido)
{
    QByteArray bytes = contenido;
    const bool utf8 = ArchivoEnUtf8(bytes);
    // Left in place, the mark would become part of the first title and no merge field would match
    // that column.
    if (utf8 && bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString texto = utf8 ? QString::fromUtf8(bytes) : DecodeCp1252(bytes);
    TDatosCombinacion datos;
    const QStringList lineas = texto.split(QStringLiteral("\r\n"));
    for (int i = 0; i < lineas.size(); ++i) {
        QString linea = lineas[i];
        // The CR LF of the last line leaves an empty piece after the split, which is not a record.
        // An empty line anywhere else is kept as a record with one empty value. Empty content
        // gives no titles and no records.
        if (linea.isEmpty() && i == lineas.size() - 1)
            break;
        // Exactly one tab is removed, the one LineaArchivoPlano adds after the last value. "Ana",
        // tab, tab gives {"Ana", ""}, so an empty last column is not lost.
        if (linea.endsWith(QLatin1Char('\t')))
            linea.chop(1);
        const QStringList valores = linea.split(QLatin1Char('\t'));
        if (i == 0)
            datos.titulos = valores;
        else
            datos.registros.push_back(valores);
    }
    return datos;
}

// Checks in a fixed order and stops at the first value that is too long, so one message is
// reported at a time. A value exactly at its limit is accepted.
void VerificarLargosCombinacion(const QString &nombre, const QString &rutaPlantilla, const QString &rutaDatos,
                                const QString &camGene)
{
    if (nombre.size() > 50)
        throw Exception(QStringLiteral("El nombre de la combinación supera los 50 caracteres."));
    if (rutaDatos.size() > 150)
        throw Exception(QStringLiteral("La ruta del archivo de datos supera los 150 caracteres."));
    if (rutaPlantilla.size() > 150)
        throw Exception(QStringLiteral("La ruta de la plantilla de Word supera los 150 caracteres."));
    if (camGene.size() > 255)
        throw Exception(QStringLiteral("La lista de campos seleccionados supera los 255 caracteres. Seleccione menos campos."));
}

void VerificarArchivosCombinacion(const QString &plantilla, const QString &datos)
{
    if (!QFileInfo::exists(plantilla))
        throw Exception(QStringLiteral("Archivo de Plantilla de Word ") + plantilla + QStringLiteral(" no Encontrato."));
    if (!QFileInfo::exists(datos))
        throw Exception(QStringLiteral("Archivo de Datos para Combinación ") + datos + QStringLiteral(" no Encontrato."));
}

void CrearPlantillaWord(const QString &ruta, const QString &archivoDatos, const QStringList &campos)
{
    const QString datos = QFileInfo(archivoDatos).absoluteFilePath();
    QVector<TEntradaZip> entradas{
        {QStringLiteral("[Content_Types].xml"), TiposDeContenido()},
        {QStringLiteral("_rels/.rels"), Relaciones({{QStringLiteral("rId1"), kRelDocumento, QStringLiteral("word/document.xml"), {}}})},
        {QStringLiteral("word/document.xml"), DocumentoPlantilla(campos)},
        {QStringLiteral("word/_rels/document.xml.rels"),
         Relaciones({{QStringLiteral("rId1"), kRelSettings, QStringLiteral("settings.xml"), {}},
                     {QStringLiteral("rId2"), kRelEstilos, QStringLiteral("styles.xml"), {}}})},
        {QStringLiteral("word/settings.xml"), AjustesPlantilla(datos)},
        {QStringLiteral("word/styles.xml"), EstilosPlantilla()},
        {QStringLiteral("word/_rels/settings.xml.rels"),
         Relaciones({{QStringLiteral("rId1"), kRelOrigenCombinacion, QUrl::fromLocalFile(datos).toString(),
                      QStringLiteral("External")}})},
    };
    EscribirArchivoCompleto(ruta, ZipEnMemoria(entradas));
}

QString RutaCombinada(const QString &rutaPlantilla, const QString &extension)
{
    QString base = rutaPlantilla;
    // "Carta.docx" with ".pdf" gives "Carta_Combinada.pdf". Any other ending stays: "Carta.doc"
    // gives "Carta.doc_Combinada.pdf".
    if (base.endsWith(QLatin1String(".docx"), Qt::CaseInsensitive))
        base.chop(5);
    return base + QStringLiteral("_Combinada") + extension;
}

QByteArray CombinarPaqueteWord(const QByteArray &plantilla, const TDatosCombinacion &datos, const QString &nombre)
{
    TPaqueteLeido paquete(plantilla, nombre);
    const QString parteDocumento = QStringLiteral("word/document.xml");
    if (!paquete.Tiene(parteDocumento))
        throw EInOutError(nombre + QStringLiteral(" no es un documento de Word."));

    QByteArray documentoNuevo;
    {
        TNodo raiz = LeerArbol(paquete.Leer(parteDocumento), nombre, parteDocumento);
        TNodo *documento = Buscar(raiz, "w:document");
        TNodo *cuerpo = documento ? Buscar(*documento, "w:body") : nullptr;
        if (!cuerpo)
            throw EInOutError(nombre + QStringLiteral(" no es un documento de Word."));
        QVector<TNodo> modelo;
        TNodo seccion;
        bool haySeccion = false;
        for (TNodo &h : cuerpo->hijos) {
            if (h.Es("w:sectPr")) {
                seccion = std::move(h);
                haySeccion = true;
            } else {
                modelo.push_back(std::move(h));
            }
        }
        cuerpo->hijos.clear();

        // Each letter is a copy of the body: their sum is held at once, so it is bounded as a part is.
        const qint64 porCarta = qMax<qint64>(1, paquete.TamanoDeclarado(parteDocumento));
        if (porCarta * qint64(datos.registros.size()) > kMaxPaquete)
            throw EInOutError(QStringLiteral("Las %1 cartas de la plantilla \"%2\" pasarían de %3 MB; combine menos registros a la vez.")
                                  .arg(datos.registros.size())
                                  .arg(nombre, mb(kMaxPaquete)));
        QVector<TNodo> nuevoCuerpo;
        for (int r = 0; r < datos.registros.size(); ++r) {
            const QStringList &registro = datos.registros[r];
            const TValorCampo valor = [&](const QString &campo) {
                for (int c = 0; c < datos.titulos.size(); ++c)
                    if (datos.titulos[c].compare(campo, Qt::CaseInsensitive) == 0)
                        return c < registro.size() ? registro[c] : QString();
                return QString();
            };
            if (r > 0)
                nuevoCuerpo.push_back(SaltoDePagina());
            TNodo carta;
            carta.hijos = modelo;
            ReemplazarCampos(carta, valor);
            for (TNodo &h : carta.hijos)
                nuevoCuerpo.push_back(std::move(h));
        }
        if (haySeccion)
            nuevoCuerpo.push_back(std::move(seccion));
        cuerpo->hijos = std::move(nuevoCuerpo);
        documentoNuevo = EscribirArbol(raiz);
    }
    paquete.Reemplazar(parteDocumento, documentoNuevo);
    documentoNuevo.clear();

    // The letters are a document of their own, no longer a main document of a merge.
    const QString parteAjustes = QStringLiteral("word/settings.xml");
    if (paquete.Tiene(parteAjustes)) {
        TNodo ajustes = LeerArbol(paquete.Leer(parteAjustes), nombre, parteAjustes);
        if (TNodo *s = Buscar(ajustes, "w:settings")) {
            QVector<TNodo> quedan;
            for (TNodo &h : s->hijos)
                if (!h.Es("w:mailMerge"))
                    quedan.push_back(std::move(h));
            s->hijos = std::move(quedan);
        }
        paquete.Reemplazar(parteAjustes, EscribirArbol(ajustes));
    }
    return paquete.Bytes();
}

int CombinarCorrespondencia(const QString &rutaPlantilla, const QString &rutaDatos, const QString &rutaDocx,
                            const QString &rutaPdf)
{
    const TDatosCombinacion datos = LeerArchivoPlano(LeerArchivoAcotado(rutaDatos, kMaxPaquete, QStringLiteral("El archivo de datos")));
    const QByteArray plantilla = LeerArchivoAcotado(rutaPlantilla, kMaxPaquete, QStringLiteral("La plantilla de Word"));
    const QByteArray combinado = CombinarPaqueteWord(plantilla, datos, rutaPlantilla);
    EscribirArchivoCompleto(rutaDocx, combinado);
    if (!rutaPdf.isEmpty()) {
        // The PDF of the letters as written, with the template's page, margins and formatting: its
        // parts are read back from the letters' package, bounded as a template's are.
        const TPaqueteLeido cartas(combinado, rutaDocx, TPaqueteLeido::Origen::Propio);
        const TPartesDocx partes = [&cartas](const QString &nombre) {
            return cartas.Tiene(nombre) ? cartas.Leer(nombre, kMaxPaquete) : QByteArray();
        };
        EscribirArchivoCompleto(rutaPdf, PdfDeDocx(rutaDocx, partes));
    }
    return int(datos.registros.size());
}

// `extension` includes its dot (".docx"), since it is compared with the end of the path; case is
// ignored.
bool ArchivoBorrable(const QString &ruta, const QString &extension)
{
    const QFileInfo info(ruta);
    return info.isFile() && !info.isSymLink() && ruta.endsWith(extension, Qt::CaseInsensitive);
}

QByteArray LeerEntradaZip(const QString &rutaZip, const QString &entrada)
{
    const TPaqueteLeido paquete(LeerArchivoAcotado(rutaZip, kMaxPaquete, QStringLiteral("El paquete")), rutaZip);
    return paquete.Tiene(entrada) ? paquete.Leer(entrada, kMaxPaquete) : QByteArray();
}

} // namespace zelto
