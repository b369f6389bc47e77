#include "tools/CartasPdf.h"

#include "platform/core/Exceptions.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QUrl>
#include <QXmlStreamReader>
#include <memory>
#include <optional>

namespace zelto {

namespace {

// Word's measures: twips (a twentieth of a point) for the page and the paragraphs, half-points for type.
constexpr double kTwip = 1.0 / 20.0;
// Used where the document says nothing (Word's letter page, its one-inch margins and half-inch tabs).
constexpr double kAnchoCarta = 12240 * kTwip;
constexpr double kAltoCarta = 15840 * kTwip;
constexpr double kMargen = 1440 * kTwip;
constexpr double kTabulacion = 720 * kTwip;
constexpr double kPuntosTexto = 12.0;
const QString kFuenteTexto = QStringLiteral("Times New Roman");
// Device units per point of the PDF written here.
constexpr int kResolucion = 1200;
// Where a header or footer shows the page's number, until the page is painted.
const QChar kMarcaPagina(0xE000);
constexpr double kUnidades = kResolucion / 72.0;

bool esW(const QXmlStreamReader &r, const char *nombre)
{
    return r.name() == QLatin1String(nombre);
}

QString val(const QXmlStreamReader &r, const char *atributo = "val")
{
    for (const QXmlStreamAttribute &a : r.attributes())
        if (a.name() == QLatin1String(atributo))
            return a.value().toString();
    return QString();
}

std::optional<double> numero(const QXmlStreamReader &r, const char *atributo)
{
    bool ok = false;
    const double v = val(r, atributo).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

//! A toggle property (<w:b/>, <w:b w:val="0"/>).
bool activo(const QXmlStreamReader &r)
{
    const QString v = val(r).toLower();
    return v.isEmpty() || (v != QLatin1String("0") && v != QLatin1String("false") && v != QLatin1String("off"));
}

struct TTexto
{
    std::optional<QString> fuente;
    std::optional<double> puntos;
    std::optional<bool> negrita, cursiva, subrayado, tachado;
    std::optional<QColor> color;

    void Sobre(const TTexto &o)
    {
        if (o.fuente) fuente = o.fuente;
        if (o.puntos) puntos = o.puntos;
        if (o.negrita) negrita = o.negrita;
        if (o.cursiva) cursiva = o.cursiva;
        if (o.subrayado) subrayado = o.subrayado;
        if (o.tachado) tachado = o.tachado;
        if (o.color) color = o.color;
    }
    QTextCharFormat Formato() const
    {
        QTextCharFormat f;
        f.setFontFamilies({fuente.value_or(kFuenteTexto)});
        f.setFontPointSize(puntos.value_or(kPuntosTexto));
        f.setFontWeight(negrita.value_or(false) ? QFont::Bold : QFont::Normal);
        f.setFontItalic(cursiva.value_or(false));
        f.setFontUnderline(subrayado.value_or(false));
        f.setFontStrikeOut(tachado.value_or(false));
        if (color)
            f.setForeground(*color);
        return f;
    }
};

struct TParrafo
{
    std::optional<Qt::Alignment> alineacion;
    std::optional<double> antes, despues, izquierda, derecha, primera;  // points
    std::optional<double> linea;   // "auto": a 240th of a line; otherwise twips
    std::optional<QString> reglaLinea;
    bool saltoAntes = false;

    void Sobre(const TParrafo &o)
    {
        if (o.alineacion) alineacion = o.alineacion;
        if (o.antes) antes = o.antes;
        if (o.despues) despues = o.despues;
        if (o.izquierda) izquierda = o.izquierda;
        if (o.derecha) derecha = o.derecha;
        if (o.primera) primera = o.primera;
        if (o.linea) linea = o.linea;
        if (o.reglaLinea) reglaLinea = o.reglaLinea;
        saltoAntes = saltoAntes || o.saltoAntes;
    }
    //! `escala`: device units per unit of the vertical measures, which the layout scales (the horizontal
    //! ones it takes as they are).
    QTextBlockFormat Formato(double escala) const
    {
        QTextBlockFormat f;
        f.setAlignment(alineacion.value_or(Qt::AlignLeft | Qt::AlignAbsolute));
        f.setTopMargin(antes.value_or(0) * kUnidades / escala);
        f.setBottomMargin(despues.value_or(0) * kUnidades / escala);
        f.setLeftMargin(izquierda.value_or(0) * kUnidades);
        f.setRightMargin(derecha.value_or(0) * kUnidades);
        f.setTextIndent(primera.value_or(0) * kUnidades);
        if (linea && *linea > 0) {
            const QString regla = reglaLinea.value_or(QStringLiteral("auto"));
            if (regla == QLatin1String("exact"))
                f.setLineHeight(*linea * kTwip * kUnidades / escala, QTextBlockFormat::FixedHeight);
            else if (regla == QLatin1String("atLeast"))
                f.setLineHeight(*linea * kTwip * kUnidades / escala, QTextBlockFormat::MinimumHeight);
            else
                f.setLineHeight(*linea / 240.0 * 100.0, QTextBlockFormat::ProportionalHeight);
        }
        return f;
    }
};

struct TEstilo
{
    QString basadoEn;
    TParrafo parrafo;
    TTexto texto;
};

//! The run properties inside <w:rPr> (the reader is on its start; it ends on its end).
TTexto leerTexto(QXmlStreamReader &r, QString *estiloCaracter = nullptr)
{
    TTexto t;
    while (r.readNextStartElement()) {
        if (esW(r, "rFonts")) {
            const QString f = val(r, "ascii").isEmpty() ? val(r, "hAnsi") : val(r, "ascii");
            if (!f.isEmpty())
                t.fuente = f;
        } else if (esW(r, "sz")) {
            if (const auto medios = numero(r, "val"))
                t.puntos = *medios / 2.0;
        } else if (esW(r, "b")) {
            t.negrita = activo(r);
        } else if (esW(r, "i")) {
            t.cursiva = activo(r);
        } else if (esW(r, "u")) {
            t.subrayado = val(r) != QLatin1String("none");
        } else if (esW(r, "strike")) {
            t.tachado = activo(r);
        } else if (esW(r, "color")) {
            const QColor c(QLatin1Char('#') + val(r));
            if (val(r) != QLatin1String("auto") && c.isValid())
                t.color = c;
        } else if (esW(r, "rStyle") && estiloCaracter) {
            *estiloCaracter = val(r);
        }
        r.skipCurrentElement();
    }
    return t;
}

//! The paragraph properties inside <w:pPr>.
TParrafo leerParrafo(QXmlStreamReader &r, QString *estilo = nullptr)
{
    TParrafo p;
    while (r.readNextStartElement()) {
        if (esW(r, "jc")) {
            const QString v = val(r);
            if (v == QLatin1String("center"))
                p.alineacion = Qt::AlignHCenter;
            else if (v == QLatin1String("right") || v == QLatin1String("end"))
                p.alineacion = Qt::AlignRight | Qt::AlignAbsolute;
            else if (v == QLatin1String("both") || v == QLatin1String("distribute"))
                p.alineacion = Qt::AlignJustify;
            else
                p.alineacion = Qt::AlignLeft | Qt::AlignAbsolute;
        } else if (esW(r, "spacing")) {
            if (const auto v = numero(r, "before"))
                p.antes = *v * kTwip;
            if (const auto v = numero(r, "after"))
                p.despues = *v * kTwip;
            if (const auto v = numero(r, "line"))
                p.linea = *v;
            if (!val(r, "lineRule").isEmpty())
                p.reglaLinea = val(r, "lineRule");
        } else if (esW(r, "ind")) {
            if (const auto v = numero(r, "left"); v || numero(r, "start"))
                p.izquierda = v.value_or(numero(r, "start").value_or(0)) * kTwip;
            if (const auto v = numero(r, "right"); v || numero(r, "end"))
                p.derecha = v.value_or(numero(r, "end").value_or(0)) * kTwip;
            if (const auto v = numero(r, "firstLine"))
                p.primera = *v * kTwip;
            if (const auto v = numero(r, "hanging"))
                p.primera = -*v * kTwip;
        } else if (esW(r, "pageBreakBefore")) {
            p.saltoAntes = activo(r);
        } else if (esW(r, "pStyle") && estilo) {
            *estilo = val(r);
        }
        r.skipCurrentElement();
    }
    return p;
}

//! The styles of word/styles.xml: the defaults of the document, each style by id, the default paragraph style.
struct TEstilos
{
    TTexto texto;
    TParrafo parrafo;
    QHash<QString, TEstilo> porId;
    QString normal;

    explicit TEstilos(const QByteArray &xml)
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (esW(r, "rPrDefault")) {
                while (r.readNextStartElement())
                    esW(r, "rPr") ? (void)(texto = leerTexto(r)) : r.skipCurrentElement();
            } else if (esW(r, "pPrDefault")) {
                while (r.readNextStartElement())
                    esW(r, "pPr") ? (void)(parrafo = leerParrafo(r)) : r.skipCurrentElement();
            } else if (esW(r, "style")) {
                const QString id = val(r, "styleId");
                if (val(r, "type") == QLatin1String("paragraph") && (val(r, "default") == QLatin1String("1") || val(r, "default") == QLatin1String("true")))
                    normal = id;
                TEstilo e;
                while (r.readNextStartElement()) {
                    if (esW(r, "basedOn")) {
                        e.basadoEn = val(r);
                        r.skipCurrentElement();
                    } else if (esW(r, "pPr")) {
                        e.parrafo = leerParrafo(r);
                    } else if (esW(r, "rPr")) {
                        e.texto = leerTexto(r);
                    } else {
                        r.skipCurrentElement();
                    }
                }
                porId.insert(id, e);
            }
        }
    }

