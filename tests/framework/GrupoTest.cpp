// Group delete and group update: the statement builders as tables (with injection texts), the column
// structure, the update dialog driven by keys, and the four commands of the master form on the
// in-process server with the demo data.
#include "FormaMaestroFixture.h"

#include "framework/FormaMaestroGrupo.h"
#include "framework/FrmGnUpdate.h"

#include "dialogs/UINFOP50.h"
#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/data/Field.h"
#include "platform/data/Params.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// The description is the name in lower case, which lets the error texts show both, as in
// "SEM_COTO" (sem_coto). An empty valor stands for a column in which nothing was typed.
TArregloCampos campo(const char *nombre, const char *tipo, TFieldType dato, const char *valor = "")
{
    TArregloCampos c;
    c.lStNombCampo = QString::fromUtf8(nombre);
    c.lStDescCampo = c.lStNombCampo.toLower();
    c.lStTipoCampo = QString::fromUtf8(tipo);
    c.lFtTipoDato = dato;
    c.lStValoCampo = QString::fromUtf8(valor);
    return c;
}

// It starts with a comma because it continues a set clause that already has at least one column.
// The same text is expected in the statement that runs and in the logged one: the audit values
// stay as markers in both.
const QString kAuditoria = QStringLiteral(", ACT_USUA = :PST_COD_USUA, ACT_HORA = :PDT_ACT_HORA, ACT_ESTA = :PST_ACT_ESTA");

// ---- Statement builders ---------------------------------------------------------------------------

TEST(GrupoTextoTest, UpdateStatementsBuiltFromTheMasterCommandText)
{
    struct Caso
    {
        const char *sql;
        // Rows whose value is empty do not reach the statement. In the case with four rows,
        // COD_INTE has no value, so only SEM_COTO, FEC_CONS and REG_AFIL are set.
        TListaCampos filas;
        const char *log;    // the statement as the log keeps it (before the audit columns: set clause)
        const char *resto;  // what follows the audit columns
    };
    const TArregloCampos regimen = campo("REG_AFIL", "S", TFieldType::ftFixedChar, "P");
    for (const Caso &c : {
             // The stated example: the alias leaves the WHERE part.
             Caso{"SELECT * FROM NM_DIPRE A WHERE A.COD_EMPR = 5", {regimen}, "Update NM_DIPRE set  REG_AFIL = 'P'", " WHERE COD_EMPR = 5"},
             Caso{"select a.* from nm_dipre a\n where a.cod_empr = 5 and a.sem_coto > 1.5", {regimen},
                  "Update nm_dipre set  REG_AFIL = 'P'", " where cod_empr = 5 and sem_coto > 1.5"},
             // A subquery keeps every alias.
             Caso{"SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1 AND A.COD_EMPL IN (SELECT B.COD_EMPL FROM BI_EMPLE B)", {regimen},
                  "Update NM_DIPRE set  REG_AFIL = 'P'", " WHERE A.COD_EMPR = 1 AND A.COD_EMPL IN (SELECT B.COD_EMPL FROM BI_EMPLE B)"},
             // ORDER BY is dropped; no WHERE leaves the set clause last.
             Caso{"SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1 ORDER BY A.COD_EMPL", {regimen}, "Update NM_DIPRE set  REG_AFIL = 'P'",
                  " WHERE COD_EMPR = 1"},
             Caso{"SELECT * FROM NM_DIPRE", {regimen}, "Update NM_DIPRE set  REG_AFIL = 'P'", " "},
             Caso{"SELECT * FROM NM_DIPRE AS D ORDER BY COD_EMPL", {regimen}, "Update NM_DIPRE set  REG_AFIL = 'P'", " "},
             // Several values in row order; numbers bare, a date between quotes exactly as typed.
             Caso{"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 2",
                  {campo("SEM_COTO", "N", TFieldType::ftFloat, " 12.5 "), campo("COD_INTE", "S", TFieldType::ftString),
                   campo("FEC_CONS", "D", TFieldType::ftDateTime, "01/02/2024"), regimen},
                  "Update NM_DIPRE set  SEM_COTO = 12.5,  FEC_CONS = '01/02/2024',  REG_AFIL = 'P'", " WHERE COD_EMPR = 2"},
             // Literals of the master's conditions keep their case and can neither cut nor reshape it.
             Caso{"SELECT A.* FROM NM_DIPRE A WHERE A.COD_INTE = 'x ORDER BY A.y' AND A.NOM = 'Cra. a.5'", {regimen},
                  "Update NM_DIPRE set  REG_AFIL = 'P'", " WHERE COD_INTE = 'x ORDER BY A.y' AND NOM = 'Cra. a.5'"},
             Caso{"SELECT A.* FROM NM_DIPRE A WHERE A.COD_INTE = 'it''s WHERE' AND DATA.X = 1", {regimen},
                  "Update NM_DIPRE set  REG_AFIL = 'P'", " WHERE COD_INTE = 'it''s WHERE' AND DATA.X = 1"},
         }) {
        // The expected log text is put together as log, audit columns, resto. For the first case
        // that is "Update NM_DIPRE set  REG_AFIL = 'P'", then the three audit columns, then "
        // WHERE COD_EMPR = 5". Spaces around a typed number are dropped, so " 12.5 " becomes 12.5.
        const TSentenciaGrupo s = SentenciaUpdate(c.filas, QString::fromUtf8(c.sql));
        EXPECT_EQ(s.TextoLog, QString::fromUtf8(c.log) + kAuditoria + QString::fromUtf8(c.resto)) << c.sql;
        // The table keeps the spelling of the master's text, and one case writes it in lower case,
        // hence toUpper.
        EXPECT_EQ(s.Tabla.toUpper(), QStringLiteral("NM_DIPRE")) << c.sql;
        // The statement that runs has the same shape, each value a marker.
        for (const auto &[nombre, valor] : s.Valores) {
            (void)valor;
            // Valores pairs a marker's name, without its colon, with the value bound to it. A name
            // missing from the text would be a value that is never used.
            EXPECT_TRUE(s.Texto.contains(QStringLiteral(" = :") + nombre)) << s.Texto.toStdString();
        }
        // A quote in the statement that runs can come only from a literal in the master's own
        // conditions. When the master's text has none, a quote here would mean that a typed value
        // was written into the SQL.
        EXPECT_FALSE(s.Texto.contains(QLatin1Char('\'')) && !QString::fromUtf8(c.sql).contains(QLatin1Char('\'')))
            << s.Texto.toStdString();
    }
    const TSentenciaGrupo ejemplo = SentenciaUpdate({regimen}, QStringLiteral("SELECT * FROM NM_DIPRE A WHERE A.COD_EMPR = 5"));
    // The marker is the column name with PGRP_ in front, which keeps it apart from parameters of
    // the master's own text such as P_COD_EMPR when both are in one statement.
    EXPECT_EQ(ejemplo.Texto, QStringLiteral("Update NM_DIPRE set  REG_AFIL = :PGRP_REG_AFIL") + kAuditoria + QStringLiteral(" WHERE COD_EMPR = 5"));
    ASSERT_EQ(ejemplo.Valores.size(), 1);
    EXPECT_EQ(ejemplo.Valores[0].second.ToString(), QStringLiteral("P"));
    // Nothing typed: no statement.
    EXPECT_TRUE(SentenciaUpdate({campo("REG_AFIL", "S", TFieldType::ftFixedChar, "  ")}, QStringLiteral("SELECT * FROM NM_DIPRE")).Texto.isEmpty());
}

