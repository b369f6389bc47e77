// The dynamic report rules without a server: template, automatic layout, columns offered, default
// number, variables and the function "ValorEscrito".
#include "library/MontoEscrito.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/MemoryReportDataSource.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportSerializer.h"
#include "tools/ReporteDinamico.h"

#include <gtest/gtest.h>

using namespace zelto;

namespace {

// Makes n columns numbered from zero, such as "Columna 0" on campo_0, for tests where just the
// amount matters.
QVector<TColumnaDinamica> columnas(int n)
{
    QVector<TColumnaDinamica> c;
    for (int i = 0; i < n; ++i)
        c.push_back({QStringLiteral("Columna %1").arg(i), QStringLiteral("campo_%1").arg(i)});
    return c;
}

//! The memos of a band, in the order the layout added them.
QVector<const TReportMemo *> memos(const TReportDefinition &d, const QString &banda)
{
    // The band must exist, as the result of FindBand() is used unchecked. The pointers belong to
    // the definition, so it has to outlive the list.
    QVector<const TReportMemo *> m;
    for (const auto &o : d.FindBand(banda)->objects)
        if (o->Kind() == TReportObjectKind::Memo)
            m << static_cast<const TReportMemo *>(o.get());
    return m;
}

} // namespace

TEST(ReporteDinamico, TheTemplateHoldsTheBandsAndObjectsAtTheirPlaces)
{
    auto t = CrearPlantillaInicial();
    ASSERT_EQ(t->pages.size(), 1u);
    const TReportPage &p = *t->pages.front();
    EXPECT_EQ(p.name, QStringLiteral("Page1"));
    EXPECT_EQ(p.paper, TPaperSize::Letter);
    EXPECT_DOUBLE_EQ(p.marginLeft, 10.0);
    EXPECT_DOUBLE_EQ(p.marginRight, 10.0);
    EXPECT_DOUBLE_EQ(p.marginTop, 10.0);
    EXPECT_DOUBLE_EQ(p.marginBottom, 10.0);
    // Heights are given in report units of 96 per inch while the definition stores millimetres.
    // 94.49 units are about 25 mm and 15.12 units about 4 mm, hence the conversion before each
    // comparison.
    struct Banda { const char *name; TBandKind kind; double height; };
    for (const Banda &b : {Banda{"PageHeader1", TBandKind::PageHeader, 94.49}, Banda{"Header1", TBandKind::ColumnHeader, 15.12},
                           Banda{"MasterData1", TBandKind::MasterData, 15.12}, Banda{"PageFooter1", TBandKind::PageFooter, 15.12}}) {
        const TReportBand *band = t->FindBand(QString::fromLatin1(b.name));
        ASSERT_TRUE(band) << b.name;
        EXPECT_EQ(band->kind, b.kind) << b.name;
        EXPECT_NEAR(UnidadesDesdeMm(band->height), b.height, 1e-9) << b.name;
    }
    EXPECT_TRUE(t->FindBand(QStringLiteral("PageHeader1"))->stretch);
    EXPECT_EQ(t->FindBand(QStringLiteral("MasterData1"))->dataSetName, kDsQryDatos);
    // The heading is tied to the data band and repeats on each new page, so the column titles stay
    // above their rows.
    EXPECT_EQ(t->FindBand(QStringLiteral("Header1"))->masterBandName, kBandaMasterData1);
    EXPECT_TRUE(t->FindBand(QStringLiteral("Header1"))->reprintOnNewPage);
    // The template brings no data cells; FormaQuickDesigner() adds them.
    EXPECT_TRUE(t->FindBand(QStringLiteral("MasterData1"))->objects.empty());

    // Texts, report-unit positions and sizes, font pixel heights.
    struct Celda { const char *text; double left, top, width; double pixeles; bool bold, italic; };
    // A width of -1 means that the width isn't checked for that memo.
    const Celda celdas[] = {
        {"[QryGnEmpre.\"NOM_EMPR\"]", 151.18, 11.34, 453.54, 13, true, false},
        {"[gStTitulo]", 151.18, 45.24, 453.54, 11, true, false},
        {"[gStDefinicion]", 151.18, 60.35, 453.54, 11, true, false},
        {"NIT: [QryGnEmpre.\"NIT_EMPR\"]", 415.75, 30.24, -1, 11, true, false},
        {"Página: [PAGE#]", 642.52, 30.24, 98.27, 8, true, false},
        {"Fecha: [DATE]", 642.52, 45.35, 98.27, 8, true, false},
        {"Hora: [TIME]", 642.52, 60.47, 98.27, 8, true, false},
        {"Zelto: [gStNomProg]", 0, 0, 151.18, 11, false, false},
        {"Usuario: [gStCodUsua]", 226.77, 0, -1, 11, false, false},
    };
    for (const Celda &c : celdas) {
        // Looks for the memo by its exact text in all the bands, so a changed text fails the
        // ASSERT below instead of comparing the wrong object.
        const TReportMemo *m = nullptr;
        for (const auto &band : p.bands)
            for (const auto &o : band->objects)
                if (o->Kind() == TReportObjectKind::Memo && static_cast<TReportMemo *>(o.get())->text == QString::fromUtf8(c.text))
                    m = static_cast<TReportMemo *>(o.get());
        ASSERT_TRUE(m) << c.text;
        EXPECT_NEAR(UnidadesDesdeMm(m->left), c.left, 1e-9) << c.text;
        EXPECT_NEAR(UnidadesDesdeMm(m->top), c.top, 1e-9) << c.text;
        if (c.width > 0) {
            EXPECT_NEAR(UnidadesDesdeMm(m->width), c.width, 1e-9) << c.text;
        }
        EXPECT_EQ(m->font.name, QStringLiteral("Arial"));
        EXPECT_DOUBLE_EQ(m->font.size, PuntosDesdePixeles(c.pixeles)) << c.text;
        EXPECT_EQ(m->font.bold, c.bold) << c.text;
    }
    // The footer's italic memo is identified by its place, the last object of the band, so adding
    // another after it would break these two lines.
    EXPECT_EQ(static_cast<TReportMemo *>(t->FindBand(QStringLiteral("PageFooter1"))->objects.back().get())->font.italic, true);
    EXPECT_NEAR(UnidadesDesdeMm(t->FindBand(QStringLiteral("PageFooter1"))->objects.back()->left), 604.72, 1e-9);

    // The picture must be the first object of the band. Its height equals the band's, 94.49, and
    // its width equals the left edge of the company name, 151.18.
    const auto *logo = static_cast<const TReportPicture *>(t->FindBand(QStringLiteral("PageHeader1"))->objects.front().get());
    ASSERT_EQ(logo->Kind(), TReportObjectKind::Picture);
    EXPECT_EQ(logo->dataSetName, kDsQryGnEmpre);
    EXPECT_EQ(logo->fieldName, QStringLiteral("BMP_REPO"));
    EXPECT_TRUE(logo->center);
    EXPECT_NEAR(UnidadesDesdeMm(logo->width), 151.18, 1e-9);
    EXPECT_NEAR(UnidadesDesdeMm(logo->height), 94.49, 1e-9);

    // The silver cell comes first in the heading band, and the layout tests count on that. Its
    // 740.4 units are the printable width of a portrait letter page: (215.9 - 20) / 25.4 * 96 =
    // 740.41.
    const auto *gris = t->FindBand(QStringLiteral("Header1"))->objects.front().get();
    EXPECT_EQ(gris->fill, QColor(0xC0, 0xC0, 0xC0));
    EXPECT_NEAR(UnidadesDesdeMm(gris->width), 740.4, 1e-9);
    EXPECT_NEAR(UnidadesDesdeMm(gris->height), 16, 1e-9);

    QStringList variables;
    for (const TReportVariable &v : t->variables)
        variables << v.category + QLatin1Char('/') + v.name;
    // The order is part of the check, and so is the leading space in each category name.
    EXPECT_EQ(variables, (QStringList{" Globales/gStCodUsua", " Globales/gStDateFormat", " Globales/gStNomProg",
                                      " Reporte/gSmCodEmpr", " Reporte/gStTitulo", " Reporte/gStDefinicion"}));
}