    //! The style with what it is based on under it (a loop of bases ends the chain).
    TEstilo Resuelto(const QString &id) const
    {
        QVector<const TEstilo *> cadena;
        QString actual = id;
        for (int vuelta = 0; vuelta < 16 && porId.contains(actual); ++vuelta) {
            const TEstilo &estilo = *porId.constFind(actual);
            cadena.prepend(&estilo);
            actual = estilo.basadoEn;
        }
        TEstilo e;
        for (const TEstilo *s : cadena) {
            e.parrafo.Sobre(s->parrafo);
            e.texto.Sobre(s->texto);
        }
        return e;
    }
};

//! Lays the body of word/document.xml out in a text document, paragraph by paragraph.
class TMaquetador
{
public:
    //! `numerosDePagina`: a header or footer, whose page-number fields show each page's number.
    TMaquetador(QTextDocument &doc, const TEstilos &estilos, double escala, bool numerosDePagina = false)
        : m_cursor(&doc), m_estilos(estilos), m_escala(escala), m_numerosDePagina(numerosDePagina)
    {
    }

    void Leer(const QByteArray &xml)
    {
        QXmlStreamReader r(xml);
        while (!r.atEnd()) {
            r.readNext();
            if (!r.isStartElement())
                continue;
            if (esW(r, "p"))
                parrafo(r);
            else if (esW(r, "sectPr"))
                seccion(r);
        }
        if (r.hasError())
            throw EInOutError(QStringLiteral("El documento de las cartas no es válido: ") + r.errorString());
    }