TEST(GrupoTextoTest, TypedValuesAreBoundWithTheirColumnsTypeAndInjectionTextsStayValues)
{
    FormatSettingsGuard formato;
    // Typed dates and numbers are read with these shared settings, so they are fixed before the
    // first conversion. Later parts of the test change them again to show that the same texts are
    // then read differently.
    FormatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    FormatSettings().DateSeparator = QLatin1Char('/');
    const QString sql = QStringLiteral("SELECT * FROM NM_DIPRE A WHERE A.COD_EMPR = 1");
    // VAL_MONE has no type letter and is still treated as a number: its field type ftCurrency is
    // enough. The first value holds quotes and an OR to show that it remains plain text.
    const TSentenciaGrupo s = SentenciaUpdate({campo("COD_INTE", "S", TFieldType::ftString, "x' OR '1'='1"),
                                               campo("SEM_COTO", "N", TFieldType::ftFloat, "-3.25"),
                                               campo("COD_EMPL", "N", TFieldType::ftInteger, "42"),
                                               campo("FEC_CONS", "D", TFieldType::ftDateTime, "15/03/2024"),
                                               campo("VAL_MONE", "", TFieldType::ftCurrency, "10.5")},
                                              sql);
    EXPECT_EQ(s.Texto, QStringLiteral("Update NM_DIPRE set  COD_INTE = :PGRP_COD_INTE,  SEM_COTO = :PGRP_SEM_COTO,  COD_EMPL = :PGRP_COD_EMPL,  "
                                      "FEC_CONS = :PGRP_FEC_CONS,  VAL_MONE = :PGRP_VAL_MONE")
                           + kAuditoria + QStringLiteral(" WHERE COD_EMPR = 1"));
    // The log writes values as SQL literals, so each quote inside a text is doubled: x' OR '1'='1
    // becomes 'x'' OR ''1''=''1'. Numbers stay bare, including the currency value.
    EXPECT_EQ(s.TextoLog, QStringLiteral("Update NM_DIPRE set  COD_INTE = 'x'' OR ''1''=''1',  SEM_COTO = -3.25,  COD_EMPL = 42,  "
                                         "FEC_CONS = '15/03/2024',  VAL_MONE = 10.5")
                              + kAuditoria + QStringLiteral(" WHERE COD_EMPR = 1"));
    ASSERT_EQ(s.Valores.size(), 5);
    // The bound value keeps the text exactly as typed. Doubling quotes is needed only where a
    // value is written as a literal, and doing it here too would store the extra quotes.
    EXPECT_EQ(s.Valores[0].second.ToString(), QStringLiteral("x' OR '1'='1"));
    // The variant type follows the field type: ftFloat gives a double, ftInteger a whole number,
    // ftDateTime a date and ftCurrency a currency value. The database thus receives typed values
    // and not their text.
    EXPECT_EQ(s.Valores[1].second.VarType(), varDouble);
    EXPECT_EQ(s.Valores[1].second.ToDouble(), -3.25);
    EXPECT_EQ(s.Valores[2].second.ToInt(), 42);
    EXPECT_TRUE(s.Valores[3].second.IsDate());
    // Day and month are read in the order of ShortDateFormat, so 15/03/2024 is 15 March.
    EXPECT_EQ(s.Valores[3].second.ToDateTime(), EncodeDate(2024, 3, 15));
    EXPECT_EQ(s.Valores[4].second.VarType(), varCurrency);

    // A value of the wrong kind names its column and builds nothing.
    struct Malo { TArregloCampos c; const char *mensaje; };
    // The text must fit the field type as a whole. "1 OR 1=1" starts with a digit and is still
    // refused, and "2.5" is a number but not a whole one, so an ftInteger column rejects it. A
    // blob column is refused whatever is typed.
    for (const Malo &m : {Malo{campo("SEM_COTO", "N", TFieldType::ftFloat, "1 OR 1=1"),
                               "El valor \"1 OR 1=1\" de la columna \"SEM_COTO\" (sem_coto) no es un número válido."},
                          Malo{campo("COD_EMPL", "N", TFieldType::ftInteger, "2.5"),
                               "El valor \"2.5\" de la columna \"COD_EMPL\" (cod_empl) no es un número válido."},
                          Malo{campo("FEC_CONS", "D", TFieldType::ftDateTime, "2024-03-15' OR 1=1 --"),
                               "El valor \"2024-03-15' OR 1=1 --\" de la columna \"FEC_CONS\" (fec_cons) no es una fecha válida (dd/MM/yyyy)."},
                          Malo{campo("FOT_EMPL", "", TFieldType::ftBlob, "x"), "La columna \"FOT_EMPL\" (fot_empl) no se puede actualizar en grupo."}}) {
        try {
            // The exception leaves before a statement is returned, so a caller never holds one
            // built from part of the values.
            SentenciaUpdate({m.c}, sql);
            ADD_FAILURE() << m.mensaje;
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromUtf8(m.mensaje));
        }
    }
    // A decimal comma of the session reads as the number, and the log writes it as SQL does.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    const TSentenciaGrupo coma = SentenciaUpdate({campo("SEM_COTO", "N", TFieldType::ftFloat, "-3,25")}, sql);
    EXPECT_EQ(coma.Valores[0].second.ToDouble(), -3.25);
    // The check runs on to ", ACT_USUA" so that it also covers the end of the number. With a
    // decimal comma in the log, 3,25 would read as two items of the set clause.
    EXPECT_TRUE(coma.TextoLog.startsWith(QStringLiteral("Update NM_DIPRE set  SEM_COTO = -3.25, ACT_USUA"))) << coma.TextoLog.toStdString();
    FormatSettings().DecimalSeparator = QLatin1Char('.');
    // The date follows the session's format.
    FormatSettings().ShortDateFormat = QStringLiteral("yyyy-MM-dd");
    FormatSettings().DateSeparator = QLatin1Char('-');
    // The text is passed as its own argument and the column's stored value stays empty: the column
    // supplies only the type, and the name for an error.
    EXPECT_EQ(ValorTipadoCampo(campo("FEC_CONS", "D", TFieldType::ftDateTime), QStringLiteral("2024-03-15")).ToDateTime(),
              EncodeDate(2024, 3, 15));
    // This form was accepted earlier under dd/MM/yyyy. There is no fallback to another format, so
    // a date is never read with day and month in a guessed order.
    EXPECT_THROW(ValorTipadoCampo(campo("FEC_CONS", "D", TFieldType::ftDateTime), QStringLiteral("15/03/2024")), EConvertError);
}