TEST(ReporteDinamico, OrientationFollowsTheNumberOfColumnsAndMoreThanThirteenAreRefused)
{
    auto t = CrearPlantillaInicial();
    // The cases sit on both sides of the limits: 9 is the last portrait count, 10 the first
    // landscape one and 13 the largest accepted.
    struct Caso { int columnas; TPageOrientation orientacion; };
    for (const Caso &c : {Caso{1, TPageOrientation::Portrait}, Caso{9, TPageOrientation::Portrait},
                          Caso{10, TPageOrientation::Landscape}, Caso{13, TPageOrientation::Landscape}}) {
        auto d = FormaQuickDesigner(*t, columnas(c.columnas));
        EXPECT_EQ(d->pages.front()->orientation, c.orientacion) << c.columnas;
        // The data band holds one memo per column and nothing else.
        EXPECT_EQ(memos(*d, kBandaMasterData1).size(), c.columnas);
        // The heading's silver cell spans the printable width of the chosen orientation.
        EXPECT_NEAR(d->FindBand(kBandaHeader1)->objects.front()->width, d->pages.front()->PrintableWidth(), 1e-9);
    }
    try {
        // One column over the limit must throw before any layout is returned; the message is
        // compared whole because the user reads it.
        FormaQuickDesigner(*t, columnas(14));
        FAIL() << "14 columns were laid out";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Para un correcto diseño automático del reporte, solo se permite seleccionar un "
                                              "máximo de 13 campos. Durante el diseño del mismo podrá modificar la presentación "
                                              "y cantidad de campos."));
    }
    // The template itself is never changed by a layout.
    EXPECT_TRUE(t->FindBand(kBandaMasterData1)->objects.empty());
}