    QSizeF pagina{kAnchoCarta, kAltoCarta};
    QMarginsF margenes{kMargen, kMargen, kMargen, kMargen};
    double distanciaEncabezado = kMargen / 2;   // from the sheet's top edge
    double distanciaPie = kMargen / 2;          // from the sheet's bottom edge
    QString idEncabezado, idPie;                // the parts' relationship ids (the default ones)

private:
    struct TTrozo
    {
        QString texto;
        TTexto formato;
    };

    void seccion(QXmlStreamReader &r)
    {
        while (r.readNextStartElement()) {
            if (esW(r, "pgSz")) {
                const double w = numero(r, "w").value_or(kAnchoCarta / kTwip) * kTwip;
                const double h = numero(r, "h").value_or(kAltoCarta / kTwip) * kTwip;
                if (w > 0 && h > 0)
                    pagina = QSizeF(w, h);
            } else if (esW(r, "headerReference") || esW(r, "footerReference")) {
                const QString tipo = val(r, "type");
                if (tipo.isEmpty() || tipo == QLatin1String("default"))
                    (esW(r, "headerReference") ? idEncabezado : idPie) = val(r, "id");
            } else if (esW(r, "pgMar")) {
                distanciaEncabezado = numero(r, "header").value_or(720) * kTwip;
                distanciaPie = numero(r, "footer").value_or(720) * kTwip;
                margenes = QMarginsF(numero(r, "left").value_or(kMargen / kTwip) * kTwip, numero(r, "top").value_or(kMargen / kTwip) * kTwip,
                                     numero(r, "right").value_or(kMargen / kTwip) * kTwip,
                                     numero(r, "bottom").value_or(kMargen / kTwip) * kTwip);
            }
            r.skipCurrentElement();
        }
    }