TEST(GrupoTextoTest, DeleteStatementsAndTheSingleTableTest)
{
    // linea is what follows "FROM " in the second line of the delete. Without a WHERE part it ends
    // in a space, as in "NM_DIPRE ".
    struct Caso { const char *sql, *linea; };
    for (const Caso &c : {Caso{"SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1", "NM_DIPRE WHERE COD_EMPR = 1"},
                          Caso{"SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL", "NM_DIPRE WHERE COD_EMPR = 1"},
                          Caso{"SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = 1 AND A.COD_EMPL IN (SELECT H.COD_EMPL FROM NM_DDIPR H)",
                               "NM_DIPRE WHERE A.COD_EMPR = 1 AND A.COD_EMPL IN (SELECT H.COD_EMPL FROM NM_DDIPR H)"},
                          Caso{"SELECT * FROM NM_DIPRE", "NM_DIPRE "},
                          // A comma or JOIN inside a literal is no second table.
                          Caso{"SELECT * FROM NM_DIPRE WHERE COD_INTE = 'a, b JOIN c'", "NM_DIPRE WHERE COD_INTE = 'a, b JOIN c'"}}) {
        EXPECT_TRUE(ConsultaUnaTabla(QString::fromUtf8(c.sql))) << c.sql;
        // The builder returns two lines, " DELETE " and the FROM line. As in the updates, ORDER BY
        // is dropped and the alias is taken off the conditions, except when a subquery is present:
        // there the aliases tell the two tables' columns apart.
        EXPECT_EQ(LineasSqlBorrado(QString::fromUtf8(c.sql)), (QStringList{QStringLiteral(" DELETE "), QStringLiteral("FROM ") + QString::fromUtf8(c.linea)})) << c.sql;
    }
    // A comma between tables, a LEFT JOIN, a join in lower case and a text with no FROM at all
    // each fail the test. The builder makes the same check itself and throws, so it cannot be used
    // on such a text by skipping ConsultaUnaTabla.
    for (const char *sql : {"SELECT A.*, B.NOM_EMPL FROM NM_DIPRE A, BI_EMPLE B WHERE A.COD_EMPL = B.COD_EMPL",
                            "SELECT A.* FROM NM_DIPRE A LEFT JOIN BI_EMPLE B ON B.COD_EMPL = A.COD_EMPL WHERE A.COD_EMPR = 1",
                            "SELECT A.* FROM NM_DIPRE A join BI_EMPLE B ON B.COD_EMPL = A.COD_EMPL", "SELECT 1"}) {
        EXPECT_FALSE(ConsultaUnaTabla(QString::fromUtf8(sql))) << sql;
        try {
            LineasSqlBorrado(QString::fromUtf8(sql));
            ADD_FAILURE() << sql;
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("La consulta principal debe ser de una única tabla."));
        }
    }
}

TEST(GrupoTextoTest, TableOfTheLogRowAndParametersOfTheWherePart)
{
    EXPECT_EQ(TablaDeSentencia(QStringLiteral("Update NM_DIPRE set  REG_AFIL = 'P'") + kAuditoria, QStringLiteral("E")), QStringLiteral("NM_DIPRE"));
    // The second argument tells which kind of statement is read: for E the table follows Update,
    // for D it follows FROM. The next check has a delete whose second line lacks FROM, and the
    // table is still found.
    EXPECT_EQ(TablaDeSentencia(QStringLiteral(" DELETE \nFROM NM_DIPRE WHERE COD_EMPR = 1\n"), QStringLiteral("D")), QStringLiteral("NM_DIPRE"));
    EXPECT_EQ(TablaDeSentencia(QStringLiteral(" DELETE \nNM_DIPRE \n"), QStringLiteral("D")), QStringLiteral("NM_DIPRE"));
    // Markers are listed in order of first appearance and once each: :p_cod_empr repeats
    // P_COD_EMPR in another case and is not added. The colon inside the literal ':NO' and the
    // double colon of the cast Y::TEXT do not start a marker.
    EXPECT_EQ(ParametrosDeTexto(QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR AND ACT_HORA >= :PDT_INIC AND X = ':NO' AND Y::TEXT = 'a' "
                                               "AND ACT_HORA < :PDT_FINA AND Z = :p_cod_empr")),
              (QStringList{QStringLiteral("P_COD_EMPR"), QStringLiteral("PDT_INIC"), QStringLiteral("PDT_FINA")}));
    TParams params;
    params.CreateParam(TFieldType::ftSmallint, QStringLiteral("P_COD_EMPR"), ptInput).SetAsSmallInt(3);
    const auto valores = ValoresParametros(QStringLiteral("WHERE COD_EMPR = :P_COD_EMPR"), params);
    ASSERT_EQ(valores.size(), 1);
    EXPECT_EQ(valores[0].second.ToInt(), 3);
    // A marker with no matching parameter is an error. Binding nothing in its place would quietly
    // change which rows the condition selects.
    EXPECT_THROW(ValoresParametros(QStringLiteral("WHERE X = :P_OTRO"), params), EDatabaseError);
}