TEST(ReporteDinamico, ThreeColumnsShareThePortraitLetterWidthWithHeadingAndDataCells)
{
    auto d = FormaQuickDesigner(*CrearPlantillaInicial(),
                                {{"Identificación", "cod_empl"}, {"Contrato", "NRO_CONT"}, {"Semanas [otras]", "Sem_Coto"}});
    // Letter width less two margins of 10 mm, in report units and split in three: 195.9 / 25.4 *
    // 96 / 3 = 246.80. The cells then start at 0, 246.80 and 493.60.
    const double ancho = (215.9 - 20.0) / 25.4 * 96.0 / 3.0;
    EXPECT_NEAR(AnchoColumnaAutomatica(*d->pages.front(), 3), ancho, 1e-9);
    // The silver cell is a memo too, so the helper returns it ahead of the titles.
    const auto titulos = memos(*d, kBandaHeader1).mid(1);  // after the silver cell
    const auto datos = memos(*d, kBandaMasterData1);
    ASSERT_EQ(titulos.size(), 3);
    ASSERT_EQ(datos.size(), 3);
    // Field names are put in upper case whatever way the column gives them: Sem_Coto becomes
    // SEM_COTO.
    const QStringList textos = {"[QryDatos.\"COD_EMPL\"]", "[QryDatos.\"NRO_CONT\"]", "[QryDatos.\"SEM_COTO\"]"};
    const QStringList etiquetas = {"Identificación", "Contrato", "Semanas [otras]"};
    QStringList nombres;
    for (int i = 0; i < 3; ++i) {
        // Title and data cell of a column are held to the same place, size and font; they differ
        // in the bold and in the text checked after this loop.
        for (const TReportMemo *m : {titulos[i], datos[i]}) {
            EXPECT_NEAR(UnidadesDesdeMm(m->left), i * ancho, 1e-9);
            EXPECT_NEAR(UnidadesDesdeMm(m->width), ancho, 1e-9);
            EXPECT_DOUBLE_EQ(m->top, 0.0);
            EXPECT_NEAR(UnidadesDesdeMm(m->height), 15.12, 1e-9);
            EXPECT_EQ(m->font.name, QStringLiteral("Arial"));
            EXPECT_DOUBLE_EQ(m->font.size, 8.0);
            nombres << m->name;
        }
        EXPECT_EQ(titulos[i]->text, etiquetas[i]);
        EXPECT_TRUE(titulos[i]->font.bold);
        // Without this a label such as "Semanas [otras]" would have its brackets evaluated as an
        // expression instead of printed.
        EXPECT_FALSE(titulos[i]->allowExpressions);
        EXPECT_EQ(datos[i]->text, textos[i]);
        EXPECT_FALSE(datos[i]->font.bold);
    }
    // Three titles and three data cells need six different names, because objects are looked up by
    // name.
    EXPECT_EQ(QSet<QString>(nombres.begin(), nombres.end()).size(), 6);
    for (const QString &n : nombres)
        EXPECT_EQ(d->FindObject(n)->name, n);
    // The saved form carries the layout whole.
    auto vuelta = TReportSerializer::FromBytes(TReportSerializer::ToBytes(*d));
    // Saving, reading and saving again must give the same bytes, so anything lost in the reading
    // would show up as a difference.
    EXPECT_EQ(TReportSerializer::ToBytes(*vuelta), TReportSerializer::ToBytes(*d));
}

