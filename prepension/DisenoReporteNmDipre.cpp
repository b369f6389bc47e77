#include "prepension/DisenoReporteNmDipre.h"

#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"

#include <QStringList>

namespace zelto {

namespace {

namespace F = FuentesReporteNmDipre;

// This name ties several things together: the data band itself, the bands that name it as their
// master, the COUNT in the summary and the test for bold rows. Use the constant in all of them.
const QString kBandaDatos = QStringLiteral("MasterData1");
const QString kFormatoFecha = QStringLiteral("dd/mm/yyyy");
const QString kFormatoSemanas = QStringLiteral("#,##0.00");

// Bits to be combined with |, so every value must stay a separate power of two. A boxed heading is
// Negrita | Centro | Marco, that is 1 + 16 + 4 = 21.
enum Estilo : unsigned { Normal = 0, Negrita = 1, Cursiva = 2, Marco = 4, Derecha = 8, Centro = 16 };

// The band owns the new memo and the returned reference points into it, so callers can go on
// setting properties but must not keep it beyond the band. If both Derecha and Centro are given,
// Derecha wins.
TReportMemo &celda(TReportBand &band, const QString &name, const QRectF &rect, const QString &text, unsigned estilo = Normal,
                   double puntos = 7.0)
{
    TReportMemo &memo = band.Add(std::make_unique<TReportMemo>(name, rect, text));
    memo.font.size = puntos;
    memo.font.bold = estilo & Negrita;
    memo.font.italic = estilo & Cursiva;
    if (estilo & Marco)
        memo.frame.sides = FrameAll;
    if (estilo & Derecha)
        memo.horzAlign = THorzAlign::Right;
    else if (estilo & Centro)
        memo.horzAlign = THorzAlign::Center;
    return memo;
}

// Hands back the same memo, so it can wrap a call to celda without a variable.
TReportMemo &conFormato(TReportMemo &memo, TDisplayFormatKind kind, const QString &pattern)
{
    memo.displayFormat = {kind, pattern};
    return memo;
}

// Builds the engine's field expression: QryNmDipre and COD_EMPL become [QryNmDipre."COD_EMPL"].
QString campo(const QString &dataSet, const QString &field) { return QStringLiteral("[%1.\"%2\"]").arg(dataSet, field); }

QString nombreCompleto(const QString &dataSet)
{
    // Surnames and names are fixed-length texts: their blanks would separate the two by a gap.
    return QStringLiteral("[TRIM(%1.\"DtfApellidos\")] [TRIM(%1.\"DtfNombrePen\")]").arg(dataSet);
}

void raya(TReportBand &band, const QString &name, double y, double width)
{
    band.Add(std::make_unique<TReportLine>(name, QRectF(0, y, width, 0), 0.3));
}

//! Company, titles, page, date and time; the cut-off date in reports 1 and 2.
void encabezado(TReportPage &page, const QString &titulo1, const QString &titulo2, bool conCorte)
{
    const double ancho = page.PrintableWidth();
    // The cut-off line takes y 20 to 25 and the rule is drawn at height minus 1, so it falls at
    // 26. Without that line the last text ends at 20 and the rule falls at 21.
    const double alto = conCorte ? 27.0 : 22.0;
    TReportBand &band = page.AddBand(TBandKind::PageHeader, QStringLiteral("PageHeader1"), alto);
    TReportPicture &logo = band.Add(std::make_unique<TReportPicture>(QStringLiteral("ImgLogo"), QRectF(0, 0, 30, 18)));
    logo.dataSetName = F::Empresa;
    logo.fieldName = QStringLiteral("bmp_repo");
    const double x = 33.0;
    // Leaves 5 mm before the page and date block. On a portrait page 195.9 wide the titles get
    // 102.9 and end at 135.9, and the block starts at 140.9.
    const double texto = ancho - x - 60.0;
    celda(band, QStringLiteral("MemEmpresa"), {x, 0, texto, 5}, QStringLiteral("[TRIM(%1.\"nom_empr\")]").arg(F::Empresa),
          Negrita, 10);
    celda(band, QStringLiteral("MemTitulo1"), {x, 5, texto, 5}, titulo1, Negrita, 9);
    // Expressions stay enabled in this cell: the projection passes a title containing [Horizonte],
    // which is resolved when printing.
    celda(band, QStringLiteral("MemTitulo2"), {x, 10, texto, 5}, titulo2, Negrita, 9);
    celda(band, QStringLiteral("MemNitEtiqueta"), {x, 15, 10, 5}, QStringLiteral("NIT:"), Negrita, 8);
    conFormato(celda(band, QStringLiteral("MemNit"), {x + 10, 15, 50, 5}, campo(F::Empresa, QStringLiteral("nit_empr")), Negrita, 8),
               TDisplayFormatKind::Number, QStringLiteral("0"));
    if (conCorte)
        conFormato(celda(band, QStringLiteral("MemFechaCorte"), {x, 20, texto, 5},
                         QStringLiteral("Fecha Corte  :  [FechaCorte]"), Negrita, 8),
                   TDisplayFormatKind::DateTime, kFormatoFecha);

    const double derecha = ancho - 55.0;
    celda(band, QStringLiteral("MemPaginaEtiqueta"), {derecha, 0, 20, 5}, QStringLiteral("Página :"), Normal, 8);
    celda(band, QStringLiteral("MemPagina"), {derecha + 20, 0, 35, 5}, QStringLiteral("[PAGE#]"), Normal, 8);
    celda(band, QStringLiteral("MemFechaEtiqueta"), {derecha, 5, 20, 5}, QStringLiteral("Fecha:"), Normal, 8);
    conFormato(celda(band, QStringLiteral("MemFecha"), {derecha + 20, 5, 35, 5}, QStringLiteral("[DATE]"), Normal, 8),
               TDisplayFormatKind::DateTime, kFormatoFecha);
    celda(band, QStringLiteral("MemHoraEtiqueta"), {derecha, 10, 20, 5}, QStringLiteral("Hora:"), Normal, 8);
    conFormato(celda(band, QStringLiteral("MemHora"), {derecha + 20, 10, 35, 5}, QStringLiteral("[TIME]"), Normal, 8),
               TDisplayFormatKind::DateTime, QStringLiteral("hh:nn:ss"));
    raya(band, QStringLiteral("LinEncabezado"), alto - 1.0, ancho);
}

//! Program, user, date format and the maker's caption.
void pie(TReportPage &page, const QString &captionFabricante)
{
    const double ancho = page.PrintableWidth();
    TReportBand &band = page.AddBand(TBandKind::PageFooter, QStringLiteral("PageFooter1"), 8);
    raya(band, QStringLiteral("LinPie"), 0.5, ancho);
    celda(band, QStringLiteral("MemProgramaEtiqueta"), {0, 2, 12, 4}, QStringLiteral("Zelto:"), Cursiva);
    celda(band, QStringLiteral("MemPrograma"), {12, 2, 25, 4}, QStringLiteral("ZNmDipre"));
    celda(band, QStringLiteral("MemUsuarioEtiqueta"), {40, 2, 14, 4}, QStringLiteral("Usuario:"), Cursiva);
    celda(band, QStringLiteral("MemUsuario"), {54, 2, 30, 4}, QStringLiteral("[Usuario]"));
    celda(band, QStringLiteral("MemFormatoEtiqueta"), {88, 2, 22, 4}, QStringLiteral("Fecha Formato:"), Cursiva);
    celda(band, QStringLiteral("MemFormato"), {110, 2, 25, 4}, QStringLiteral("DD/MM/YYYY"));
    // The caption comes from outside, so its expressions are switched off and any square brackets
    // in it print as plain text.
    celda(band, QStringLiteral("MemFabricante"), {ancho - 70, 2, 70, 4}, captionFabricante, Cursiva | Derecha)
        .allowExpressions = false;
}

// Here conCorte decides only whether the line of uncounted rows appears. The projection has a
// cut-off date in its header and still calls this without it.
void resumen(TReportPage &page, bool conCorte = false)
{
    TReportBand &band = page.AddBand(TBandKind::ReportSummary, QStringLiteral("ReportSummary1"), 9);
    band.stretch = conCorte;
    celda(band, QStringLiteral("MemTotalRegistros"), {0, 3, 80, 5},
          QStringLiteral("TOTAL REGISTROS : [COUNT(%1)]").arg(kBandaDatos), Negrita, 8);
    // Empty unless some row's dates could not be counted: how many and which.
    if (conCorte)
        celda(band, QStringLiteral("MemSinCalcular"), {85, 3, page.PrintableWidth() - 85, 5},
              QStringLiteral("[SinCalcular]"), Negrita, 8);
}

TReportPage &hoja(TReportDefinition &definition, TPageOrientation orientation)
{
    TReportPage &page = definition.AddPage();
    page.paper = TPaperSize::Letter;
    page.orientation = orientation;
    // These margins leave 195.9 mm of width in portrait and 259.4 in landscape. The full-width
    // column lists add up to exactly those figures, so changing a margin means changing the widths
    // too.
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 10.0;
    return page;
}

// One column of a table: heading, width in millimetres, expression, and how the value is formatted
// and aligned. The constructor lets the lists leave out the last arguments, so a plain text column
// needs just three.
struct Columna
{
    Columna(const char *t, double a, QString x, TDisplayFormatKind f = TDisplayFormatKind::None, QString p = {},
            unsigned al = Normal)
        : titulo(t), ancho(a), texto(std::move(x)), formato(f), patron(std::move(p)), alineacion(al)
    {
    }
    // Only the pointer is kept, so the heading must outlive the list; the lists here use string
    // literals. It is read as UTF-8 in columnas, which the accented headings depend on.
    const char *titulo;
    double ancho;
    QString texto;
    TDisplayFormatKind formato;
    QString patron;
    unsigned alineacion;
};

//! A heading cell per column on `titulos` and a value cell per column on `valores`, from the left.
void columnas(TReportBand &titulos, double yTitulos, double altoTitulos, TReportBand &valores, double yValores,
              double altoValores, const QVector<Columna> &lista, unsigned marco, const QString &prefijo)
{
    // Running left edge: with widths 24, 20 and 50, the columns start at 0, 24 and 44.
    double x = 0.0;
    int n = 0;
    for (const Columna &c : lista) {
        ++n;
        // The prefix keeps cell names apart when a page holds two tables, as in TitMaestro1 and
        // TitHistorico1. The number is the column's position, so inserting a column renames those
        // after it.
        TReportMemo &titulo = celda(titulos, QStringLiteral("Tit%1%2").arg(prefijo).arg(n), {x, yTitulos, c.ancho, altoTitulos},
                                    QString::fromUtf8(c.titulo), Negrita | Centro | marco, 6.5);
        titulo.allowExpressions = false;
        // In a boxed table the heading cells grow together; over a row of values they keep their
        // place, so that the values under them never move.
        titulo.stretchMode = marco ? TStretchMode::MaxHeight : TStretchMode::None;
        // Unboxed headings cannot grow, so they get a smaller letter to fit the fixed height.
        if (!marco)
            titulo.font.size = 6.0;
        // marco is Marco or Normal and is simply added to the style bits; Normal is 0 and changes
        // nothing.
        TReportMemo &valor = celda(valores, QStringLiteral("Val%1%2").arg(prefijo).arg(n), {x, yValores, c.ancho, altoValores},
                                   c.texto, c.alineacion | marco, 7);
        valor.displayFormat = {c.formato, c.patron};
        // In a boxed table all the cells of a row take the height of the tallest, so the frames
        // line up. Without frames each value grows on its own.
        valor.stretchMode = marco ? TStretchMode::MaxHeight : TStretchMode::Stretch;
        x += c.ancho;
    }
}

std::unique_ptr<TReportDefinition> estandar(const QString &captionFabricante)
{
    auto definition = std::make_unique<TReportDefinition>();
    definition->name = QStringLiteral("Pre-Pensionados");
    TReportPage &page = hoja(*definition, TPageOrientation::Portrait);
    encabezado(page, QStringLiteral("NÓMINA - PRE PENSIONADOS"), QStringLiteral("Definición Pre-Pensionados"), false);
    pie(page, captionFabricante);

    const QString m = F::Maestro;
    // Headings and values share this band, so the headings repeat with every employee. They take y
    // 1 to 7 and the values 7.5 to 11.5, inside the 12 mm height.
    TReportBand &maestro = page.AddBand(TBandKind::MasterData, kBandaDatos, 12);
    maestro.dataSetName = m;
    maestro.stretch = true;
    // The same band is passed for headings and values. The widths add up to 195.9, the whole
    // printable width, so a wider column has to take its space from another.
    columnas(maestro, 1, 6, maestro, 7.5, 4,
             {{"IDENTIFICACIÓN", 22, campo(m, "COD_EMPL"), TDisplayFormatKind::Number, "0"},
              {"NRO. CONTRATO", 18, campo(m, "NRO_CONT")},
              {"APELLIDOS Y NOMBRES", 43, nombreCompleto(m)},
              {"CARGO", 25, campo(m, "DtfNmbCargo")},
              {"FECHA INGRESO", 17, campo(m, "DtfFec_Ingr"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"EDAD", 10, campo(m, "DtfEdad"), TDisplayFormatKind::None, {}, Centro},
              {"FONDO DE PENSIÓN", 25, campo(m, "DtfNmbFondoAFP")},
              {"RÉGIMEN AFILIACIÓN", 20, campo(m, "DtfREF_AFIL")},
              {"SEM COT. OTRAS EMP", 15.9, campo(m, "SEM_COTO"), TDisplayFormatKind::Number, kFormatoSemanas, Derecha}},
             Normal, QStringLiteral("Maestro"));

    const QString h = F::Historico;
    TReportBand &titulos = page.AddBand(TBandKind::ColumnHeader, QStringLiteral("HeaderHistorico"), 5);
    // The link is by name and is set before the band DetailData1 is added just below; the two
    // texts must stay equal.
    titulos.masterBandName = QStringLiteral("DetailData1");
    TReportBand &historico = page.AddBand(TBandKind::DetailData, QStringLiteral("DetailData1"), 4.5);
    historico.dataSetName = h;
    // Makes the history a detail of the employee's band, so its rows print under each employee.
    historico.masterBandName = kBandaDatos;
    historico.stretch = true;
    // The history sits under the employee's data, indented like a sub-list.
    const QVector<Columna> lista{
        {"CONSECUTIVO", 25, campo(h, "RMT_EMPL"), TDisplayFormatKind::None, {}, Centro},
        {"FECHA CONSULTA", 30, campo(h, "FEC_CONS"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
        {"SEMANAS COTIZADAS", 35, campo(h, "SEM_COZE"), TDisplayFormatKind::Number, kFormatoSemanas, Derecha},
        {"SEMANAS COTIZADAS OTRAS EMPRESAS", 55, campo(h, "SEM_COTO"), TDisplayFormatKind::Number, kFormatoSemanas, Derecha},
        {"TOTAL SEMANAS COTIZADAS", 40, campo(h, "DtfTotalSemanas"), TDisplayFormatKind::Number, kFormatoSemanas, Derecha}};
    columnas(titulos, 0.5, 4, historico, 0, 4, lista, Normal, QStringLiteral("Historico"));
    // columnas starts at 0, so the indent is applied afterwards to everything on both bands. The
    // columns add up to 185 and end at 195, still within the 195.9 available. A cell added to
    // these bands before this loop would be moved as well.
    for (auto *band : {&titulos, &historico})
        for (const auto &object : band->objects)
            object->left += 10.0;
    resumen(page);
    return definition;
}

//! A boxed table on a landscape letter page with the module's header and footer: the headings once
//! per page over the rows of `fuente`, then the summary.
std::unique_ptr<TReportDefinition> tablaApaisada(const QString &nombre, const QString &titulo2, const QString &captionFabricante,
                                                 const QString &fuente, const QVector<Columna> &lista)
{
    auto definition = std::make_unique<TReportDefinition>();
    definition->name = nombre;
    TReportPage &page = hoja(*definition, TPageOrientation::Landscape);
    // Both tables built on this page print the cut-off date, so the header always takes its taller
    // form here.
    encabezado(page, QStringLiteral("NÓMINA - PRE - PENSIONADOS"), titulo2, true);
    pie(page, captionFabricante);

    TReportBand &titulos = page.AddBand(TBandKind::ColumnHeader, QStringLiteral("Header1"), 9);
    titulos.masterBandName = kBandaDatos;
    titulos.stretch = true;
    TReportBand &filas = page.AddBand(TBandKind::MasterData, kBandaDatos, 5);
    filas.dataSetName = fuente;
    filas.stretch = true;
    // The prefix is empty because the page holds a single table; its cells are named Tit1, Val1
    // and so on.
    columnas(titulos, 0, 9, filas, 0, 5, lista, Marco, QString());
    // The summary is left to the callers, since each needs a different one: tabla adds the line of
    // uncounted rows, the projection a count within the horizon.
    return definition;
}

std::unique_ptr<TReportDefinition> tabla(const QString &titulo2, const QString &captionFabricante)
{
    const QString r = F::Reporte;
    // These widths add up to 259.4, the full printable width in landscape. The last column,
    // DtfCUMPLE, is also the field that decides whether a row prints bold.
    auto definition = tablaApaisada(QStringLiteral("Pre-Pensionados"), titulo2, captionFabricante, r,
             {{"IDENTIFICACIÓN", 24, campo(r, "COD_EMPL"), TDisplayFormatKind::Number, "0"},
              {"NRO. CONTRATO", 20, campo(r, "NRO_CONT")},
              {"APELLIDOS Y NOMBRES", 50, nombreCompleto(r)},
              {"CARGO", 32, campo(r, "DtfNmbCargo")},
              {"FECHA INGRESO", 20, campo(r, "DtfFec_ingr"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"RÉGIMEN DE AFILIACIÓN", 25, campo(r, "DtfREF_AFIL")},
              {"FONDO PENSIONES", 32, campo(r, "DtfNmbFondoAFP")},
              {"SEMANAS COTIZADAS", 20, campo(r, "DtfTOT_SEMA"), TDisplayFormatKind::Number, kFormatoSemanas, Derecha},
              {"EDAD", 12, campo(r, "DtfEdad"), TDisplayFormatKind::None, {}, Centro},
              {"CUMPLE REQUISITOS", 24.4, campo(r, "DtfCUMPLE"), TDisplayFormatKind::None, {}, Centro}});
    TReportPage &page = *definition->pages.front();
    resumen(page, true);
    return definition;
}

} // namespace

std::unique_ptr<TReportDefinition> DisenoProyeccionNmDipre(const QString &captionFabricante)
{
    const QString r = F::Proyeccion;
    auto definition = tablaApaisada(QStringLiteral("Proyección de Cumplimiento"),
             QStringLiteral("Proyección de Cumplimiento - horizonte de [Horizonte] años"), captionFabricante, r,
             {{"IDENTIFICACIÓN", 22, campo(r, "COD_EMPL"), TDisplayFormatKind::Number, "0"},
              {"APELLIDOS Y NOMBRES", 50, nombreCompleto(r)},
              {"SEXO", 10, campo(r, "SEX_EMPL"), TDisplayFormatKind::None, {}, Centro},
              {"EDAD", 10, campo(r, "DtfEdad"), TDisplayFormatKind::None, {}, Centro},
              {"SEMANAS AL CORTE", 20, campo(r, "DtfTOT_SEMA"), TDisplayFormatKind::Number, kFormatoSemanas, Derecha},
              {"FECHA EDAD", 19, campo(r, "FEC_EDAD"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"FECHA SEMANAS", 19, campo(r, "FEC_SEMA"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"FECHA CUMPLE", 19, campo(r, "FEC_CUMP"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"AÑOS FALTANTES", 16, campo(r, "ANO_FALT"), TDisplayFormatKind::Number, "0.0", Derecha},
              {"DENTRO DEL HORIZONTE", 19, campo(r, "IND_HORI"), TDisplayFormatKind::None, {}, Centro},
              {"OBSERVACIÓN", 55.4, campo(r, "TXT_MOTI")}});
    TReportPage &page = *definition->pages.front();
    resumen(page);
    TReportBand &resumenBand = *page.FindBand(QStringLiteral("ReportSummary1"));
    resumenBand.height = 20;
    celda(resumenBand, QStringLiteral("MemDentroHorizonte"), {0, 8, 120, 5},
          QStringLiteral("DENTRO DEL HORIZONTE : [DentroHorizonte]"), Negrita, 8);
    // What the dates are: the weeks asked for are those of the regime's table by year where it has one.
    celda(resumenBand, QStringLiteral("MemReglaProyeccion"), {0, 14, page.PrintableWidth(), 5},
          QStringLiteral("FECHA CUMPLE: primera fecha con la edad mínima del régimen y las semanas que pide ese año "
                         "(su tabla de semanas por año, donde la tiene; si no, las semanas requeridas del régimen)."),
          Cursiva, 7)
        .allowExpressions = false;
    return definition;
}

std::unique_ptr<TReportDefinition> DisenoAvisosNmDipre(const QString &captionFabricante)
{
    const QString r = F::Avisos;
    auto definition = tablaApaisada(QStringLiteral("Últimos Avisos"), QStringLiteral("Últimos Avisos de Pre-Pensionados - [FechaAvisos]"),
             captionFabricante, r,
             {{"AVISO", 45, campo(r, "DtfAviso")},
              {"IDENTIFICACIÓN", 22, campo(r, "COD_EMPL"), TDisplayFormatKind::Number, "0"},
              {"APELLIDOS Y NOMBRES", 55, nombreCompleto(r)},
              {"FECHA CUMPLE", 19, campo(r, "FEC_CUMP"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"FECHA ANTERIOR", 19, campo(r, "FEC_ANTE"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"EN HORIZONTE DESDE", 22, campo(r, "FEC_HORI"), TDisplayFormatKind::DateTime, kFormatoFecha, Centro},
              {"DETALLE", 77.4, campo(r, "TXT_AVIS")}});
    TReportPage &page = *definition->pages.front();
    resumen(page);
    TReportBand &resumenBand = *page.FindBand(QStringLiteral("ReportSummary1"));
    resumenBand.height = 14;
    celda(resumenBand, QStringLiteral("MemTotalAvisos"), {0, 8, 120, 5}, QStringLiteral("TOTAL AVISOS : [TotalAvisos]"), Negrita, 8);
    return definition;
}

std::unique_ptr<TReportDefinition> DisenoReporteNmDipre(TTipoReporteNmDipre tipo, const QString &captionFabricante)
{
    switch (tipo) {
    case TTipoReporteNmDipre::Estandar:
        return estandar(captionFabricante);
    case TTipoReporteNmDipre::Prepension:
        return tabla(QStringLiteral("Definición Pre - Pensionados"), captionFabricante);
    case TTipoReporteNmDipre::Proyeccion:
        return DisenoProyeccionNmDipre(captionFabricante);
    case TTipoReporteNmDipre::PenCompartido:
        // The shared-pension table is returned after the switch, so the function also returns a
        // layout for a value outside the enumeration.
        break;
    }
    return tabla(QStringLiteral("Definición: Pensionados Compartidos Con Requisitos Pensión de Vejez Ley 100"),
                 captionFabricante);
}

// Can be called again on the same report for another type: the layout and both callbacks are
// replaced each time.
void PrepararReporteNmDipre(TReport &report, TTipoReporteNmDipre tipo, const QString &captionFabricante,
                            const QString &usuario, TDateTime fechaCorte)
{
    report.SetDefinition(DisenoReporteNmDipre(tipo, captionFabricante));
    const bool conCorte = tipo != TTipoReporteNmDipre::Estandar;
    // The values are captured by copy because the callback runs during printing, when the
    // arguments of this call may be gone. Names are compared without regard to case, and for a
    // name it does not answer, value is left untouched.
    report.OnGetValue = [usuario, fechaCorte, conCorte](const QString &name, Variant &value) {
        if (name.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0)
            value = Variant(usuario);
        else if (conCorte && name.compare(QLatin1String("FechaCorte"), Qt::CaseInsensitive) == 0)
            value = Variant::FromDate(fechaCorte);
        else if (conCorte && name.compare(QLatin1String("SinCalcular"), Qt::CaseInsensitive) == 0)
            value = Variant(QString());
    };
    // Reset before the early return, so a report that printed bold rows earlier does not carry
    // that handler into the standard listing.
    report.OnBeforePrintBand = nullptr;
    if (!conCorte)
        return;
    // The handler holds a reference to the very report it is stored in, so that report must stay
    // at the same address while the handler is in use.
    report.OnBeforePrintBand = [&report](TReportBandPrintState &state) {
        if (state.band.name != kBandaDatos)
            return;
        // Looked up for each row and not in advance, so the caller may bind the data after this
        // call. If no source has this name, the row prints in normal type.
        const IReportDataSource *rows = report.DataSource(F::Reporte);
        // Blanks around the value do not matter, but case does: "SI " prints bold and "Si" does
        // not. The flag is assigned either way, so a bold row does not affect the next.
        state.bold = rows && rows->value(QStringLiteral("DtfCUMPLE")).DisplayText().trimmed() == QLatin1String("SI");
    };
}

} // namespace zelto