    //! The runs of an element that holds runs (a paragraph, a hyperlink, a simple field, an insertion).
    void runs(QXmlStreamReader &r, const TTexto &base, QVector<TTrozo> &trozos, TParrafo &propio, QString &estilo)
    {
        while (r.readNextStartElement()) {
            if (esW(r, "pPr")) {
                propio = leerParrafo(r, &estilo);
            } else if (esW(r, "r")) {
                run(r, base, trozos);
            } else if (esW(r, "del") || esW(r, "moveFrom") || esW(r, "bookmarkStart") || esW(r, "proofErr")) {
                r.skipCurrentElement();
            } else if (esW(r, "fldSimple") && m_numerosDePagina && esCampoPagina(val(r, "instr"))) {
                trozos.append({QString(kMarcaPagina), base});
                r.skipCurrentElement();
            } else {
                runs(r, base, trozos, propio, estilo);   // hyperlink, fldSimple, ins, smartTag, sdt, sdtContent
            }
        }
    }

    void run(QXmlStreamReader &r, const TTexto &base, QVector<TTrozo> &trozos)
    {
        TTexto formato = base;
        QString texto;
        while (r.readNextStartElement()) {
            if (esW(r, "rPr")) {
                QString estiloCaracter;
                const TTexto propio = leerTexto(r, &estiloCaracter);
                if (!estiloCaracter.isEmpty())
                    formato.Sobre(m_estilos.Resuelto(estiloCaracter).texto);
                formato.Sobre(propio);
            } else if (esW(r, "fldChar")) {
                const QString tipo = val(r, "fldCharType");
                if (tipo == QLatin1String("begin")) {
                    m_campo = TCampo::Instruccion;
                    m_instruccion.clear();
                } else if (tipo == QLatin1String("separate") || tipo == QLatin1String("end")) {
                    // A page number in a header or footer: the number of each page in place of the stored one.
                    if (m_campo == TCampo::Instruccion && m_numerosDePagina && esCampoPagina(m_instruccion)) {
                        texto += kMarcaPagina;
                        m_campo = TCampo::ResultadoOmitido;
                    } else if (m_campo == TCampo::Instruccion) {
                        m_campo = TCampo::Resultado;
                    }
                    if (tipo == QLatin1String("end"))
                        m_campo = TCampo::Fuera;
                }
                r.skipCurrentElement();
            } else if (esW(r, "instrText")) {
                m_instruccion += r.readElementText();
            } else if (esW(r, "t")) {
                const QString t = r.readElementText();
                if (m_campo != TCampo::ResultadoOmitido && m_campo != TCampo::Instruccion)
                    texto += t;
            } else if (esW(r, "tab")) {
                texto += QLatin1Char('\t');
                r.skipCurrentElement();
            } else if (esW(r, "br") || esW(r, "cr")) {
                if (val(r, "type") == QLatin1String("page"))
                    m_saltoPendiente = true;
                else
                    texto += QChar(QChar::LineSeparator);
                r.skipCurrentElement();
            } else if (esW(r, "noBreakHyphen")) {
                texto += QLatin1Char('-');
                r.skipCurrentElement();
            } else {
                r.skipCurrentElement();   // field marks and instructions, pictures, soft hyphens
            }
        }
        if (!texto.isEmpty())
            trozos.append({texto, formato});
    }

    void parrafo(QXmlStreamReader &r)
    {
        const bool saltoDeAntes = m_saltoPendiente;
        m_saltoPendiente = false;
        QVector<TTrozo> trozos;
        TParrafo propio;
        QString estilo;
        // The paragraph's properties come first: read them before the runs take the style's type.
        TTexto base = m_estilos.texto;
        runs(r, base, trozos, propio, estilo);
        const TEstilo deEstilo = m_estilos.Resuelto(estilo.isEmpty() ? m_estilos.normal : estilo);
        TParrafo formato = m_estilos.parrafo;
        formato.Sobre(deEstilo.parrafo);
        formato.Sobre(propio);
        TTexto textoBase = m_estilos.texto;
        textoBase.Sobre(deEstilo.texto);

        // A paragraph that holds only a page break ends the page: the next paragraph starts the next one.
        if (trozos.isEmpty() && m_saltoPendiente && !saltoDeAntes) {
            return;
        }
        QTextBlockFormat bloque = formato.Formato(m_escala);
        if (saltoDeAntes || formato.saltoAntes)
            bloque.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCharFormat marca = textoBase.Formato();
        if (!m_primero && bloque.pageBreakPolicy() == QTextFormat::PageBreak_AlwaysBefore) {
            // The space after the last paragraph of a page is not carried to the top of the next.
            QTextBlockFormat previo = m_cursor.blockFormat();
            previo.setBottomMargin(0);
            m_cursor.setBlockFormat(previo);
        }
        if (m_primero)
            m_cursor.setBlockFormat(bloque);
        else
            m_cursor.insertBlock(bloque, marca);
        m_cursor.setBlockCharFormat(marca);
        m_primero = false;
        for (const TTrozo &t : trozos) {
            // The style's type under the run's own.
            TTexto f = textoBase;
            f.Sobre(t.formato);
            m_cursor.insertText(t.texto, f.Formato());
        }
    }