TEST(ReporteDinamico, DefaultNumberStartsAtTheCountPlusOneAndSkipsNumbersInUse)
{
    struct Caso { QList<int> numeros; int esperado; };
    // {1, 3}: two reports, so it starts at 3, which is taken, and gives 4. {5, 7}: 3 is free and
    // is used although higher numbers exist. {3, 4, 5}: 4 and 5 are taken, so 6.
    for (const Caso &c : {Caso{{}, 1}, Caso{{1, 3}, 4}, Caso{{1, 2}, 3}, Caso{{2}, 3}, Caso{{5, 7}, 3}, Caso{{3, 4, 5}, 6}})
        EXPECT_EQ(NumeroReporteSugerido(c.numeros), c.esperado) << c.numeros.size();
    EXPECT_EQ(NombreReporteSugerido(4), QStringLiteral("Reporte Dinámico 4"));
}

TEST(ReporteDinamico, AuditColumnsOnlyForAuditorsAndNeverCasContOrInvisibleFields)
{
    TClientDataSet ds;
    // " cas_cont " has spaces and small letters on purpose: it must be left out all the same.
    for (const char *n : {"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_EMPL", " cas_cont ", "SEM_COTO", "OCULTO"})
        ds.AddField(QString::fromLatin1(n), TFieldType::ftString, 10);
    ds.CreateDataSet();
    ds.FieldByName(QStringLiteral("OCULTO")).SetVisible(false);
    // A new label must not affect the choice, which goes by field name.
    ds.FieldByName(QStringLiteral("SEM_COTO")).SetDisplayLabel(QStringLiteral("Semanas"));
    const auto nombres = [&](bool auditor) {
        QStringList l;
        for (TField *f : CamposReporteDinamico(ds, auditor))
            l << f->FieldName();
        return l;
    };
    // COD_EMPR goes away together with the three ACT_ columns for a user who isn't an auditor. The
    // result keeps the dataset's order.
    EXPECT_EQ(nombres(false), (QStringList{"COD_EMPL", "SEM_COTO"}));
    EXPECT_EQ(nombres(true), (QStringList{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "COD_EMPL", "SEM_COTO"}));
}