TEST(GrupoTextoTest, TheColumnStructureLeavesOutCompanyAuditAndComputedColumns)
{
    QObject duenio;
    SClientDataSet *q = crearMaestro(&duenio);
    q->FieldByName(QStringLiteral("SEM_COTO")).SetDisplayLabel(QStringLiteral("Semanas"));
    q->AddField(QStringLiteral("FEC_CONS"), TFieldType::ftDateTime);
    q->AddField(QStringLiteral("FEC_NACI"), TFieldType::ftDate);
    q->AddField(QStringLiteral("adj_guid"), TFieldType::ftString, 38);
    q->AddCalculatedField(QStringLiteral("DtfEdad"), TFieldType::ftInteger);
    q->AddField(QStringLiteral("DtfNombre"), TFieldType::ftString, 40, fkLookup);
    // The list already holds one entry, which must stay in front: the structure is appended to
    // what the caller passes.
    TListaCampos lista{campo("PREVIO", "S", TFieldType::ftString)};
    TFrmGnUpdate::PLsGn_GenerarEstructura(q, lista, true);
    QStringList vistos;
    for (const TArregloCampos &c : lista)
        vistos << c.lStNombCampo + QLatin1Char(':') + c.lStTipoCampo + QLatin1Char(':') + c.lStValoCampo;
    // Each entry reads name:type:value, and the values are empty because only the structure is
    // built. Of the columns added above, adj_guid, the calculated DtfEdad and the lookup DtfNombre
    // do not appear. FEC_NACI does, but with no letter: ftDateTime gives D and ftDate gives none.
    EXPECT_EQ(vistos, (QStringList{"PREVIO:S:", "COD_EMPL:N:", "NRO_CONT:S:", "COD_INTE:S:", "REG_AFIL:S:", "SEM_COTO:N:", "FEC_CONS:D:", "FEC_NACI::"}));
    // Position 5 is SEM_COTO, counting PREVIO as 0. Its display label takes the place of a
    // description.
    EXPECT_EQ(lista[5].lStDescCampo, QStringLiteral("Semanas"));
    TFrmGnUpdate::PLsGn_LiberarEstructura(lista);
    EXPECT_TRUE(lista.isEmpty());
}

// ---- The dialog, driven by keys -----------------------------------------------------------------

class DialogoActualizacionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The handler belongs to the application object and outlives a test, so one set by another
        // fixture would still receive exceptions here.
        Application().OnException = nullptr;
        // The position in this list is the row in the grid, which the tests use directly: 2 is
        // COD_INTE, 3 is REG_AFIL and 4 is SEM_COTO.
        lista = {campo("COD_EMPL", "N", TFieldType::ftFloat), campo("NRO_CONT", "S", TFieldType::ftFixedChar),
                 campo("COD_INTE", "S", TFieldType::ftString), campo("REG_AFIL", "S", TFieldType::ftFixedChar),
                 campo("SEM_COTO", "N", TFieldType::ftFloat)};
        lista[3].lStDescCampo = QStringLiteral("Régimen de Afiliación");
        lista[4].lStDescCampo = QStringLiteral("Semanas Cotizadas Otras Empresas");
    }

    //! Runs `pasos` inside the dialog's own event loop, then closes it with "No" if it is still open.
    void dentroDelDialogo(TFrmGnUpdate &dlg, std::function<void()> pasos)
    {
        // The dialog call blocks in its own event loop, so the steps are queued beforehand and
        // start once that loop runs. pasos is copied because this method has returned by then,
        // while dlg is held by reference and must outlive the call. Closing at the end keeps a
        // failed step from leaving the test blocked.
        QTimer::singleShot(0, &dlg, [&dlg, pasos] {
            dlg.activateWindow();
            // Simulated keys depend on which widget has the focus, so the steps wait up to two
            // seconds for the window to be active.
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dlg, 2000));
            pasos();
            if (dlg.isVisible())
                QTest::mouseClick(dlg.SpeedButton2(), Qt::LeftButton);
        });
    }

    //! Types into the current cell as a user does: the first key opens the editor, the rest go to it.
    static void escribir(QTableWidget *grid, const QString &texto, bool enter = true)
    {
        // For "muchas" the grid receives "m", which opens the editor, and the editor receives
        // "uchas". Sending the whole text to the grid would not be what happens at the keyboard,
        // where the focus has moved by the second key.
        QTest::keyClicks(grid, texto.left(1));
        // A closed editor lingers hidden until it is deleted: the open one is the visible one.
        QLineEdit *editor = nullptr;
        for (QLineEdit *e : grid->viewport()->findChildren<QLineEdit *>())
            if (e->isVisible())
                editor = e;
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, texto.mid(1));
        if (enter)
            QTest::keyClick(editor, Qt::Key_Return);
    }

    // The rectangle is in viewport coordinates, so clicks that use it must be sent to the viewport
    // and not to the grid, whose headers shift the origin.
    static QRect celda(QTableWidget *grid, int fila, int col) { return grid->visualRect(grid->model()->index(fila, col)); }

    // Message boxes are recorded here instead of being answered by hand, so the steps can read the
    // text of the last one. As a fixture member it starts anew for each test.
    ScriptedDialogScope dialogs;
    TListaCampos lista;
};

TEST_F(DialogoActualizacionTest, LayoutSearchAndOnlyTheValueColumnTakesTheCursor)
{
    TFrmGnUpdate dlg;
    QString cambios;
    dentroDelDialogo(dlg, [&] {
        QTableWidget *grid = dlg.StrngGrdUpdate();
        // The year in the title is the current one, so the expected text is computed and not
        // written out.
        EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Zelto %1 - Actualización en Grupo.").arg(QDate::currentDate().year()));
        EXPECT_EQ(grid->size(), QSize(601, 129));
        EXPECT_EQ(grid->rowCount(), 5);
        QStringList titulos;
        for (int c = 0; c < 4; ++c)
            titulos << grid->horizontalHeaderItem(c)->text() + QLatin1Char('/') + QString::number(grid->columnWidth(c));
        // Each entry is the heading and the column width joined by a slash, which checks the
        // order, the texts and the widths in one comparison.
        EXPECT_EQ(titulos, (QStringList{"DESCRIPCION/226", "CAMPO/127", "TIPO/42", "VALOR/178"}));
        EXPECT_EQ(dlg.Label1()->text(), QStringLiteral("Desea Continuar con La Actualización en  Grupo"));
        EXPECT_TRUE(dlg.Label1()->font().bold());
        EXPECT_EQ(dlg.SpeedButton1()->text(), QStringLiteral("Si"));
        EXPECT_EQ(dlg.SpeedButton1()->size(), QSize(120, 28));
        EXPECT_EQ(dlg.SpeedButton2()->text(), QStringLiteral("No"));
        EXPECT_EQ(grid->item(4, TFrmGnUpdate::ColTipo)->text(), QStringLiteral("N"));

        // A click on the field or the type cell leaves the cursor where it was.
        grid->setFocus();
        // The cursor starts on a value cell in row 1. The clicks below land in rows 2 and 3, so an
        // unchanged row shows that the click was refused as a whole and not just redirected to the
        // value column of the clicked row.
        grid->setCurrentCell(1, TFrmGnUpdate::ColValor);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, celda(grid, 2, TFrmGnUpdate::ColCampo).center());
        EXPECT_EQ(grid->currentColumn(), TFrmGnUpdate::ColValor);
        EXPECT_EQ(grid->currentRow(), 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, celda(grid, 3, TFrmGnUpdate::ColTipo).center());
        EXPECT_EQ(grid->currentRow(), 1);
        // Arrows move from value to value.
        QTest::keyClick(grid, Qt::Key_Left);
        // The type column lies directly to the left of the value column, so a plain grid would
        // move there. Only the two forbidden columns are checked; where the cursor ends up is left
        // open.
        EXPECT_NE(grid->currentColumn(), TFrmGnUpdate::ColCampo);
        EXPECT_NE(grid->currentColumn(), TFrmGnUpdate::ColTipo);

        // The search box finds a description, ignoring case, and selects its row.
        QTest::keyClicks(dlg.EdtCampos(), QStringLiteral("SEMANAS"));
        EXPECT_EQ(grid->currentRow(), 4);
        EXPECT_EQ(grid->currentColumn(), TFrmGnUpdate::ColValor);
        dlg.EdtCampos()->clear();
        // The match may be inside the description: "de afil" is found in the middle of "Régimen de
        // Afiliación".
        QTest::keyClicks(dlg.EdtCampos(), QStringLiteral("de afil"));
        EXPECT_EQ(grid->currentRow(), 3);
        // The box is not cleared first, so the text searched for becomes "de afilzzz".
        QTest::keyClicks(dlg.EdtCampos(), QStringLiteral("zzz"));
        EXPECT_EQ(grid->currentRow(), 3);   // nothing found: the selection stays
    });
    // The queued steps run during this call, which returns only when the dialog closes. Closing
    // with "No" gives false and leaves the change text empty.
    EXPECT_FALSE(dlg.FboGn_EstructurarCambios(lista, cambios));
    EXPECT_TRUE(cambios.isEmpty());
}