    QTextCursor m_cursor;
    const TEstilos &m_estilos;
    static bool esCampoPagina(const QString &instruccion)
    {
        return instruccion.trimmed().section(QLatin1Char(' '), 0, 0).compare(QLatin1String("PAGE"), Qt::CaseInsensitive) == 0;
    }

    enum class TCampo { Fuera, Instruccion, Resultado, ResultadoOmitido };
    double m_escala;
    bool m_numerosDePagina;
    TCampo m_campo = TCampo::Fuera;
    QString m_instruccion;
    bool m_primero = true;
    bool m_saltoPendiente = false;
};

//! Device units per unit of a frame's margin on `dispositivo`.
double escalaDeMarcos(QPaintDevice &dispositivo)
{
    constexpr double kPrueba = 1000.0;
    QTextDocument prueba;
    prueba.documentLayout()->setPaintDevice(&dispositivo);
    prueba.setDocumentMargin(0);
    QTextCursor(&prueba).insertText(QStringLiteral("x"));
    const double sinMargen = prueba.size().width();
    QTextFrameFormat marco = prueba.rootFrame()->frameFormat();
    marco.setLeftMargin(kPrueba);
    prueba.rootFrame()->setFrameFormat(marco);
    const double escala = (prueba.size().width() - sinMargen) / kPrueba;
    return escala > 0 ? escala : 1.0;
}

QByteArray conLibreOffice(const QString &rutaDocx)
{
    QString programa = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (programa.isEmpty())
        programa = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    if (programa.isEmpty() || !QFileInfo::exists(rutaDocx))
        return {};
    QTemporaryDir carpeta;
    if (!carpeta.isValid())
        return {};
    const QString copia = carpeta.filePath(QStringLiteral("cartas.docx"));
    if (!QFile::copy(rutaDocx, copia))
        return {};
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    // A profile of its own: a user's open LibreOffice or its settings do not take part.
    p.start(programa, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(carpeta.filePath(QStringLiteral("perfil"))).toString(),
                       QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
                       QStringLiteral("--outdir"), carpeta.path(), copia});
    if (!p.waitForFinished(180000)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    QFile pdf(carpeta.filePath(QStringLiteral("cartas.pdf")));
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 || !pdf.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = pdf.readAll();
    return bytes.startsWith("%PDF") ? bytes : QByteArray();
}


//! The relationship targets of word/document.xml by id ("rId3" -> "word/header1.xml").
QHash<QString, QString> relaciones(const QByteArray &xml)
{
    QHash<QString, QString> destinos;
    QXmlStreamReader r(xml);
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement() && r.name() == QLatin1String("Relationship")) {
            const QString destino = r.attributes().value(QLatin1String("Target")).toString();
            if (r.attributes().value(QLatin1String("TargetMode")) != QLatin1String("External"))
                destinos.insert(r.attributes().value(QLatin1String("Id")).toString(),
                                destino.startsWith(QLatin1Char('/')) ? destino.mid(1) : QStringLiteral("word/") + destino);
        }
    }
    return destinos;
}

//! A header or footer laid out for the text's width; null when the document has none.
std::unique_ptr<QTextDocument> margenDePagina(const QByteArray &xml, QPaintDevice &dispositivo, const TEstilos &estilos, double escala,
                                              double ancho)
{
    if (xml.isEmpty())
        return nullptr;
    auto doc = std::make_unique<QTextDocument>();
    doc->documentLayout()->setPaintDevice(&dispositivo);
    doc->setDocumentMargin(0);
    TMaquetador maquetador(*doc, estilos, escala, true);
    maquetador.Leer(xml);
    doc->setTextWidth(ancho);
    return doc;
}