TEST(ReporteDinamico, VariablesAndValorEscritoPrintInTheReport)
{
    TReport report(FormaQuickDesigner(*CrearPlantillaInicial(), {{"Salario", "SALARIO"}}));
    // A cell of the author's: the amount in words of a field.
    TReportBand *datos = report.Definition().FindBand(kBandaMasterData1);
    // Written in small letters while the function is looked up below in two other spellings, so
    // its name has to work in any case.
    datos->Add(std::make_unique<TReportMemo>(QStringLiteral("MemoLetras"), QRectF(0, 5, 190, 5),
                                             QStringLiteral("[valorescrito(QryDatos.\"SALARIO\")]")));
    // The picture field is null, and the header must still print its texts.
    TMemoryReportDataSource empresa({"NOM_EMPR", "NIT_EMPR", "BMP_REPO"}, {{Variant("INDUSTRIAS"), Variant(860012345.0), Variant::Null()}});
    TMemoryReportDataSource datosFuente({"SALARIO"}, {{Variant(1234.56)}});
    // The report gets plain pointers, so both sources must stay alive until Prepare() has
    // finished.
    report.SetDataSource(kDsQryGnEmpre, &empresa);
    report.SetDataSource(kDsQryDatos, &datosFuente);
    // Has to come before Prepare(): it supplies the variables and the function that the memos use
    // while the pages are built.
    PrepararReporteDinamico(report, {QStringLiteral("DEMO"), QStringLiteral("ZNmDipre"), QStringLiteral("Pre Pensionados")});
    ASSERT_TRUE(report.FindFunction(QStringLiteral("VALORESCRITO")));
    EXPECT_EQ(report.FindFunction(QStringLiteral("ValorEscrito"))->category, QStringLiteral("Funciones Zelto"));
    auto prepared = report.Prepare();
    ASSERT_GE(prepared->PageCount(), 1);
    const QStringList textos = prepared->pages.front().Texts();
    // The expected words come from MontoALetras() itself; what is tested is that the cell reaches
    // it with the field's value.
    EXPECT_TRUE(textos.contains(MontoALetras(1234.56))) << textos.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("Reporte Dinámico Pre Pensionados")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Zelto: ZNmDipre")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Usuario: DEMO")));
    EXPECT_TRUE(textos.contains(QStringLiteral("INDUSTRIAS")));
    EXPECT_TRUE(textos.contains(QStringLiteral("Salario")));

    EXPECT_EQ(ValorFuncionDinamica(QStringLiteral("VALORESCRITO"), {Variant(1.0)}).ToString(), MontoALetras(1.0));
    // An unknown function gives an empty value instead of an exception.
    EXPECT_TRUE(ValorFuncionDinamica(QStringLiteral("OtraFuncion"), {Variant(1.0)}).IsEmpty());

    // The handler answers its own names exactly and leaves the others (and other cases) alone.
    const TValoresReporteDinamico v{QStringLiteral("DEMO"), QStringLiteral("ZNmDipre"), QStringLiteral("T")};
    struct Caso { const char *nombre; Variant esperado; };
    // gStDefinicion is answered with an empty text, while gStDateFormat and gSmCodEmpr are not
    // answered at all. Variables match in exact case, unlike the function, so GSTCODUSUA is left
    // alone too.
    for (const Caso &c : {Caso{"gStCodUsua", Variant("DEMO")}, Caso{"gStNomProg", Variant("ZNmDipre")},
                          Caso{"gStTitulo", Variant("Reporte Dinámico T")}, Caso{"gStDefinicion", Variant("")},
                          Caso{"gStDateFormat", Variant()}, Caso{"gSmCodEmpr", Variant()}, Caso{"GSTCODUSUA", Variant()}}) {
        // A new empty Variant for each case, so a name the handler ignores leaves it empty and
        // can't inherit the previous answer.
        Variant valor;
        ValorVariableDinamica(v, QString::fromLatin1(c.nombre), valor);
        // Two empty values are accepted separately, so the check doesn't depend on how == treats
        // them.
        EXPECT_TRUE(valor == c.esperado || (valor.IsEmpty() && c.esperado.IsEmpty())) << c.nombre;
    }
}
