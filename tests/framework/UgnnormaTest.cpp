// The master form's rules that need no window: permissions, login arrays, status line, alias, launch
// conditions, help page and error kinds.
#include "framework/Ugnnorma.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"

#include <gtest/gtest.h>
#include <new>

using namespace zelto;

namespace {

// Checks the master form's free functions by value, so a failure points at one rule. The
// permission tests follow a chain: PosicionTipoUsuario finds the type letter in the raw text,
// DecodificarPermisosTexto turns text and position into nine letters and an auditor flag, and
// EfectoPermisos derives the form's switches from them. The helper here joins slots 1 to 9 into
// one string and shows an empty slot as an underscore, which keeps "empty" apart from "N". The
// other tests stand on their own and build their own input.
QString letras(const TPermisos &p)
{
    QStringList l;
    for (int k = 1; k <= 9; ++k)
        l << (p[k].isEmpty() ? QStringLiteral("_") : p[k]);
    return l.join(QString());
}

TEST(UgnnormaPermisos, TypeLetterIsTheFirstCThenDThenA)
{
    struct Caso { const char *permiso; int posicion; };
    // Positions count from 1, and 0 means that no type letter was found. In 3DACSNSSNSNSN the
    // letters D, A and C stand at 2, 3 and 4, and the answer is 4 because C comes first in the
    // search. 4DASSSSSSSSS has no C, so D at 2 wins over A at 3.
    for (const Caso &c : {Caso{"12DSSSSSSSSS", 3}, Caso{"3DACSNSSNSNSN", 4}, Caso{"7ASSSSSSSSS", 2},
                          Caso{"4DASSSSSSSSS", 2}, Caso{"12SSSS", 0}, Caso{"", 0}}) {
        EXPECT_EQ(PosicionTipoUsuario(QString::fromLatin1(c.permiso)), c.posicion) << c.permiso;
    }
}

TEST(UgnnormaPermisos, DecodingByTypeAndLength)
{
    struct Caso { const char *permiso; const char *efectivos; bool auditor; };
    // Slot 1 is the first letter after the type letter, however many digits precede it. For
    // 1DNNNNNSNSN the type stands at 2: the five N that follow are overruled to S, and SNSN is
    // kept for slots 6 to 9.
    const Caso casos[] = {
        {"1CSNSSNSNSN", "SNSSNSNSN", false},   // C: the letters as they stand
        {"1CSSNSS", "SSNSS____", false},       // C with five letters: the group letters are empty
        {"1DNNNNNSNSN", "SSSSSSNSN", false},   // D: full record rights, the group letters decide
        {"1DNNNNN", "SSSSS____", false},       // D with five letters: full rights, no group letter
        {"1ASSSSSSSSS", "NNNSSNNNN", true},    // A: browse and print only, whatever the letters
        {"12ASSSS", "NNNSSNNNN", true},
    };
    for (const Caso &c : casos) {
        const QString permiso = QString::fromLatin1(c.permiso);
        const TPermisos p = DecodificarPermisosTexto(permiso, PosicionTipoUsuario(permiso));
        EXPECT_EQ(letras(p), QString::fromLatin1(c.efectivos)) << c.permiso;
        EXPECT_EQ(p.Auditor, c.auditor) << c.permiso;
    }
    // No type letter at the position: everything denied.
    EXPECT_EQ(letras(DecodificarPermisosTexto(QStringLiteral("1DSSSSSSSSS"), 1)), QStringLiteral("NNNNNNNNN"));
    // Position 0 is what PosicionTipoUsuario gives when it finds no type, so its result can be
    // passed on unchecked. The outcome has to be an explicit N in each slot, because an empty slot
    // does not deny the record rights.
    EXPECT_EQ(letras(DecodificarPermisosTexto(QStringLiteral("1DSSSSSSSSS"), 0)), QStringLiteral("NNNNNNNNN"));
}

TEST(UgnnormaPermisos, EffectsOfTheLetters)
{
    // Runs the same chain as the form's rules, so the L numbers below count from the letter after
    // the type letter.
    const auto efecto = [](const char *permiso) {
        const QString p = QString::fromLatin1(permiso);
        return EfectoPermisos(DecodificarPermisosTexto(p, PosicionTipoUsuario(p)));
    };
    // No browse: navigation hidden, QBE off, and edit and print forced off although L1 and L5 say S.
    TEfectoPermisos e = efecto("1CSSSNSSSSS");
    EXPECT_TRUE(e.OcultarNavegacion);
    EXPECT_TRUE(e.DeshabilitarQbe);
    EXPECT_TRUE(e.SinAutoEdit);
    EXPECT_TRUE(e.OcultarEditar);
    EXPECT_TRUE(e.DeshabilitarImpresion);
    // Efectivos holds the letters after the forced denials, so it agrees with the flags: L1 and L5
    // went in as S and come out as N.
    EXPECT_EQ(e.Efectivos[1], QStringLiteral("N"));
    EXPECT_EQ(e.Efectivos[5], QStringLiteral("N"));
    // Edit is off here, but insert and delete are still S. Read-only needs the three of them
    // denied.
    EXPECT_FALSE(e.SoloLectura);

    // Edit, insert and delete all denied: read-only.
    e = efecto("1CNNNSSNNNN");
    EXPECT_TRUE(e.SoloLectura);
    EXPECT_TRUE(e.OcultarInsertar && e.OcultarEliminar && e.OcultarEditar);
    EXPECT_FALSE(e.OcultarNavegacion);

    // Group menus from L6 to L9.
    e = efecto("1CSSSSSNSSN");
    // The group letters are NSSN. The N in L6 and the N in L9 each take away one option, and a
    // group menu stays as long as one of its two options is allowed.
    EXPECT_TRUE(e.ActualizacionGrupo);
    EXPECT_FALSE(e.ActualizacionGrupoRegistro);
    EXPECT_TRUE(e.ActualizacionGrupoGeneral);
    EXPECT_TRUE(e.BorradoGrupo);
    EXPECT_TRUE(e.BorradoGrupoRegistro);
    EXPECT_FALSE(e.BorradoGrupoGeneral);

    // Five letters of type C: the empty group letters allow nothing, and deny none of the record rights.
    e = efecto("1CSSSSS");
    EXPECT_FALSE(e.BorradoGrupo || e.ActualizacionGrupo);
    EXPECT_FALSE(e.OcultarEditar || e.OcultarInsertar || e.OcultarEliminar || e.DeshabilitarImpresion);

    // The auditor: read-only, browse and print.
    e = efecto("2ANNNNNNNNN");
    // The nine letters say N, so the browse and print rights checked here can come only from the
    // type letter A.
    EXPECT_TRUE(e.SoloLectura);
    EXPECT_FALSE(e.DeshabilitarImpresion);
    EXPECT_FALSE(e.OcultarNavegacion);
}

TEST(UgnnormaLogin, RequestArrayAndCompanyConversion)
{
    const Variant r = ConstruirLoginRequest(QStringLiteral("ses"), QStringLiteral("DEMO"), QStringLiteral("x"), QStringLiteral("D"),
                                            QStringLiteral("12"), QStringLiteral("ZNmDipre"), QStringLiteral("10.0.0.1"),
                                            QStringLiteral("LOCAL"));
    ASSERT_EQ(r.ArrayCount(), 8);
    // The company goes in as the text 12 and must be stored as an integer. The type is checked
    // apart from the value, since a converted value would not prove what is stored.
    EXPECT_EQ(r[4].VarType(), varInteger);
    EXPECT_EQ(r[4].ToInt(), 12);
    EXPECT_EQ(r[5].ToString(), QStringLiteral("ZNmDipre"));
    EXPECT_EQ(r[7].ToString(), QStringLiteral("LOCAL"));
    // An empty company is refused just like a malformed one, so it can't turn silently into
    // company 0.
    for (const char *empresa : {"", "1a", "X"})
        EXPECT_THROW(ConstruirLoginRequest({}, {}, {}, {}, QString::fromLatin1(empresa), {}, {}, {}), EConvertError) << empresa;
}

TEST(UgnnormaLogin, OptionalElementsOfTheResult)
{
    // Fourteen elements, 0 to 13, end just before the optional ones. CantHilos then falls back to
    // 1 and Traza to false. The elements not set here stay empty and must not make the read fail.
    QVector<Variant> base(14);
    base[0] = "PG";
    base[4] = false;
    base[6] = true;
    base[7] = "0,1";
    base[8] = "CONSOLIDADO,ANDINA";
    base[13] = "dd/MM/yyyy";
    TLoginResult r = LeerLoginResult(Variant(base));
    EXPECT_EQ(r.CantHilos, 1);
    EXPECT_FALSE(r.Traza);
    EXPECT_TRUE(r.TienePermisoEmpresas);

    QVector<Variant> con15 = base;
    // The two additions land at index 14, CantHilos, and index 15, Traza.
    con15 << Variant::FromSmallint(0) << Variant(true);
    r = LeerLoginResult(Variant(con15));
    EXPECT_EQ(r.CantHilos, 1);   // 0 reads as 1
    EXPECT_TRUE(r.Traza);
    con15[14] = Variant::FromSmallint(4);
    EXPECT_EQ(LeerLoginResult(Variant(con15)).CantHilos, 4);

    // Missing optional elements are tolerated, but an array of five elements or a value that is no
    // array must raise an error and not yield a result made of defaults.
    EXPECT_THROW(LeerLoginResult(Variant(QVector<Variant>(5))), EDatabaseError);
    EXPECT_THROW(LeerLoginResult(Variant(QStringLiteral("x"))), EDatabaseError);
}

TEST(UgnnormaLogin, CompanyPairsFollowTheCodes)
{
    // The codes decide how many pairs there are. Three codes with two names give three pairs, the
    // last with an empty name.
    auto pares = ParesEmpresas(QStringLiteral("0,1,2"), QStringLiteral("CONSOLIDADO,ANDINA"));
    ASSERT_EQ(pares.size(), 3);
    EXPECT_EQ(pares[1], qMakePair(QStringLiteral("1"), QStringLiteral("ANDINA")));
    EXPECT_EQ(pares[2].second, QString());
    // Without codes the spare name is dropped.
    EXPECT_TRUE(ParesEmpresas(QString(), QStringLiteral("A")).isEmpty());
}

TEST(UgnnormaEstado, StatusLineAndEngineColours)
{
    EXPECT_EQ(TextoLineaEstado("MSSQL", "NOMINA", "SRV01", "DCOM"),
              QStringLiteral("    Motor :MSSQL  Base :NOMINA  Servidor : SRV01     Protocolo: DCOM"));
    // Oracle: the database in the Servidor slot, Base empty.
    EXPECT_EQ(TextoLineaEstado("ORA", "ORCL", "SRV02", "LOCAL"),
              QStringLiteral("    Motor :ORA  Base :  Servidor : ORCL     Protocolo: LOCAL"));
    // The server named: over the network, the one reached when the login only says "LOCAL".
    TCargaMaestro red;
    red.Protocolo = QStringLiteral("DCOM");
    red.Servidor = QStringLiteral("servidor.empresa:50051");
    TCargaMaestro local;
    local.Protocolo = QStringLiteral("LOCAL");
    local.Servidor = QStringLiteral("/ruta/zelto.db");
    EXPECT_EQ(ServidorLineaEstado(QStringLiteral("LOCAL"), red), QStringLiteral("servidor.empresa:50051"));
    EXPECT_EQ(ServidorLineaEstado(QString(), red), QStringLiteral("servidor.empresa:50051"));
    EXPECT_EQ(ServidorLineaEstado(QStringLiteral("db01"), red), QStringLiteral("db01"));
    EXPECT_EQ(ServidorLineaEstado(QStringLiteral("LOCAL"), local), QStringLiteral("LOCAL"));
    struct Caso { const char *motor; bool traza; QColor color; };
    for (const Caso &c : {Caso{"ORA", false, QColor(255, 0, 0)}, Caso{"MSSQL", false, QColor(0, 0, 255)},
                          Caso{"PG", false, QColor(0, 0x80, 0)}, Caso{"PG", true, QColor(255, 255, 6)},
                          Caso{"SQLITE", true, QColor(255, 255, 6)}, Caso{"SQLITE", false, QColor()}})
        EXPECT_EQ(ColorMotor(QString::fromLatin1(c.motor), c.traza), c.color) << c.motor << c.traza;
}

TEST(UgnnormaAlias, AliasOfTheMainTable)
{
    struct Caso { const char *sql; const char *tabla; const char *alias; };
    // The alias comes back in upper case whatever the case of the SQL, and an empty text means
    // none. The second row finds the table after a comma, behind another table with its own alias;
    // the fourth skips AS and stops before LEFT. When the table is not in the query, the alias of
    // another table must not be returned.
    const Caso casos[] = {
        {"SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1", "NM_DIPRE", "A"},
        {"select d.*, b.nom_empl from bi_emple b, nm_dipre d where d.cod_empl = b.cod_empl", "NM_DIPRE", "D"},
        {"SELECT * FROM NM_DIPRE", "NM_DIPRE", ""},
        {"SELECT * FROM NM_DIPRE AS X LEFT JOIN BI_EMPLE E ON E.COD_EMPL = X.COD_EMPL", "NM_DIPRE", "X"},
        {"SELECT * FROM BI_EMPLE E", "NM_DIPRE", ""},
        {"SELECT 1", "NM_DIPRE", ""},
        {"SELECT * FROM NM_DIPRE A", "", ""},
    };
    for (const Caso &c : casos)
        EXPECT_EQ(AliasTablaMaestra(QString::fromLatin1(c.sql), QString::fromLatin1(c.tabla)), QString::fromLatin1(c.alias)) << c.sql;
}

TEST(UgnnormaCondiciones, PiecesOfTheLaunchConditions)
{
    // The splitter accepts AND in either case, drops the table prefix of A.NRO_CONT, removes the
    // outer quotes and turns a doubled quote into one.
    auto c = SepararCondiciones(QStringLiteral("AND COD_EMPL = 123 and A.NRO_CONT = '7' AND UPPER(COD_INTE) = 'x''y'"));
    ASSERT_EQ(c.size(), 3);
    EXPECT_EQ(c[0].Columna, QStringLiteral("COD_EMPL"));
    EXPECT_EQ(c[0].Valor, QStringLiteral("123"));
    EXPECT_EQ(c[1].Columna, QStringLiteral("NRO_CONT"));
    EXPECT_EQ(c[1].Valor, QStringLiteral("7"));
    EXPECT_FALSE(c[1].Mayusculas);
    // Mayusculas records that the column was wrapped in UPPER(...); the value itself is not
    // converted and stays x'y.
    EXPECT_TRUE(c[2].Mayusculas);
    EXPECT_EQ(c[2].Valor, QStringLiteral("x'y"));

    // AND inside a word or a quoted value does not split; pieces that are no column = value are left out.
    c = SepararCondiciones(QStringLiteral("AND COD_BANDA = 4 AND NOM_EMPL = 'ANDRES AND CIA' AND ANDRADE AND COD_EMPL > 5"));
    // The text splits into four pieces. ANDRADE has no equals sign and COD_EMPL > 5 uses another
    // operator, so two are left.
    ASSERT_EQ(c.size(), 2);
    EXPECT_EQ(c[0].Columna, QStringLiteral("COD_BANDA"));
    EXPECT_EQ(c[1].Valor, QStringLiteral("ANDRES AND CIA"));
    EXPECT_TRUE(SepararCondiciones(QStringLiteral("   ")).isEmpty());
    // An UPPER( without its closing bracket drops the piece; it must not pass as a column name.
    EXPECT_TRUE(SepararCondiciones(QStringLiteral("AND UPPER(COD_EMPL = 1")).isEmpty());

    // Case is ignored on both sides, in the condition and in the list of fields. A blank condition
    // names no field.
    EXPECT_TRUE(CondicionNombraCampo(QStringLiteral(" and cod_empl = 5 "), {QStringLiteral("COD_EMPR"), QStringLiteral("Cod_Empl")}));
    EXPECT_FALSE(CondicionNombraCampo(QStringLiteral("AND NOM_XXXX = 5"), {QStringLiteral("COD_EMPL")}));
    EXPECT_FALSE(CondicionNombraCampo(QStringLiteral("  "), {QStringLiteral("COD_EMPL")}));
}

TEST(UgnnormaAyuda, HelpFolderAndLocalPage)
{
    // ERROR is not used as a path: it selects the fixed local folder. Another value gets \Ayudas
    // appended, with a final s that the local folder's name does not have.
    EXPECT_EQ(CarpetaAyuda(QStringLiteral("ERROR")), QStringLiteral("C:\\Zelto\\Ayuda"));
    EXPECT_EQ(CarpetaAyuda(QStringLiteral("\\\\srv\\docs")), QStringLiteral("\\\\srv\\docs\\Ayudas"));
    const QStringList page = PaginaErrorAyuda(QStringLiteral("Zelto <HCM>"), QString());
    // The page is compared by index, so the order of its lines and their leading tabs matter.
    ASSERT_EQ(page.size(), 9);
    EXPECT_EQ(page[0], QStringLiteral("<html>"));
    EXPECT_EQ(page[1], QStringLiteral("\t<head>"));
    // The title is escaped; otherwise a browser would take <HCM> for a tag and not show it.
    EXPECT_EQ(page[2], QStringLiteral("\t\t<title>Zelto &lt;HCM&gt;</title>"));
    EXPECT_EQ(page[4], QStringLiteral("\t<body BGCOLOR=\"#cbdbea\">"));
    EXPECT_TRUE(page[5].startsWith(QStringLiteral("\t  <h1><font face=\"Arial\" size=\"3\"><b>No fue posible localizar el archivo de ayuda seleccionado")));
    EXPECT_EQ(page[6], QStringLiteral("\t  <p><font face=\"Arial\" size=\"2\"></font>"));
    EXPECT_EQ(page[8], QStringLiteral("</html>"));
}

TEST(UgnnormaErrores, KindLetters)
{
    const EOutOfResources recursos(QStringLiteral("r"));
    const EDatabaseError datos(QStringLiteral("d"));
    const EReconcileError conciliacion(QStringLiteral("d"));
    const EConvertError conversion(QStringLiteral("c"));
    const EVariantError variante(QStringLiteral("v"));
    const Exception otra(QStringLiteral("x"));
    EXPECT_EQ(LetraTipoError(&recursos), QStringLiteral("R"));
    EXPECT_EQ(LetraTipoError(&datos), QStringLiteral("D"));
    // A reconcile error shares the letter of database errors.
    EXPECT_EQ(LetraTipoError(&conciliacion), QStringLiteral("D"));
    EXPECT_EQ(LetraTipoError(&conversion), QStringLiteral("C"));
    // A variant error has no letter of its own and falls into X with the plain Exception. G is the
    // answer to a null pointer, which must not be dereferenced.
    EXPECT_EQ(LetraTipoError(&variante), QStringLiteral("X"));
    EXPECT_EQ(LetraTipoError(&otra), QStringLiteral("X"));
    EXPECT_EQ(LetraTipoError(nullptr), QStringLiteral("G"));
}

TEST(UgnnormaMenus, NumeroDeMenuReadsTheFirstWord)
{
    // The ampersand is removed before the number is read, wherever it stands: 1&5 Lista gives 15.
    const struct { const char *caption; int numero; } casos[] = {
        {"&3 Personal activo", 3}, {"&12 Cartas", 12}, {"1&5 Lista", 15},
    };
    for (const auto &c : casos)
        EXPECT_EQ(NumeroDeMenu(QString::fromUtf8(c.caption)), c.numero) << c.caption;
    // &3 fails although it holds a number, because no space ends its first word. Callers must
    // expect the exception for captions without a number.
    for (const char *malo : {"&Insertar", "&3", "", "&x3 Nombre"})
        EXPECT_THROW(NumeroDeMenu(QString::fromUtf8(malo)), EConvertError) << malo;
}

} // namespace