TEST_F(DialogoActualizacionTest, SiWithNothingTypedOrAValueOfTheWrongKindKeepsTheDialogOpen)
{
    TFrmGnUpdate dlg;
    QString cambios;
    dentroDelDialogo(dlg, [&] {
        QTableWidget *grid = dlg.StrngGrdUpdate();
        QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        // The list is checked before Last is read, since there is no last message if none was
        // shown.
        ASSERT_FALSE(dialogs->Messages().isEmpty());
        EXPECT_EQ(dialogs->Last().text, QStringLiteral("No Existen Modificaciones Para Actualizar!!!"));

        grid->setFocus();
        // The wrong value goes into row 4 and a good one into row 3, leaving the cursor on row 3.
        // That makes the later check on the current row meaningful: the dialog has to move the
        // cursor back to row 4 by itself.
        grid->setCurrentCell(4, TFrmGnUpdate::ColValor);
        escribir(grid, QStringLiteral("muchas"));
        grid->setCurrentCell(3, TFrmGnUpdate::ColValor);
        escribir(grid, QStringLiteral("P"));
        QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(dialogs->Last().text,
                  QStringLiteral("El valor \"muchas\" de la columna \"SEM_COTO\" (Semanas Cotizadas Otras Empresas) no es un número válido."));
        // What was typed stays, and the cursor is on the value to correct.
        EXPECT_EQ(grid->item(4, TFrmGnUpdate::ColValor)->text(), QStringLiteral("muchas"));
        EXPECT_EQ(grid->item(3, TFrmGnUpdate::ColValor)->text(), QStringLiteral("P"));
        EXPECT_EQ(grid->currentRow(), 4);
    });
    // The refused "Si" does not count as an answer. The helper then closes the dialog with "No",
    // so the result is false although values were typed.
    EXPECT_FALSE(dlg.FboGn_EstructurarCambios(lista, cambios));
}

TEST_F(DialogoActualizacionTest, SiHandsBackTheChangesAndTheStatement)
{
    QString cambios;
    {
        TFrmGnUpdate dlg;
        dentroDelDialogo(dlg, [&] {
            QTableWidget *grid = dlg.StrngGrdUpdate();
            grid->setFocus();
            grid->setCurrentCell(2, TFrmGnUpdate::ColValor);
            escribir(grid, QStringLiteral("A, B"));
            grid->setCurrentCell(4, TFrmGnUpdate::ColValor);
            // Still in its editor when "Si" is pressed: it counts.
            escribir(grid, QStringLiteral("12.5"), false);
            QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
        });
        ASSERT_TRUE(dlg.FboGn_EstructurarCambios(lista, cambios));
        // The text joins field=value pairs with commas, and a value may hold a comma as well, so
        // it cannot be split back reliably: here "A, B" would break in two. Code that needs the
        // single values has to take them from Cambios().
        EXPECT_EQ(cambios, QStringLiteral("COD_INTE=A, B,SEM_COTO=12.5")) << cambios.toStdString();
        ASSERT_EQ(dlg.Cambios().size(), 2);
        EXPECT_EQ(dlg.Cambios()[0].lStValoCampo, QStringLiteral("A, B"));
    }
    {
        TFrmGnUpdate dlg;
        // This dataset is never opened. The statement is built from its command text alone, so no
        // connection is needed.
        SClientDataSet maestro;
        maestro.SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE D WHERE D.COD_EMPR = 2"));
        QString sql;
        dentroDelDialogo(dlg, [&] {
            QTableWidget *grid = dlg.StrngGrdUpdate();
            grid->setFocus();
            grid->setCurrentCell(3, TFrmGnUpdate::ColValor);
            escribir(grid, QStringLiteral("P"));
            QTest::mouseClick(dlg.SpeedButton1(), Qt::LeftButton);
        });
        ASSERT_TRUE(dlg.FboGn_EstructurarUpdate(lista, nullptr, &maestro, sql, QStringLiteral("DEMO")));
        // Only REG_AFIL is set although the same list was used with the first dialog: values typed
        // there do not carry over to a new one.
        EXPECT_EQ(sql, QStringLiteral("Update NM_DIPRE set  REG_AFIL = :PGRP_REG_AFIL") + kAuditoria + QStringLiteral(" WHERE COD_EMPR = 2"));
        EXPECT_EQ(dlg.Sentencia().TextoLog, QStringLiteral("Update NM_DIPRE set  REG_AFIL = 'P'") + kAuditoria + QStringLiteral(" WHERE COD_EMPR = 2"));
    }
}

// ---- The four commands on the in-process server ----------------------------------------------------

class GrupoTest : public FormaMaestroTest
{
protected:
    void SetUp() override
    {
        // Every test changes the data: each starts from the demo database as seeded.
        db::CreateDemoFile(rutaBase(), db::FixtureOptions(kClave));
        // The base set-up runs after the database file has been replaced, so what it prepares
        // starts from the new data.
        FormaMaestroTest::SetUp();
    }