//! Paints a header or footer with `pagina` for its page-number fields.
void pintarMargen(QPainter &p, const QTextDocument &modelo, int pagina, const QPointF &donde, double ancho)
{
    std::unique_ptr<QTextDocument> copia(modelo.clone());
    copia->documentLayout()->setPaintDevice(p.device());
    copia->setDocumentMargin(0);
    for (QTextCursor c = copia->find(QString(kMarcaPagina)); !c.isNull(); c = copia->find(QString(kMarcaPagina), c))
        c.insertText(QString::number(pagina));
    copia->setTextWidth(ancho);
    p.save();
    p.translate(donde);
    QAbstractTextDocumentLayout::PaintContext contexto;
    contexto.palette.setColor(QPalette::Text, Qt::black);
    copia->documentLayout()->draw(&p, contexto);
    p.restore();
}

} // namespace

QByteArray PdfPropioDeDocx(const TPartesDocx &partes)
{
    const TEstilos estilosDoc(partes(QStringLiteral("word/styles.xml")));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kResolucion);
        pdf.setCreator(QStringLiteral("Zelto"));
        QTextDocument doc;
        doc.documentLayout()->setPaintDevice(&pdf);
        QTextOption opcion = doc.defaultTextOption();
        opcion.setTabStopDistance(kTabulacion * kUnidades);
        doc.setDefaultTextOption(opcion);
        doc.setDocumentMargin(0);
        // The layout reads a frame's margins, a paragraph's space before and after and a fixed line height
        // in pixels of the screen's resolution and scales them to the device; the scale is measured.
        const double escala = escalaDeMarcos(pdf);
        TMaquetador maquetador(doc, estilosDoc, escala);
        maquetador.Leer(partes(QStringLiteral("word/document.xml")));

        // The page of the document, its margins those of the text frame: nothing else on the sheet.
        pdf.setPageLayout(QPageLayout(QPageSize(maquetador.pagina, QPageSize::Point, QString(), QPageSize::ExactMatch),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Point));
        QTextFrameFormat marco = doc.rootFrame()->frameFormat();
        marco.setLeftMargin(maquetador.margenes.left() * kUnidades / escala);
        marco.setTopMargin(maquetador.margenes.top() * kUnidades / escala);
        marco.setRightMargin(maquetador.margenes.right() * kUnidades / escala);
        marco.setBottomMargin(maquetador.margenes.bottom() * kUnidades / escala);
        doc.rootFrame()->setFrameFormat(marco);
        const QSizeF hoja(maquetador.pagina.width() * kUnidades, maquetador.pagina.height() * kUnidades);
        doc.setPageSize(hoja);

        // The header and footer the document has, on every page (its page numbers only if they have them).
        const double anchoTexto = (maquetador.pagina.width() - maquetador.margenes.left() - maquetador.margenes.right()) * kUnidades;
        const QHash<QString, QString> destinos = relaciones(partes(QStringLiteral("word/_rels/document.xml.rels")));
        const auto parte = [&](const QString &id) { return id.isEmpty() ? QByteArray() : partes(destinos.value(id)); };
        const auto encabezado = margenDePagina(parte(maquetador.idEncabezado), pdf, estilosDoc, escala, anchoTexto);
        const auto pie = margenDePagina(parte(maquetador.idPie), pdf, estilosDoc, escala, anchoTexto);

        QPainter p;
        if (!p.begin(&pdf))
            throw EInOutError(QStringLiteral("No se pudo escribir el PDF de las cartas."));
        const int paginas = doc.pageCount();
        for (int i = 0; i < paginas; ++i) {
            if (i > 0)
                pdf.newPage();
            const QRectF vista(0, i * hoja.height(), hoja.width(), hoja.height());
            p.save();
            p.setClipRect(QRectF(QPointF(0, 0), hoja));
            p.translate(0, -vista.top());
            QAbstractTextDocumentLayout::PaintContext contexto;
            contexto.clip = vista;
            contexto.palette.setColor(QPalette::Text, Qt::black);
            doc.documentLayout()->draw(&p, contexto);
            p.restore();
            const double izquierda = maquetador.margenes.left() * kUnidades;
            if (encabezado)
                pintarMargen(p, *encabezado, i + 1, QPointF(izquierda, maquetador.distanciaEncabezado * kUnidades), anchoTexto);
            if (pie)
                pintarMargen(p, *pie, i + 1,
                             QPointF(izquierda, hoja.height() - maquetador.distanciaPie * kUnidades - pie->size().height()), anchoTexto);
        }
        p.end();
    }
    return bytes;
}

QByteArray PdfDeDocx(const QString &rutaDocx, const TPartesDocx &partes)
{
    const QByteArray libreOffice = conLibreOffice(rutaDocx);
    return libreOffice.isEmpty() ? PdfPropioDeDocx(partes) : libreOffice;
}

} // namespace zelto
