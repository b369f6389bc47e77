// The error report of a process: the client-side messages, then the stored log lines of the run, under
// the company's heading; every odd line on a light grey background.

#include "library/GnLibre.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/TApplication.h"

namespace zelto {

namespace {

// Lays out a report in code, fills it from three datasets and shows the result in a modal preview.
// GenerarRptError reopens the log query for one session, then PrepararRptErrores takes the layout
// from DisenoRptErrores, binds the data and shades the finished rows. The names below tie these
// steps together: bands and bracketed expressions refer to a dataset by the name its data source
// is registered under, and the shading finds cells by their object name. The log query must be
// open before the pages are prepared, as PrepararRptErrores does not open it.
const QString kEmpresa = QStringLiteral("QryGnEmpre");
const QString kCliente = QStringLiteral("CdsRptErrores");
const QString kServidor = QStringLiteral("QryGnDloge");
const QString kLineaCliente = QStringLiteral("MemErrorCliente");
const QString kLineaServidor = QStringLiteral("MemErrorServidor");
// The light grey of the odd lines (0xE9E9E9).
const QColor kGris = QColor::fromRgb(0xE9, 0xE9, 0xE9);

// The band takes ownership of the memo; the returned reference lets the caller go on to set
// format, alignment or italics.
TReportMemo &celda(TReportBand &band, const QString &name, const QRectF &rect, const QString &text, double puntos,
                   bool negrita = false)
{
    TReportMemo &memo = band.Add(std::make_unique<TReportMemo>(name, rect, text));
    memo.font.size = puntos;
    memo.font.bold = negrita;
    return memo;
}

// Both message lists must have a TXT_ERRO column, because the cell's expression is built from the
// dataset name alone: for the client list it becomes [CdsRptErrores."TXT_ERRO"].
TReportBand &bandaDeMensajes(TReportPage &page, const QString &nombre, const QString &dataSet, const QString &celdaNombre)
{
    TReportBand &band = page.AddBand(TBandKind::MasterData, nombre, 4.5);
    band.dataSetName = dataSet;
    // Band and cell both have to stretch: 4.5 is the height of a short message, and a longer one
    // needs the cell to grow and the band to grow with it.
    band.stretch = true;
    TReportMemo &linea = celda(band, celdaNombre, {0, 0, page.PrintableWidth(), 4.5},
                               QStringLiteral("[%1.\"TXT_ERRO\"]").arg(dataSet), 8);
    linea.stretchMode = TStretchMode::Stretch;
    // The stored messages mark their codes with <b>...</b>: the cell prints them in bold.
    linea.richText = true;
    return band;
}

// Rows of one text cell across the pages, in print order: odd ones get the grey background.
void sombrearImpares(TPreparedReport &preparado, const QString &objeto)
{
    // The count runs on across pages, so the stripes do not restart at a page break: if row 7
    // closes a page in grey, row 8 opens the next one plain.
    int fila = 0;
    for (TPreparedPage &pagina : preparado.pages) {
        for (TPreparedItem &item : pagina.items) {
            // The name is tested first so that the count advances on matching cells alone;
            // headings, lines and cells of the other list leave it unchanged.
            if (item.objectName == objeto && ++fila % 2 == 1)
                item.fill = kGris;
        }
    }
}

} // namespace

// Reads no data: the variables are only declared here, and their values are asked for through
// OnGetValue while the report is being prepared.
std::unique_ptr<TReportDefinition> TDtmGnLibre::DisenoRptErrores()
{
    auto definicion = std::make_unique<TReportDefinition>();
    definicion->name = QStringLiteral("Reporte Errores");
    for (const char *variable : {"gStCodUsua", "gStNomProg", "gStTituloReporte", "gStRptDefinicion", "gStDateFormat",
                                 "gSmCodEmpr"})
        definicion->DeclareVariable(QStringLiteral("Log"), QString::fromLatin1(variable));

    TReportPage &page = definicion->AddPage();
    page.paper = TPaperSize::Letter;
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 10.0;
    // Taken after paper and margins are set, because the positions and widths below are computed
    // from it.
    const double ancho = page.PrintableWidth();

    TReportBand &encabezado = page.AddBand(TBandKind::PageHeader, QStringLiteral("PageHeader1"), 26);
    TReportPicture &logo = encabezado.Add(std::make_unique<TReportPicture>(QStringLiteral("ImgLogo"), QRectF(0, 0, 30, 20)));
    logo.dataSetName = kEmpresa;
    logo.fieldName = QStringLiteral("BMP_REPO");
    const double x = 33.0;
    // The logo ends at 30 and the text starts at 33; it stops at ancho - 45, which leaves 3 before
    // the right-hand column at ancho - 42.
    const double texto = ancho - x - 45.0;
    celda(encabezado, QStringLiteral("MemEmpresa"), {x, 0, texto, 6}, QStringLiteral("[TRIM(%1.\"NOM_EMPR\")]").arg(kEmpresa),
          13, true);
    // The mask "0" prints the number as whole digits, without decimals or thousands separators.
    celda(encabezado, QStringLiteral("MemNit"), {x, 6, texto, 5}, QStringLiteral("NIT: [%1.\"NIT_EMPR\"]").arg(kEmpresa), 9)
        .displayFormat = {TDisplayFormatKind::Number, QStringLiteral("0")};
    celda(encabezado, QStringLiteral("MemTitulo"), {x, 11, texto, 5}, QStringLiteral("[gStTituloReporte]"), 11, true);
    celda(encabezado, QStringLiteral("MemDefinicion"), {x, 16, texto, 5}, QStringLiteral("[gStRptDefinicion]"), 11, true);
    const double derecha = ancho - 42.0;
    celda(encabezado, QStringLiteral("MemPagina"), {derecha, 0, 42, 5}, QStringLiteral("Página: [PAGE#]"), 8);
    celda(encabezado, QStringLiteral("MemFecha"), {derecha, 5, 42, 5}, QStringLiteral("Fecha: [DATE]"), 8);
    celda(encabezado, QStringLiteral("MemHora"), {derecha, 10, 42, 5}, QStringLiteral("Hora: [TIME]"), 8);
    encabezado.Add(std::make_unique<TReportLine>(QStringLiteral("LinEncabezado"), QRectF(0, 25, ancho, 0), 0.3));

    TReportBand &pie = page.AddBand(TBandKind::PageFooter, QStringLiteral("PageFooter1"), 8);
    pie.Add(std::make_unique<TReportLine>(QStringLiteral("LinPie"), QRectF(0, 0.5, ancho, 0), 0.3));
    celda(pie, QStringLiteral("MemPrograma"), {0, 2, 50, 4}, QStringLiteral("Zelto: [gStNomProg]"), 7).font.italic = true;
    celda(pie, QStringLiteral("MemUsuario"), {55, 2, 50, 4}, QStringLiteral("Usuario: [gStCodUsua]"), 7).font.italic = true;
    TReportMemo &fabricante = celda(pie, QStringLiteral("MemFabricante"), {ancho - 80, 2, 80, 4},
                                    QStringLiteral("Zelto - Gestión y Administración de Recursos Humanos"), 7);
    fabricante.font.italic = true;
    fabricante.horzAlign = THorzAlign::Right;
    // The text is fixed, so it is printed as it stands and not searched for bracketed expressions.
    fabricante.allowExpressions = false;

    // The order of these two calls is the print order: client messages first, then the stored log
    // lines.
    bandaDeMensajes(page, QStringLiteral("MasterData1"), kCliente, kLineaCliente);
    bandaDeMensajes(page, QStringLiteral("MasterData2"), kServidor, kLineaServidor);
    return definicion;
}

std::unique_ptr<TPreparedReport> TDtmGnLibre::PrepararRptErrores(TClientDataSet *pQryGnEmpre)
{
    // The client list is created on first need, since it is wrapped as a data source below.
    if (!CdsRptErrores)
        prepararListaCliente();
    TReport reporte(DisenoRptErrores());
    reporte.SetDataSource(kEmpresa, std::make_unique<TDataSetReportSource>(pQryGnEmpre));
    reporte.SetDataSource(kCliente, std::make_unique<TDataSetReportSource>(CdsRptErrores));
    reporte.SetDataSource(kServidor, std::make_unique<TDataSetReportSource>(QryGnDloge));
    reporte.OnGetValue = [this](const QString &nombre, Variant &valor) { RptErroresGetValue(nombre, valor); };
    std::unique_ptr<TPreparedReport> preparado = reporte.Prepare();
    // Shading has to follow Prepare, when the rows exist as items on pages. Each call counts from
    // zero, so the first log line is grey whatever the last client row was.
    sombrearImpares(*preparado, kLineaCliente);
    sombrearImpares(*preparado, kLineaServidor);
    return preparado;
}

void TDtmGnLibre::GenerarRptError(std::int32_t pInSessionID, TClientDataSet *pQryGnEmpre, bool /*pBoCliente*/)
{
    if (!pQryGnEmpre)
        throw Exception(QStringLiteral("DataSet No Asignado"));
    QryGnDloge->SetRemoteServer(pQryGnEmpre->RemoteServer());
    // Closed first so that Open runs the query with the new parameters instead of keeping the rows
    // of an earlier session.
    QryGnDloge->Close();
    // The company filter comes from the global code while the heading comes from pQryGnEmpre, so
    // the caller must have both on the same company.
    QryGnDloge->Params.ParamByName(QStringLiteral("PSM_COD_EMPR")).AsSmallInt = gSmCodigoEmpresa;
    QryGnDloge->Params.ParamByName(QStringLiteral("PIN_RMT_LOGP")).AsInteger = pInSessionID;
    QryGnDloge->Open();

    TReportPreview vista(PrepararRptErrores(pQryGnEmpre));
    vista.setWindowTitle(QStringLiteral("Reporte Errores"));
    Application().ExecModal(vista);
}

} // namespace zelto