    //! The update dialog is answered with these values (field → text) and "Si".
    void responderActualizacion(const QMap<QString, QString> &valores)
    {
        // The handler stays in place after this method has returned, so the values are copied into
        // it. It recognises the update dialog by its class and returns false for other windows,
        // leaving those to be handled elsewhere.
        atenderModal = [this, valores](QWidget &w) {
            auto *dlg = qobject_cast<TFrmGnUpdate *>(&w);
            if (!dlg)
                return false;
            ++dialogosActualizacion;
            QTableWidget *grid = dlg->StrngGrdUpdate();
            // Cells are filled by field name and not by position. A field that the grid does not
            // show is skipped without a failure, so the tests confirm the result in the database.
            for (int fila = 0; fila < grid->rowCount(); ++fila)
                if (valores.contains(grid->item(fila, TFrmGnUpdate::ColCampo)->text()))
                    grid->item(fila, TFrmGnUpdate::ColValor)->setText(valores.value(grid->item(fila, TFrmGnUpdate::ColCampo)->text()));
            dlg->SpeedButton1()->click();
            // The dialog stays open when it refuses a value. Pressing "No" then ends its event
            // loop, and the test fails on its own checks instead of waiting forever.
            if (dlg->isVisible())
                dlg->SpeedButton2()->click();
            return true;
        };
    }

    static int contar(const QString &sql) { return consultar(sql).toInt(); }
    //! A statement run directly on the database.
    static void ejecutar(const QString &sql)
    {
        {
            // The statement goes through a connection of its own, apart from the form's, so it
            // does not pass through the datasets and their events.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("ejecutar-prueba"));
            db.setDatabaseName(rutaBase());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("ejecutar-prueba"));
    }
    // GN_LOGBO gets one row for a general command that succeeds. The record by record commands
    // leave it untouched, as do refused ones, so this count tells the cases apart.
    static int filasLog() { return contar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGBO")); }

    int dialogosActualizacion = 0;
};

TEST_F(GrupoTest, WithoutTheRightEachCommandSaysSoAndChangesNothing)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    // Each case ties a command to the permission that governs it: both deletes depend on
    // gStPermEliminar and both updates on gStPermModificar.
    struct Caso { void (TfrmFormaMaestro::*handler)(); QString *permiso; const char *mensaje; };
    for (const Caso &c : {Caso{&TfrmFormaMaestro::LogRegistro1Click, &gStPermEliminar, "Usuario No Tiene Permiso De Borrado"},
                          Caso{&TfrmFormaMaestro::LogGeneral1Click, &gStPermEliminar, "Usuario No Tiene Permiso De Borrado"},
                          Caso{&TfrmFormaMaestro::LogRegistro2Click, &gStPermModificar, "Usuario No Tiene Permiso De Actualización en Grupo"},
                          Caso{&TfrmFormaMaestro::LogGeneral2Click, &gStPermModificar, "Usuario No Tiene Permiso De Actualización en Grupo"}}) {
        // The permissions are globals shared with other tests. The old value is put back right
        // after the call and before the first ASSERT, which could leave the test early.
        const QString antes = *c.permiso;
        *c.permiso = QStringLiteral("N");
        dialogs->Clear();
        (f.*c.handler)();
        *c.permiso = antes;
        // Exactly one message means that the refusal came first and no confirmation was asked
        // after it.
        ASSERT_EQ(dialogs->Messages().size(), 1) << c.mensaje;
        EXPECT_EQ(dialogs->Last().text, QString::fromUtf8(c.mensaje));
        EXPECT_EQ(dialogs->Last().caption, QStringLiteral("Pre Pensionados"));
        EXPECT_EQ(dialogs->Last().icon, MessageIcon::Warning);
    }
    EXPECT_EQ(dialogosActualizacion, 0);
    EXPECT_EQ(maestro->RecordCount(), contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1")));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE ACT_ESTA = 'M'")), 0);
}

TEST_F(GrupoTest, AMasterOverSeveralTablesIsRefusedBeforeAnyQuestion)
{
    ASSERT_TRUE(demoListo());
    // An answer is prepared although none should be needed. If the update dialog did open, it
    // would be answered and counted, and the check on the counter below would fail.
    responderActualizacion({{QStringLiteral("REG_AFIL"), QStringLiteral("P")}});
    maestro->Close();
    maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A JOIN BI_EMPLE B ON B.COD_EMPL = A.COD_EMPL WHERE A.COD_EMPR = 1"));
    // Only the general commands are tried here, as they build their statement from the master's
    // text. The exception must come before the confirmation, so the message list has to be empty.
    for (void (TfrmFormaMaestro::*handler)() : {&TfrmFormaMaestro::LogGeneral1Click, &TfrmFormaMaestro::LogGeneral2Click}) {
        dialogs->Clear();
        try {
            (forma.get()->*handler)();
            ADD_FAILURE();
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), QStringLiteral("La consulta principal debe ser de una única tabla."));
        }
        EXPECT_TRUE(dialogs->Messages().isEmpty());
    }
    EXPECT_EQ(dialogosActualizacion, 0);
    EXPECT_EQ(filasLog(), 0);
}

TEST_F(GrupoTest, GeneralUpdateChangesTheSelectionInOneStatementAndLogsIt)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int compania1 = maestro->RecordCount();
    ASSERT_EQ(compania1, contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1")));
    responderActualizacion({{QStringLiteral("REG_AFIL"), QStringLiteral("P")},
                            {QStringLiteral("COD_INTE"), QStringLiteral("x' OR '1'='1")},
                            {QStringLiteral("SEM_COTO"), QStringLiteral("12.5")}});
    f.LogGeneral2Click();
    EXPECT_EQ(dialogosActualizacion, 1);
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Realmente Desea Actualizar Toda La Selección?\n\nSe cambiarán %1 registros.").arg(compania1));
    EXPECT_EQ(dialogs->Last().caption, QStringLiteral("Pre Pensionados"));
    EXPECT_EQ(dialogs->Last().buttons, TMsgDlgButtons(mbOK | mbCancel));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1 AND REG_AFIL = 'P' AND COD_INTE = 'x'' OR ''1''=''1' "
                                    "AND SEM_COTO = 12.5 AND ACT_USUA = 'DEMO' AND ACT_ESTA = 'M'")),
              compania1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR <> 1 AND (REG_AFIL = 'P' OR ACT_ESTA = 'M')")), 0);
    EXPECT_FALSE(maestro->Active());
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros actualizados: %1").arg(compania1));
    ASSERT_EQ(filasLog(), 1);
    EXPECT_EQ(consultar(QStringLiteral("SELECT LOG_TIPO || '|' || LOG_USUA || '|' || LOG_TABL FROM GN_LOGBO")).toString(),
              QStringLiteral("E|DEMO|NM_DIPRE"));
    EXPECT_EQ(consultar(QStringLiteral("SELECT LOG_REGI FROM GN_LOGBO")).toString(),
              QStringLiteral("Update NM_DIPRE set  COD_INTE = 'x'' OR ''1''=''1',  REG_AFIL = 'P',  SEM_COTO = 12.5") + kAuditoria
                  + QStringLiteral(" WHERE COD_EMPR = 1"));
    // The server's clock, in local time.
    EXPECT_LT(consultar(QStringLiteral("SELECT ABS(julianday('now', 'localtime') - julianday(LOG_FECH)) * 86400 FROM GN_LOGBO")).toDouble(), 120.0);
}

