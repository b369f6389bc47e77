/*
 * Builds report definitions in memory and supplies the values they print. CrearPlantillaInicial
 * makes the base page, and FormaQuickDesigner clones such a template, turns the page if needed and
 * adds a heading memo and a data memo per chosen column. The two meet through the band names in
 * the header, so a template without those bands is refused. Geometry is written in report units
 * and converted to millimetres on the way into each object. PrepararReporteDinamico then ties a
 * report to the callbacks that answer its variables and its one user function.
 */
#include "tools/ReporteDinamico.h"

#include "library/MontoEscrito.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"

#include <QSet>

namespace zelto {

namespace {

//! A rectangle given in report units, as the definition keeps it (mm).
QRectF rectUnidades(double left, double top, double width, double height)
{
    // All four numbers are converted, sizes as well as positions: a height of 15.12 units becomes
    // 4 mm and one of 94.49 becomes 25 mm.
    return {PixelsToMm(left), PixelsToMm(top), PixelsToMm(width), PixelsToMm(height)};
}

// The band owns the new memo and the returned reference points into it, so a caller can still
// adjust a property afterwards, as the footer does with its alignment. The size is a pixel height,
// not points: 13 gives 13 * 72 / 96 = 9.75 points.
TReportMemo &texto(TReportBand &band, const QString &name, const QRectF &rect, const QString &text, double pixeles,
                   bool negrita, bool cursiva = false)
{
    TReportMemo &memo = band.Add(std::make_unique<TReportMemo>(name, rect, text));
    memo.font.name = QStringLiteral("Arial");
    memo.font.size = PuntosDesdePixeles(pixeles);
    memo.font.bold = negrita;
    memo.font.italic = cursiva;
    return memo;
}

// The two maker's cells of the footer (their texts are this system's choice).
const QString kCaptionFabricante = QStringLiteral("Gestión Humana y Nómina");
const QString kNombreFabricante = QStringLiteral("Zelto HCM");

} // namespace

std::unique_ptr<TReportDefinition> CrearPlantillaInicial()
{
    auto definition = std::make_unique<TReportDefinition>();
    definition->name = QStringLiteral("frxRptInicial");
    TReportPage &page = definition->AddPage();
    page.name = QStringLiteral("Page1");
    page.paper = TPaperSize::Letter;
    page.orientation = TPageOrientation::Portrait;
    // Margins are already millimetres, unlike the band heights and rectangles below. Letter is
    // 215.9 mm wide, which leaves 195.9 mm, or about 740.4 units, the width given to the grey cell
    // Memo8.
    page.marginLeft = page.marginTop = page.marginRight = page.marginBottom = 10.0;

    TReportBand &cabeza = page.AddBand(TBandKind::PageHeader, QStringLiteral("PageHeader1"), PixelsToMm(94.49));
    cabeza.stretch = true;
    auto &logo = cabeza.Add(std::make_unique<TReportPicture>(QStringLiteral("Picture1"), rectUnidades(0, 0, 151.18, 94.49)));
    logo.dataSetName = kDsQryGnEmpre;
    logo.fieldName = QStringLiteral("BMP_REPO");
    logo.center = true;
    logo.sizing = TPictureSizing::KeepAspect;
    texto(cabeza, QStringLiteral("Memo1"), rectUnidades(151.18, 11.34, 453.54, 18.9),
          QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"), 13, true);
    texto(cabeza, QStringLiteral("Memo2"), rectUnidades(151.18, 45.24, 453.54, 15.12), QStringLiteral("[gStTitulo]"), 11, true);
    texto(cabeza, QStringLiteral("Memo3"), rectUnidades(151.18, 60.35, 453.54, 15.12), QStringLiteral("[gStDefinicion]"), 11, true);
    texto(cabeza, QStringLiteral("Memo4"), rectUnidades(415.75, 30.24, 185.2, 15.12),
          QStringLiteral("NIT: [QryGnEmpre.\"NIT_EMPR\"]"), 11, true);
    texto(cabeza, QStringLiteral("Memo5"), rectUnidades(642.52, 30.24, 98.27, 15.12), QStringLiteral("Página: [PAGE#]"), 8, true);
    texto(cabeza, QStringLiteral("Memo6"), rectUnidades(642.52, 45.35, 98.27, 15.12), QStringLiteral("Fecha: [DATE]"), 8, true);
    texto(cabeza, QStringLiteral("Memo7"), rectUnidades(642.52, 60.47, 98.27, 15.12), QStringLiteral("Hora: [TIME]"), 8, true);

    TReportBand &titulos = page.AddBand(TBandKind::ColumnHeader, kBandaHeader1, PixelsToMm(15.12));
    titulos.masterBandName = kBandaMasterData1;
    titulos.reprintOnNewPage = true;
    // This cell has to stay the first object of the band: FormaQuickDesigner resizes
    // objects.front() to the page width. Being first, it is also added before the heading labels
    // that share its area.
    TReportMemo &fondo = texto(titulos, QStringLiteral("Memo8"), rectUnidades(0, 0, 740.4, 16), QString(), 13, false);
    fondo.fill = QColor(0xC0, 0xC0, 0xC0);  // silver

    TReportBand &datos = page.AddBand(TBandKind::MasterData, kBandaMasterData1, PixelsToMm(15.12));
    datos.dataSetName = kDsQryDatos;

    TReportBand &pie = page.AddBand(TBandKind::PageFooter, QStringLiteral("PageFooter1"), PixelsToMm(15.12));
    texto(pie, QStringLiteral("Memo9"), rectUnidades(0, 0, 151.18, 15.12), QStringLiteral("Zelto: [gStNomProg]"), 11, false)
        .horzAlign = THorzAlign::Right;
    texto(pie, QStringLiteral("Memo10"), rectUnidades(226.77, 0, 185.2, 15.12), QStringLiteral("Usuario: [gStCodUsua]"), 11, false);
    texto(pie, QStringLiteral("Memo11"), rectUnidades(415.75, 0, 185.2, 15.12), kCaptionFabricante, 11, false);
    texto(pie, QStringLiteral("Memo12"), rectUnidades(604.72, 0, 136.06, 15.12), kNombreFabricante, 11, false, true);

    const QString globales = QStringLiteral(" Globales");
    const QString reporte = QStringLiteral(" Reporte");
    definition->DeclareVariable(globales, QStringLiteral("gStCodUsua"));
    definition->DeclareVariable(globales, QStringLiteral("gStDateFormat"));
    definition->DeclareVariable(globales, QStringLiteral("gStNomProg"));
    definition->DeclareVariable(reporte, QStringLiteral("gSmCodEmpr"));
    definition->DeclareVariable(reporte, QStringLiteral("gStTitulo"));
    definition->DeclareVariable(reporte, QStringLiteral("gStDefinicion"));
    return definition;
}

TPageOrientation OrientacionAutomatica(int columnas)
{
    // The comparison is strict, so 9 columns still stand upright and 10 turn the page.
    return columnas > kMaximoCamposVertical ? TPageOrientation::Landscape : TPageOrientation::Portrait;
}

double AnchoColumnaAutomatica(const TReportPage &page, int columnas)
{
    // No columns gives 0 instead of a division by zero. On the portrait template 9 columns get
    // 740.4 / 9, about 82.3 units each.
    return columnas > 0 ? UnidadesDesdeMm(page.PrintableWidth()) / columnas : 0.0;
}

QString NombreObjetoUnico(const TReportDefinition &definition, const QString &prefijo)
{
    // Nothing is reserved: the name counts as taken only once an object bearing it is in the
    // definition, so add the object before asking for another name.
    for (int n = 1;; ++n) {
        const QString nombre = prefijo + QString::number(n);
        if (!definition.FindObject(nombre))
            return nombre;
    }
}

std::unique_ptr<TReportDefinition> FormaQuickDesigner(const TReportDefinition &plantilla,
                                                      const QVector<TColumnaDinamica> &columnas)
{
    // Tested before the clone, so a refusal costs nothing. 13 columns pass and 14 do not. The
    // message spells the limit out, so it must change together with the constant.
    if (columnas.size() > kMaximoCamposAutomaticos)
        throw Exception(QStringLiteral("Para un correcto diseño automático del reporte, solo se permite seleccionar un máximo "
                                       "de 13 campos. Durante el diseño del mismo podrá modificar la presentación y cantidad "
                                       "de campos."));
    // From here on only the copy is changed. The band pointers and the page reference below point
    // into it and live as long as `diseno` does.
    std::unique_ptr<TReportDefinition> diseno = plantilla.Clone();
    TReportBand *datos = diseno->FindBand(kBandaMasterData1);
    TReportBand *titulos = diseno->FindBand(kBandaHeader1);
    if (diseno->pages.empty() || !datos || !titulos)
        throw Exception(QStringLiteral("La plantilla del reporte dinámico no tiene las bandas \"Header1\" y \"MasterData1\"."));
    TReportPage &page = *diseno->pages.front();
    datos->dataSetName = kDsQryDatos;
    // The orientation is settled before the printable width is read, because both the grey cell
    // and the column widths are taken from that width.
    page.orientation = OrientacionAutomatica(int(columnas.size()));

    // Our bands span the printable width by themselves; the silver cell of the header follows it.
    const double anchoBanda = UnidadesDesdeMm(page.PrintableWidth());
    if (!titulos->objects.empty())
        titulos->objects.front()->width = PixelsToMm(anchoBanda);

    const double ancho = AnchoColumnaAutomatica(page, int(columnas.size()));
    for (int i = 0; i < columnas.size(); ++i) {
        // Heading and data cell share one rectangle, each relative to its own band, which keeps
        // them aligned. With 9 portrait columns the third one (i = 2) starts at about 164.5 units,
        // or 43.5 mm.
        const QRectF rect(PixelsToMm(i * ancho), 0, PixelsToMm(ancho), PixelsToMm(kAltoCeldaAutomatica));
        auto titulo = std::make_unique<TReportMemo>(NombreObjetoUnico(*diseno, QStringLiteral("Memo")), rect,
                                                    columnas[i].etiqueta);
        titulo->font.size = 8;
        titulo->font.bold = true;
        titulo->allowExpressions = false;  // a label is printed as it stands, brackets included
        // The heading joins its band before the data cell's name is chosen; otherwise both would
        // receive the same one. Starting from Memo1 to Memo12, the first column gets Memo13 and
        // Memo14.
        titulos->Add(std::move(titulo));
        // A field nom_empl becomes the expression [QryDatos."NOM_EMPL"]. Both placeholders are
        // filled in a single arg call, so a percent sign in a field name is not taken for another
        // placeholder.
        auto celda = std::make_unique<TReportMemo>(NombreObjetoUnico(*diseno, QStringLiteral("Memo")), rect,
                                                   QStringLiteral("[%1.\"%2\"]").arg(kDsQryDatos, columnas[i].campo.toUpper()));
        celda->font.size = 8;
        celda->stretchMode = TStretchMode::MaxHeight;
        datos->Add(std::move(celda));
    }
    datos->stretch = true;
    return diseno;
}

QList<TField *> CamposReporteDinamico(const TDataSet &dataSet, bool usuarioAuditor, bool soloVisibles)
{
    static const QStringList auditoria = {QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                          QStringLiteral("ACT_ESTA")};
    QList<TField *> campos;
    for (TField *campo : dataSet.Fields) {
        const QString nombre = campo->FieldName().trimmed().toUpper();
        // CAS_CONT is dropped first, whatever the other two arguments say. Names are compared
        // trimmed and in upper case.
        if (nombre == QLatin1String("CAS_CONT") || (soloVisibles && !campo->Visible()))
            continue;
        if (!usuarioAuditor && auditoria.contains(nombre))
            continue;
        // The list holds the dataset's own field pointers, not copies, so it must not outlive
        // those fields.
        campos << campo;
    }
    return campos;
}

int NumeroReporteSugerido(const QList<int> &numerosExistentes)
{
    const QSet<int> usados(numerosExistentes.begin(), numerosExistentes.end());
    // Gaps are not filled: for 1, 2 and 4 the search starts at 4, finds it in use and gives 5,
    // leaving 3 unused. An empty list gives 1.
    int n = int(numerosExistentes.size()) + 1;
    while (usados.contains(n))
        ++n;
    return n;
}

int SiguienteNumeroForma(SClientDataSet &consulta, const QString &sql, const QString &parametro, const QString &forma)
{
    consulta.Close();
    consulta.SetCommandText(sql);
    consulta.ParamByName(parametro).SetValue(Variant(forma));
    consulta.Open();
    TField &maximo = consulta.FieldByName(QStringLiteral("MAXIMO"));
    // MAX over no rows still returns one row, holding NULL, hence the test. The value is read
    // before Close because `maximo` belongs to the open dataset. A highest number of 7 gives 8.
    const int n = maximo.IsNull() ? 1 : maximo.AsInteger + 1;
    consulta.Close();
    return n;
}

QString NombreReporteSugerido(int numero) { return QStringLiteral("Reporte Dinámico ") + QString::number(numero); }

Variant ValorFuncionDinamica(const QString &nombre, const QVector<Variant> &argumentos)
{
    if (nombre.compare(QLatin1String("ValorEscrito"), Qt::CaseInsensitive) != 0)
        return Variant();
    // A missing argument is an error rather than an empty result; arguments after the first are
    // ignored.
    if (argumentos.isEmpty())
        throw EConvertError(QStringLiteral("ValorEscrito necesita un valor numérico."));
    return Variant(MontoALetras(argumentos.front().ToDouble()));
}

TReportFunction FuncionValorEscrito()
{
    TReportFunction f;
    f.name = QStringLiteral("ValorEscrito");
    f.declaration = QStringLiteral("Function ValorEscrito(pExValor:Extended):string;");
    f.category = QStringLiteral("Funciones Zelto");
    f.description = QStringLiteral("Convierte un valor numérico a Letras");
    // The name is copied into the lambda, so the handler does not depend on the local `f` once
    // that has been returned.
    f.handler = [name = f.name](const QVector<Variant> &arguments) { return ValorFuncionDinamica(name, arguments); };
    return f;
}

// Matching is case-sensitive here, unlike the function name. gStDefinicion is answered with an
// empty string, so Memo3 of the template prints blank. For an unknown name `valor` keeps what the
// caller put in it.
void ValorVariableDinamica(const TValoresReporteDinamico &valores, const QString &nombre, Variant &valor)
{
    if (nombre == QLatin1String("gStCodUsua"))
        valor = valores.codigoUsuario;
    else if (nombre == QLatin1String("gStNomProg"))
        valor = valores.codigoPrograma;
    else if (nombre == QLatin1String("gStTitulo"))
        valor = QStringLiteral("Reporte Dinámico ") + valores.tituloModulo;
    else if (nombre == QLatin1String("gStDefinicion"))
        valor = QString();
}

void PrepararReporteDinamico(TReport &report, const TValoresReporteDinamico &valores)
{
    report.RegisterFunction(FuncionValorEscrito());
    // The values are captured by copy: the caller's struct may go away before the report runs, and
    // later changes to it are not seen. The assignment replaces a handler installed earlier.
    report.OnGetValue = [valores](const QString &nombre, Variant &valor) { ValorVariableDinamica(valores, nombre, valor); };
}

} // namespace zelto