TEST_F(GrupoTest, TheMastersParametersKeepTheirValuesInTheGroupStatements)
{
    ASSERT_TRUE(demoListo());
    TfrmFormaMaestro &f = *forma;
    const int total = contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE"));
    const double empleado = consultar(QStringLiteral("SELECT COD_EMPL FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL LIMIT 1")).toDouble();
    const int suyos = contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(empleado, 0, 'f', 0));
    maestro->Close();
    maestro->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A WHERE A.COD_EMPR = :P_COD_EMPR AND A.COD_EMPL = :P_COD_EMPL "
                                           "ORDER BY A.NRO_CONT"));
    maestro->Params.ParamByName(QStringLiteral("P_COD_EMPR")).AsSmallInt = 1;
    maestro->Params.ParamByName(QStringLiteral("P_COD_EMPL")).AsFloat = empleado;
    maestro->Open();
    ASSERT_EQ(maestro->RecordCount(), suyos);
    responderActualizacion({{QStringLiteral("REG_AFIL"), QStringLiteral("E")}});
    f.LogGeneral2Click();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE ACT_ESTA = 'M'")), suyos);
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros actualizados: %1").arg(suyos));
    EXPECT_EQ(consultar(QStringLiteral("SELECT LOG_REGI FROM GN_LOGBO")).toString(),
              QStringLiteral("Update NM_DIPRE set  REG_AFIL = 'E'") + kAuditoria
                  + QStringLiteral(" WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL"));

    // The same selection deleted at once: its history first goes, so the database lets it.
    ejecutar(QStringLiteral("DELETE FROM NM_DDIPR WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(empleado, 0, 'f', 0));
    maestro->Open();
    f.LogGeneral1Click();
    EXPECT_EQ(dialogs->Last().text, TfrmFormaMaestro::ConfirmacionGrupo(QStringLiteral("Realmente Desea Borrar Toda La Selección?"), suyos, true));
    EXPECT_EQ(dialogs->Last().buttons, TMsgDlgButtons(mbYes | mbNo));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPL = %1").arg(empleado, 0, 'f', 0)), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE")), total - suyos);
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros borrados: %1").arg(suyos));
    EXPECT_FALSE(maestro->Active());
    // The grid is empty now, and so is the count beside it.
    EXPECT_EQ(f.Panel4->text(), QStringLiteral("0"));
    EXPECT_EQ(consultar(QStringLiteral("SELECT LOG_TIPO || '|' || LOG_TABL || '|' || LOG_REGI FROM GN_LOGBO WHERE LOG_TIPO = 'D'")).toString(),
              QStringLiteral("D|NM_DIPRE| DELETE \nFROM NM_DIPRE WHERE COD_EMPR = :P_COD_EMPR AND COD_EMPL = :P_COD_EMPL\n"));
}

TEST_F(GrupoTest, AServerRefusalChangesNoRowAndWritesNoLog)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int compania1 = maestro->RecordCount();
    ASSERT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR WHERE COD_EMPR = 1")), 0);
    // Company 1 has history rows: the database refuses to delete their masters, and so the whole delete.
    try {
        f.LogGeneral1Click();
        ADD_FAILURE();
    } catch (const Exception &e) {
        // Said in Spanish: the framework's own form does not know which records have history.
        EXPECT_EQ(e.Message(), QStringLiteral("Error al borrar los Registros seleccionados: \r")
                                   + TfrmFormaMaestro::MensajeRegistrosConHistoria({}, compania1));
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1")), compania1);
    EXPECT_TRUE(maestro->Active());

    // One value for a key column: the second row already collides, and the first one goes back too.
    responderActualizacion({{QStringLiteral("NRO_CONT"), QStringLiteral("X1")}});
    try {
        f.LogGeneral2Click();
        ADD_FAILURE();
    } catch (const Exception &e) {
        const QStringList partes = e.Message().split(QLatin1Char('\r'));
        ASSERT_EQ(partes.size(), 4) << e.Message().toStdString();
        EXPECT_EQ(partes[0], QStringLiteral("No fue posible actualizar la selección: "));
        EXPECT_EQ(partes[2], QStringLiteral("Error al actualizar los Registros seleccionados: "));
        EXPECT_EQ(partes[1], partes[3]);
        EXPECT_FALSE(partes[1].isEmpty());
    }
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE NRO_CONT = 'X1' OR ACT_ESTA = 'M'")), 0);
    EXPECT_EQ(filasLog(), 0);
}

TEST_F(GrupoTest, RecordByRecordUpdateGoesThroughTheDatasetWithItsProgress)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int registros = maestro->RecordCount();
    const int cambiosAntes = contar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGDS"));
    int posteados = 0;
    // The change log's own hook runs after this one.
    const TDataSetNotifyEvent previo = maestro->BeforePost;
    // The counter wraps the hook that was already there and passes the call on. Replacing it
    // outright would stop the change log, which is checked through GN_LOGDS below.
    maestro->BeforePost = [&, previo](TDataSet *ds) {
        ++posteados;
        previo(ds);
    };
    // A value with a comma stays whole.
    responderActualizacion({{QStringLiteral("COD_INTE"), QStringLiteral("A,COD_EMPR=2")}, {QStringLiteral("SEM_COTO"), QStringLiteral("7.5")}});
    f.LogRegistro2Click();
    EXPECT_EQ(dialogosActualizacion, 1);
    EXPECT_EQ(posteados, registros);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1 AND COD_INTE = 'A,COD_EMPR=2' AND SEM_COTO = 7.5")), registros);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR <> 1 AND COD_INTE = 'A,COD_EMPR=2'")), 0);
    // The log may keep more than one row for a record, so the check asks for at least one each and
    // not for an exact number.
    EXPECT_GE(contar(QStringLiteral("SELECT COUNT(*) FROM GN_LOGDS")) - cambiosAntes, registros);
    EXPECT_FALSE(maestro->Active());
    EXPECT_FALSE(maestro->ControlsDisabled());
    // Both places in the text are %1, so one arg call fills them with the same number: here the
    // records done equal the total.
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros actualizados: %1 de %1").arg(registros));
    EXPECT_EQ(filasLog(), 0);   // only the general flavours write GN_LOGBO
    TFrmInfoP50 *info = f.InfoProceso();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->LItemActual()->text(), QStringLiteral("%1 de %1").arg(registros));
    EXPECT_EQ(info->LMensajeDelProceso()->text(), QStringLiteral("PROCESO TERMINADO"));
    EXPECT_EQ(info->ColorBarra(), QColor(0, 0, 255));
    EXPECT_EQ(info->NumeroDeErroresProducidos(), 0);
}

TEST_F(GrupoTest, ARecordByRecordUpdateStopsAtTheFirstRecordWhosePostFails)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int registros = maestro->RecordCount();
    // The third post fails, so more than three records are needed to show that the loop stops and
    // does not merely reach its end.
    ASSERT_GT(registros, 3);
    int posteados = 0;
    // The earlier hook is replaced here and not called, so the outcome depends only on the failure
    // of the third record.
    maestro->BeforePost = [&](TDataSet *) {
        if (++posteados == 3)
            throw EDatabaseError(QStringLiteral("Regla del registro"));
    };
    responderActualizacion({{QStringLiteral("REG_AFIL"), QStringLiteral("P")}});
    try {
        f.LogRegistro2Click();
        ADD_FAILURE();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Regla del registro"));
    }
    // The two records posted before the failure keep their new value. This is the difference from
    // the general update, in which one refused row takes back the whole statement.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE REG_AFIL = 'P'")), 2);
    EXPECT_FALSE(maestro->Active());
    EXPECT_FALSE(maestro->ControlsDisabled());
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros actualizados: 2 de %1").arg(registros));
    TFrmInfoP50 *info = f.InfoProceso();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->NumeroDeErroresProducidos(), 1);
    EXPECT_TRUE(info->LUltimoError()->text().endsWith(QStringLiteral(": Regla del registro")));
    // The window names the record being worked on, the third, while the form's text counts the two
    // that were completed.
    EXPECT_EQ(info->LItemActual()->text(), QStringLiteral("3 de %1").arg(registros));
    EXPECT_TRUE(info->BSalir()->isEnabled());
}

TEST_F(GrupoTest, RecordByRecordDeleteAsksForEachRecordAndStopsWhenAsked)
{
    // Without consultation history the database lets every record of company 1 go.
    ejecutar(QStringLiteral("DELETE FROM NM_DDIPR WHERE COD_EMPR = 1"));
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int seleccion = maestro->RecordCount();
    ASSERT_GE(seleccion, 5);
    const int compania1 = contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1"));
    const auto quedan = [] { return contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1")); };

    // Cancel on the third record's question ends the loop.
    for (int r : {IDOK, IDOK, IDOK, IDCANCEL})
        dialogs->QueueAnswer(r);
    f.LogRegistro1Click();
    EXPECT_EQ(dialogs->Messages()[dialogs->Messages().size() - 4].text,
              QStringLiteral("Realmente Desea Borrar Toda La Selección ?\n\nSe borrarán %1 registros.").arg(seleccion));
    EXPECT_EQ(dialogs->Messages()[dialogs->Messages().size() - 4].buttons, TMsgDlgButtons(mbOK | mbCancel));
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Eliminar Registro ?"));
    EXPECT_EQ(borradosPropios, 2);
    EXPECT_EQ(quedan(), compania1 - 2);
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros borrados: 2 de %1").arg(seleccion));
    EXPECT_EQ(filasLog(), 0);

    // The stop button, pressed during the second record, ends the loop after it.
    borradosPropios = 0;
    maestro->AfterDelete = [this](TDataSet *) {
        if (borradosPropios == 2)
            QTest::mouseClick(forma->InfoProceso()->BDetenerProceso(), Qt::LeftButton);
    };
    f.LogRegistro1Click();
    EXPECT_EQ(quedan(), compania1 - 4);
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros borrados: 2 de %1").arg(seleccion - 2));
    TFrmInfoP50 *info = f.InfoProceso();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->LMensajeDelProceso()->text(), QStringLiteral("DETENIENDO EL PROCESO..."));
    EXPECT_EQ(info->LItemActual()->text(), QStringLiteral("2 de %1").arg(seleccion - 2));

    // And to the end.
    maestro->AfterDelete = nullptr;
    f.LogRegistro1Click();
    EXPECT_EQ(maestro->RecordCount(), 0);
    EXPECT_EQ(quedan(), compania1 - seleccion);
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros borrados: %1 de %1").arg(seleccion - 4));
    EXPECT_EQ(f.InfoProceso()->LMensajeDelProceso()->text(), QStringLiteral("PROCESO TERMINADO"));
}

TEST_F(GrupoTest, RecordByRecordDeleteGoesPastTheRecordsWithHistoryAndNamesThem)
{
    ASSERT_TRUE(demoListo(true));
    TfrmFormaMaestro &f = *forma;
    const int seleccion = maestro->RecordCount();
    const int conHistoria = contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE D WHERE D.COD_EMPR = 1 AND EXISTS "
                                                  "(SELECT 1 FROM NM_DDIPR H WHERE H.COD_EMPR = D.COD_EMPR AND H.COD_EMPL = D.COD_EMPL "
                                                  "AND H.NRO_CONT = D.NRO_CONT)"));
    ASSERT_GT(conHistoria, 0);
    ASSERT_LT(conHistoria, seleccion);
    dialogs->QueueAnswer(IDOK);   // the whole selection
    for (int i = 0; i < seleccion; ++i)
        dialogs->QueueAnswer(IDOK);   // each record's own question
    f.LogRegistro1Click();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1")), conHistoria);
    EXPECT_EQ(maestro->RecordCount(), conHistoria);
    EXPECT_EQ(f.Panel4->text(), QString::number(conHistoria));
    EXPECT_EQ(f.PD->text(), QStringLiteral("Registros borrados: %1 de %2").arg(seleccion - conHistoria).arg(seleccion));
    const ScriptedDialogs::Shown &aviso = dialogs->Last();
    EXPECT_TRUE(aviso.text.startsWith(QStringLiteral("%1 de %2 registros no se borraron:\n").arg(conHistoria).arg(seleccion)))
        << aviso.text.toStdString();
    EXPECT_EQ(aviso.text.count(QStringLiteral(": tiene historia")), std::min(conHistoria, 15));
    EXPECT_EQ(aviso.icon, MessageIcon::Warning);
}

} // namespace
