// Rules of the master dataset QryNmDipre against the in-process server.

#include "NmDipreFixture.h"

#include "platform/core/Exceptions.h"

#include <cmath>

using namespace zelto;
using namespace zelto::test;

namespace {

// Compared as a whole with the exception message, so each accent and capital counts. A change of
// the wording in the data module has to be repeated here.
const QString kSinContrato = QStringLiteral(
    "El Empleado NO tiene Contrato en los Estados Áctivo, Pensionado, Beneficiario ò Jubilado");

// The tests fill the tables first, open the master with AbrirMaestro and then act on QryNmDipre as
// a user would. Results are read from the dataset, and with Escalar from the table where it
// matters that something was or was not stored.
class MaestroTest : public NmDipreFixture
{
protected:
    // Gives the field of the current master row, so after IrA, Append or Edit the same call refers
    // to the new position.
    TField &F(const char *nombre) { return m_dtm->QryNmDipre->FieldByName(QString::fromUtf8(nombre)); }
};

TEST_F(MaestroTest, NuevaFilaTraeEmpresaAuditoriaYCeroSemanas)
{
    m_ctx.empresa = QStringLiteral("1");
    AbrirMaestro();
    // Taken before the append as the lower bound for ACT_HORA. It is the server's clock, so a
    // difference with the test machine's clock does not matter.
    const TDateTime antes = m_dtm->FechaServidor();
    m_dtm->QryNmDipre->Append();

    EXPECT_EQ(F("COD_EMPR").AsInteger(), 1);
    EXPECT_EQ(F("ACT_USUA").AsString(), QStringLiteral("DEMO"));
    EXPECT_EQ(F("ACT_ESTA").AsString(), QStringLiteral("A"));
    // The null check stands apart from the value check because an empty field may also read as
    // zero. The column has to hold a real 0.
    EXPECT_FALSE(F("SEM_COTO").IsNull());
    EXPECT_EQ(F("SEM_COTO").AsCurrency(), Currency());
    // Dates count in days: 1 / 86400 is one second, allowed for a time cut to whole seconds, and 1
    // / 24 is one hour, a wide limit for a slow run.
    EXPECT_GE(F("ACT_HORA").AsDateTime(), antes - 1.0 / 86400);
    EXPECT_LT(F("ACT_HORA").AsDateTime(), antes + 1.0 / 24);
    EXPECT_TRUE(F("COD_EMPL").IsNull());
    // A new row shows no history.
    EXPECT_FALSE(m_dtm->QryNmDdipr->Active());
}

TEST_F(MaestroTest, EditarRenuevaAuditoria)
{
    Maestro(10, QStringLiteral("C10"));
    AbrirMaestro();
    // Changed after the open, so the test shows that the user is read when the edit begins and not
    // when the dataset was opened.
    m_ctx.usuario = QStringLiteral("OTRO");
    m_dtm->QryNmDipre->Edit();
    EXPECT_EQ(F("ACT_USUA").AsString(), QStringLiteral("OTRO"));
    EXPECT_EQ(F("ACT_ESTA").AsString(), QStringLiteral("M"));
    EXPECT_GT(F("ACT_HORA").AsDateTime(), EncodeDate(2020, 1, 2));
    m_dtm->QryNmDipre->Post();
    // Post must carry the renewed marks into the table: state M and user OTRO, read joined.
    EXPECT_EQ(Escalar(QStringLiteral("SELECT ACT_ESTA || ACT_USUA FROM NM_DIPRE")).toString(), QStringLiteral("MOTRO"));
}

TEST_F(MaestroTest, UnaEmpresaQueNoEsNumeroDaUnErrorClaro)
{
    // The dataset is opened while the company is still valid, so that the append is the step that
    // fails.
    AbrirMaestro();
    m_ctx.empresa = QString();
    EXPECT_THROW(m_dtm->QryNmDipre->Append(), EConvertError);
    // The failed append must not leave a half-made row open in insert state.
    EXPECT_EQ(m_dtm->QryNmDipre->State(), dsBrowse);
}

// The identification brings in the contract; without a contract in A, P, J or B it is refused on a row
// without contract number and kept (with the old contract) on a row that has one.
struct CasoIdentificacion
{
    const char *nombre;
    bool filaConContrato;     // an existing row (employee 1, contract C1) or a new one
    double nuevo;             // identification typed
    bool rechazada;
    // A Variant and not a double, because a refused identification on a new row has to end as
    // null, which differs from 0.
    Variant codEmpl;          // expected afterwards
    const char *nroCont;
    const char *codInte;
};

// Makes a failing case show its name in the output in place of its bytes.
void PrintTo(const CasoIdentificacion &c, std::ostream *os) { *os << c.nombre; }

class IdentificacionTest : public MaestroTest, public ::testing::WithParamInterface<CasoIdentificacion>
{
};

// Every case runs on the same three employees. Number 1 has an active contract, number 2 a retired
// one and a pensioner's one, number 3 only contracts in states that do not qualify, and 99 does
// not exist.
TEST_P(IdentificacionTest, TraeElContratoORechaza)
{
    const CasoIdentificacion &c = GetParam();
    Empleado(1, QStringLiteral("UNO"), QStringLiteral("ANA"), QStringLiteral("INT-1"), QDate(1960, 1, 1));
    Contrato(1, QStringLiteral("C1"), QDate(2000, 1, 1));
    Empleado(2, QStringLiteral("DOS"), QStringLiteral("LUZ"), QStringLiteral("INT-2"), QDate(1961, 1, 1));
    // This contract must be passed over because of its state, so that P2 is the one found for
    // employee 2.
    Contrato(2, QStringLiteral("R2"), QDate(1990, 1, 1), QStringLiteral("R"));   // retired from the payroll
    Contrato(2, QStringLiteral("P2"), QDate(2001, 1, 1), QStringLiteral("P"));
    Empleado(3, QStringLiteral("TRES"), QStringLiteral("EVA"), QStringLiteral("INT-3"), QDate(1962, 1, 1));
    Contrato(3, QStringLiteral("X3"), QDate(2002, 1, 1), QStringLiteral("X"));
    Contrato(3, QStringLiteral("R3"), QDate(2003, 1, 1), QStringLiteral("R"));

    if (c.filaConContrato) {
        // Written by hand so that the row has an internal code, INT-1. The case that keeps the old
        // contract can then check that the old code stays with it.
        Ejecutar(QStringLiteral("INSERT INTO NM_DIPRE (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_EMPL, NRO_CONT, COD_INTE) "
                                "VALUES ('X', '2020-01-01 00:00:00', 'A', 1, 1, 'C1', 'INT-1')"));
        AbrirMaestro();
        // The row has to be in edit state before a field can be assigned.
        m_dtm->QryNmDipre->Edit();
    } else {
        AbrirMaestro();
        m_dtm->QryNmDipre->Append();
    }

    if (c.rechazada) {
        try {
            // The refusal comes out of the assignment itself, before any Post.
            F("COD_EMPL").AsFloat = c.nuevo;
            // Reached only when nothing was thrown. It records a failure without ending the test,
            // so the field checks below still run.
            ADD_FAILURE() << "the identification was accepted";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), kSinContrato);
        }
    } else {
        F("COD_EMPL").AsFloat = c.nuevo;
    }
    // On the existing row a refused 3 stays in COD_EMPL beside C1 and INT-1; on a new row the
    // refused number is cleared to null. The same three checks serve accepted and refused cases.
    EXPECT_EQ(F("COD_EMPL").Value(), c.codEmpl);
    // Trimmed because the contract number may come back padded with blanks.
    EXPECT_EQ(F("NRO_CONT").AsString().trimmed(), QString::fromUtf8(c.nroCont));
    EXPECT_EQ(F("COD_INTE").AsString(), QString::fromUtf8(c.codInte));
}

// Each row reads: name, existing row or not, number typed, refused or not, then the three values
// expected. Typing 2 gives P2 and INT-2 from either start, whereas 3 leaves a new row empty and an
// existing row with its old contract.
INSTANTIATE_TEST_SUITE_P(
    Casos, IdentificacionTest,
    ::testing::Values(
        CasoIdentificacion{"nueva_con_contrato", false, 2, false, Variant(2.0), "P2", "INT-2"},
        CasoIdentificacion{"nueva_sin_contrato", false, 3, true, Variant::Null(), "", ""},
        CasoIdentificacion{"con_contrato_cambia_a_otro_con_contrato", true, 2, false, Variant(2.0), "P2", "INT-2"},
        CasoIdentificacion{"con_contrato_cambia_a_uno_sin_contrato", true, 3, true, Variant(3.0), "C1", "INT-1"},
        CasoIdentificacion{"nueva_desconocido", false, 99, true, Variant::Null(), "", ""}),
    [](const ::testing::TestParamInfo<CasoIdentificacion> &i) { return std::string(i.param.nombre); });

TEST_F(MaestroTest, UnaFilaRepetidaQueElServidorRechazaConservaLoEscrito)
{
    Empleado(1, QStringLiteral("UNO"), QStringLiteral("ANA"), QStringLiteral("INT-1"), QDate(1960, 1, 1));
    Contrato(1, QStringLiteral("C1"), QDate(2000, 1, 1));
    // This row already holds the key that the new one is about to repeat, so the insert gets as
    // far as the server and is refused there.
    Maestro(1, QStringLiteral("C1"));
    AbrirMaestro();
    m_dtm->QryNmDipre->Append();
    // The assignment also brings in C1, which completes the repeated key without the contract
    // being typed.
    F("COD_EMPL").AsFloat = 1;
    F("REG_AFIL").AsString = QStringLiteral("C");
    EXPECT_THROW(m_dtm->QryNmDipre->Post(), EDatabaseError);
    // The row stays in insert state with its values after the failure, so the user can correct it
    // and post again or cancel.
    EXPECT_EQ(m_dtm->QryNmDipre->State(), dsInsert);
    EXPECT_EQ(F("COD_EMPL").AsFloat(), 1.0);
    EXPECT_EQ(F("NRO_CONT").AsString().trimmed(), QStringLiteral("C1"));
    EXPECT_EQ(F("REG_AFIL").AsString(), QStringLiteral("C"));
    // Only the first row is stored; the refused one exists just in the dataset.
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE")).toInt(), 1);
}

// ---- Calculated columns ----------------------------------------------------------------------------

TEST_F(MaestroTest, EdadCambiaElDiaDelCumpleanos)
{
    // The birth dates are built from the server's date, so the cases keep their meaning on
    // whatever day the tests run.
    const QDate hoy = FechaDelServidor();
    struct Caso { double cod; std::optional<QDate> nacimiento; Variant edad; };
    // The age is expected as a 16-bit integer or as null. A hundred years are about 36525 days,
    // above the limit of 32767, so that row shows no age and raises no error.
    const Caso casos[] = {
        {1, hoy.addYears(-60).addDays(1), Variant::FromSmallint(59)},   // the day before the 60th birthday
        {2, hoy.addYears(-60), Variant::FromSmallint(60)},              // on it
        {3, hoy.addYears(-60).addDays(-1), Variant::FromSmallint(60)},  // the day after
        {4, std::nullopt, Variant::Null()},                             // no birth date
        {5, hoy.addYears(-100), Variant::Null()},                       // beyond the 16-bit day count
    };
    // All rows are stored before the single open; the second loop then only moves through them.
    for (const Caso &c : casos) {
        Empleado(c.cod, QStringLiteral("APELLIDO"), QStringLiteral("NOMBRE"), QString(), c.nacimiento);
        Maestro(c.cod, QStringLiteral("C"));
    }
    AbrirMaestro();
    for (const Caso &c : casos) {
        // Moving to the row has its calculated columns worked out for that employee.
        IrA(c.cod, QStringLiteral("C"));
        EXPECT_EQ(F("DtfEdad").Value(), c.edad) << "employee " << c.cod << ": " << F("DtfEdad").AsString().toStdString();
    }
}

// The code is matched exactly: a lower-case c is as unknown as X or a missing value.
TEST_F(MaestroTest, TextoDelRegimen)
{
    // QVariant lets the last case store a real NULL, which a string could not express.
    struct Caso { double cod; QVariant reg; const char *texto; };
    const Caso casos[] = {
        {1, QStringLiteral("C"), "Ley 100"},
        {2, QStringLiteral("E"), "Pensionado Empresa"},
        {3, QStringLiteral("c"), ""},
        {4, QStringLiteral("X"), ""},
        {5, QVariant(), ""},
    };
    for (const Caso &c : casos)
        Maestro(c.cod, QStringLiteral("C"), c.reg);
    AbrirMaestro();
    for (const Caso &c : casos) {
        IrA(c.cod, QStringLiteral("C"));
        EXPECT_EQ(F("DtfREF_AFIL").AsString(), QString::fromUtf8(c.texto)) << c.cod;
        // An empty text alone does not tell null from an empty string. Without a known code the
        // column has to be null.
        if (!*c.texto) {
            EXPECT_TRUE(F("DtfREF_AFIL").IsNull());
        }
    }
}

// Each of the four rows lacks something more or something different, which shows how far one
// missing record empties the other columns.
TEST_F(MaestroTest, ColumnasDeEmpleadoContratoCargoYFondo)
{
    Cargo(QStringLiteral("AUX"), QStringLiteral("AUXILIAR"));
    // The second argument is the branch. Funds 7 and 8 are stored under branch 0, fund 9 only
    // under branch 3.
    Entidad(7, 0, QStringLiteral("FONDO SIETE"));
    Entidad(8, 0, QStringLiteral("FONDO OCHO"));
    Entidad(9, 3, QStringLiteral("FONDO NUEVE SUCURSAL"));

    // 1: everything found; the newest affiliation (fund 8) wins over the older one.
    Empleado(1, QStringLiteral("PÉREZ"), QStringLiteral("ANA"), QString(), QDate(1960, 5, 10));
    Contrato(1, QStringLiteral("C1"), QDate(1999, 3, 1), QStringLiteral("A"), QStringLiteral("AUX"));
    // The two affiliations differ in fund and start date: 2000 for fund 7 and 2010 for fund 8.
    Afiliacion(1, QStringLiteral("C1"), 7, QDate(2000, 1, 1), 0);
    Afiliacion(1, QStringLiteral("C1"), 8, QDate(2010, 1, 1), 0);
    Maestro(1, QStringLiteral("C1"), QStringLiteral("C"));
    // 2: the fund exists only under branch 3 (the affiliation says branch 3); the position is unknown.
    Empleado(2, QStringLiteral("GÓMEZ"), QStringLiteral("LUZ"), QString(), QDate(1961, 1, 1));
    Contrato(2, QStringLiteral("C2"), QDate(2005, 6, 1), QStringLiteral("A"), QStringLiteral("NOEX"));
    Afiliacion(2, QStringLiteral("C2"), 9, QDate(2005, 6, 1), 3);
    Maestro(2, QStringLiteral("C2"));
    // 3: the contract does not exist; 4: neither the employee.
    Empleado(3, QStringLiteral("RUIZ"), QStringLiteral("EVA"), QString(), QDate(1962, 1, 1));
    Maestro(3, QStringLiteral("NOEXISTE"));
    Maestro(4, QStringLiteral("C4"));
    AbrirMaestro();

    IrA(1, QStringLiteral("C1"));
    EXPECT_EQ(F("DtfNombrePen").AsString().trimmed(), QStringLiteral("ANA"));
    EXPECT_EQ(F("DtfApellidos").AsString().trimmed(), QStringLiteral("PÉREZ"));
    EXPECT_EQ(F("DtfFec_Ingr").AsDateTime(), EncodeDate(1999, 3, 1));
    EXPECT_EQ(F("DtfNmbCargo").AsString().trimmed(), QStringLiteral("AUXILIAR"));
    EXPECT_EQ(F("DtfNmbFondoAFP").AsString().trimmed(), QStringLiteral("FONDO OCHO"));

    IrA(2, QStringLiteral("C2"));
    // The contract is found although its position is not, so an unknown position empties only its
    // own column.
    EXPECT_EQ(F("DtfFec_Ingr").AsDateTime(), EncodeDate(2005, 6, 1));
    EXPECT_TRUE(F("DtfNmbCargo").IsNull());
    // The column stays null even though the affiliation and the fund both say branch 3.
    EXPECT_TRUE(F("DtfNmbFondoAFP").IsNull());

    // The employee is looked up apart from the contract, so the name stays while the start date is
    // empty. The position code sits on the contract, so that column is empty as well.
    IrA(3, QStringLiteral("NOEXISTE"));
    EXPECT_EQ(F("DtfNombrePen").AsString().trimmed(), QStringLiteral("EVA"));
    EXPECT_TRUE(F("DtfFec_Ingr").IsNull());
    EXPECT_TRUE(F("DtfNmbCargo").IsNull());
    EXPECT_TRUE(F("DtfNmbFondoAFP").IsNull());

    IrA(4, QStringLiteral("C4"));
    EXPECT_TRUE(F("DtfNombrePen").IsNull());
    EXPECT_TRUE(F("DtfApellidos").IsNull());
    // The age needs the employee's birth date and so disappears together with the name.
    EXPECT_TRUE(F("DtfEdad").IsNull());
    EXPECT_TRUE(F("DtfFec_Ingr").IsNull());
}

TEST_F(MaestroTest, FilasSeguidasDeUnEmpleadoNoRepitenConsultas)
{
    Cargo(QStringLiteral("AUX"), QStringLiteral("AUXILIAR"));
    Entidad(7, 0, QStringLiteral("FONDO SIETE"));
    Empleado(1, QStringLiteral("UNO"), QStringLiteral("ANA"), QString(), QDate(1960, 1, 1));
    Empleado(2, QStringLiteral("DOS"), QStringLiteral("LUZ"), QString(), QDate(1961, 1, 1));
    // Two contracts of one employee with the same position and the same fund, so going from one
    // row to the other changes nothing but the contract.
    for (const char *nro : {"C1", "C2"}) {
        Contrato(1, QString::fromUtf8(nro), QDate(2000, 1, 1), QStringLiteral("A"), QStringLiteral("AUX"));
        Afiliacion(1, QString::fromUtf8(nro), 7, QDate(2000, 1, 1), 0);
        Maestro(1, QString::fromUtf8(nro));
    }
    // This row changes the employee as well but keeps position AUX, and it gets no affiliation.
    Contrato(2, QStringLiteral("C3"), QDate(2000, 1, 1), QStringLiteral("A"), QStringLiteral("AUX"));
    Maestro(2, QStringLiteral("C3"));
    AbrirMaestro();
    // Reset after the open, which has already looked up the first row; otherwise those lookups
    // would be counted too.
    m_contado->Reiniciar();

    // Moves over all rows and reads a calculated column on each, so that none is skipped.
    for (m_dtm->QryNmDipre->First(); !m_dtm->QryNmDipre->Eof(); m_dtm->QryNmDipre->Next())
        (void)F("DtfNombrePen").AsString();

    // Row 1 was looked up at the open; rows 2 and 3 differ from the row before in contract or employee.
    EXPECT_EQ(m_contado->Aperturas(QStringLiteral("DtsPBiEmple")), 1);    // employee 2
    EXPECT_EQ(m_contado->Aperturas(QStringLiteral("DtsPNmContr")), 2);    // C2, C3
    EXPECT_EQ(m_contado->Aperturas(QStringLiteral("DtsPNmCuent")), 2);
    EXPECT_EQ(m_contado->Aperturas(QStringLiteral("DtsPBiCargo")), 0);    // always AUX
    EXPECT_EQ(m_contado->Aperturas(QStringLiteral("DtsPNmEntid")), 0);    // fund 7, branch 0 again; C3 has none
    // The server's date is asked for every row with a birth date.
    EXPECT_GE(m_contado->Llamadas(QStringLiteral("BuscarFechaServidor")), 2);

    // The last row painted again costs no lookup at all.
    m_contado->Reiniciar();
    // Throws away the calculated values, so the next read has to work them out again. Without this
    // step the zeros below could come from stored column values and say nothing about the lookups.
    m_dtm->QryNmDipre->InvalidateCalcFields();
    (void)m_dtm->QryNmDipre->RowValue(2, F("DtfNmbFondoAFP").Index());
    // The call for the server's date is not in this list, so the test makes no claim about it for
    // a repainted row.
    for (const char *p : {"DtsPBiEmple", "DtsPNmContr", "DtsPNmCuent", "DtsPBiCargo", "DtsPNmEntid"})
        EXPECT_EQ(m_contado->Aperturas(QString::fromUtf8(p)), 0) << p;
}

// ---- History follows the master, delete guard -----------------------------------------------------

TEST_F(MaestroTest, ElHistoricoSigueAlMaestro)
{
    // Both contracts have a history row numbered 1, so only the employee and contract tell them
    // apart.
    Maestro(1, QStringLiteral("C1"));
    Maestro(2, QStringLiteral("C2"));
    Historia(1, QStringLiteral("C1"), 1, QDate(2019, 1, 1));
    Historia(1, QStringLiteral("C1"), 2, QDate(2020, 1, 1));
    Historia(2, QStringLiteral("C2"), 1, QDate(2020, 1, 1));
    AbrirMaestro();

    IrA(1, QStringLiteral("C1"));
    // The history is filled by moving the master; the test never opens it itself.
    EXPECT_EQ(m_dtm->QryNmDdipr->RecordCount(), 2);
    IrA(2, QStringLiteral("C2"));
    EXPECT_EQ(m_dtm->QryNmDdipr->RecordCount(), 1);
    // The count alone could be right with a wrong row, so the owner is checked too.
    EXPECT_EQ(m_dtm->QryNmDdipr->FieldByName(QStringLiteral("COD_EMPL")).AsFloat(), 2.0);
    // An appended master has no key yet, and the history is closed so that it does not go on
    // showing the rows of C2.
    m_dtm->QryNmDipre->Append();
    EXPECT_FALSE(m_dtm->QryNmDdipr->Active());
}

TEST_F(MaestroTest, NoSeBorraUnMaestroConDetalle)
{
    Maestro(1, QStringLiteral("C1"));
    Maestro(2, QStringLiteral("C2"));
    Historia(1, QStringLiteral("C1"), 1, QDate(2019, 1, 1));
    AbrirMaestro();
    IrA(2, QStringLiteral("C2"));   // the history on screen is another row's
    // Going back and forth leaves the history of each row loaded in turn. The delete must be
    // judged by the history of the row it removes, not by what was on screen before.
    IrA(1, QStringLiteral("C1"));
    IrA(2, QStringLiteral("C2"));
    IrA(1, QStringLiteral("C1"));

    try {
        m_dtm->QryNmDipre->Delete();
        ADD_FAILURE() << "deleted a row with history";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El Registro tiene Detalle, se deben borrar antes del Registro"));
    }
    // After the refusal both sides are unchanged: the dataset still has its two rows and so has
    // the table.
    EXPECT_EQ(m_dtm->QryNmDipre->RecordCount(), 2);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE")).toInt(), 2);
    // Fatal if it fails, since the next step deletes the current history row and needs one to be
    // there.
    ASSERT_EQ(m_dtm->QryNmDdipr->RecordCount(), 1);
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR")).toInt(), 1);

    // Deleting the detail reaches the table at once, with no further call to save it.
    m_dtm->QryNmDdipr->Delete();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DDIPR")).toInt(), 0);
    IrA(1, QStringLiteral("C1"));
    // The same delete that was refused now passes, because the detail is gone. The row of employee
    // 2 has to remain.
    m_dtm->QryNmDipre->Delete();
    EXPECT_EQ(Escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPL = 1")).toInt(), 0);
    EXPECT_EQ(m_dtm->QryNmDipre->RecordCount(), 1);
}

} // namespace

namespace {

// Every dataset opens through its provider with the fields it defines (a defined field the query does
// not answer would fail the open).
TEST_F(MaestroTest, CadaConsultaAbrePorSuProveedor)
{
    // One record for each query, linked by the same keys, so that each dataset below answers with
    // exactly one row.
    Cargo(QStringLiteral("AUX"), QStringLiteral("AUXILIAR"));
    Entidad(7, 0, QStringLiteral("FONDO SIETE"));
    Empleado(1, QStringLiteral("UNO"), QStringLiteral("ANA"), QStringLiteral("I1"), QDate(1960, 1, 1));
    Contrato(1, QStringLiteral("C1"), QDate(2000, 1, 1), QStringLiteral("A"), QStringLiteral("AUX"));
    Afiliacion(1, QStringLiteral("C1"), 7, QDate(2000, 1, 1), 0);
    Maestro(1, QStringLiteral("C1"), QStringLiteral("C"), 10);
    Historia(1, QStringLiteral("C1"), 1, QDate(2019, 1, 1), 5, 10);
    Ejecutar(QStringLiteral("INSERT INTO NM_REREG (COD_EMPR, COD_REGI, NOM_REGI, EDM_MINI, EDH_MINI, TOP_SEMA, ACT_USUA, "
                            "ACT_HORA, ACT_ESTA) VALUES (1, 4, 'LEY 100', 57, 62, 1300, 'X', '2020-01-01 00:00:00', 'A')"));
    Ejecutar(QStringLiteral("INSERT INTO NM_EMREG (COD_EMPR, COD_EMPL, NRO_CONT, COD_REGI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                            "VALUES (1, 1, 'C1', 4, 'X', '2020-01-01 00:00:00', 'A')"));
    Ejecutar(QStringLiteral("INSERT INTO NM_SEMRE (COD_EMPR, COD_REGI, ANO_VIGE, SEX_APLI, NRO_SEMA, ACT_USUA, ACT_HORA, ACT_ESTA) "
                            "VALUES (1, 4, 2026, 'F', 1250, 'X', '2020-01-01 00:00:00', 'A')"));

    // A case holds the dataset, its parameter values in the order the query expects them, and one
    // field with its expected value.
    struct Caso { SClientDataSet *ds; QVector<Variant> valores; const char *campo; Variant esperado; };
    // The employee number is a double while company, fund and regime are integers, and the
    // contract is text.
    const Variant emp(1), empl(1.0), cont(QStringLiteral("C1"));
    const Caso casos[] = {
        {m_dtm->QryNmDdipr, {emp, empl, cont}, "RMT_EMPL", Variant(1)},
        {m_dtm->QryNmDdiprIns, {emp, empl, cont, Variant::FromDate(EncodeDate(2019, 1, 1))}, "SEM_COZE", Variant(5)},
        {m_dtm->QryNmContr, {emp, empl, cont}, "cod_carg", Variant(QStringLiteral("AUX"))},
        {m_dtm->QryNmContrNro, {emp, empl}, "cod_inte", Variant(QStringLiteral("I1"))},
        {m_dtm->QryNmCuent, {emp, empl, cont}, "cod_enti", Variant(7)},
        {m_dtm->QryNmEntid, {emp, Variant(7), Variant(0)}, "nom_enti", Variant(QStringLiteral("FONDO SIETE"))},
        {m_dtm->QryBiEmple, {emp, empl}, "nom_empl", Variant(QStringLiteral("ANA"))},
        {m_dtm->QryBiCargo, {emp, Variant(QStringLiteral("AUX"))}, "nom_carg", Variant(QStringLiteral("AUXILIAR"))},
        {m_dtm->QryGnEmpre, {emp}, "cod_empr", Variant(1)},
        {m_dtm->QryNmRereg, {emp, Variant(4)}, "TOP_SEMA", Variant(1300)},
        {m_dtm->QryNmEmreg, {emp, empl, cont}, "COD_REGI", Variant(4)},
        {m_dtm->QryNmSemre, {emp, Variant(4)}, "NRO_SEMA", Variant(1250)},
    };
    for (const Caso &c : casos) {
        // Adds the dataset's name to any failure inside the loop, which would otherwise not tell
        // which case broke.
        SCOPED_TRACE(c.ds->Name().toStdString());
        m_dtm->ReConsultar(c.ds, c.valores);
        // Fatal, because reading a field below needs a row. A failure here also ends the loop, so
        // the datasets after it are not tried.
        ASSERT_EQ(c.ds->RecordCount(), 1);
        const Variant v = c.ds->FieldByName(QString::fromUtf8(c.campo)).Value();
        // Text may come back padded, so it is trimmed before the comparison; other values are
        // compared as they are.
        EXPECT_EQ(v.IsString() ? Variant(v.ToString().trimmed()) : v, c.esperado);
    }
    // The master is not in the table above because it is opened through AbrirMaestro.
    AbrirMaestro();
    EXPECT_EQ(m_dtm->QryNmDipre->RecordCount(), 1);
    EXPECT_EQ(m_dtm->QryNmDipre->FieldByName(QStringLiteral("SEM_COTO")).AsCurrency(), Currency::FromInt(10));
}

TEST(DtmNmDipreBiblioteca, LaBibliotecaGeneralEsLaDelMismoDueno)
{
    // Deletes both modules when it goes out of scope, as they are its children; deleting them here
    // as well would free them twice.
    QObject dueno;
    auto *dtm = new TDtmNmDipre(&dueno);
    // Asked for before the owner has a library, the module throws and does not return null.
    EXPECT_THROW(dtm->GnLibre(), Exception);
    auto *lib = new TDtmGnLibre(&dueno);
    // The library was created after the module and is still found, so the search happens at the
    // call and not in the constructor.
    EXPECT_EQ(dtm->GnLibre(), lib);
    EXPECT_EQ(dtm->objectName(), QStringLiteral("DtmNmDipre"));
}

// Beside the record, when he meets his regime's requirements from today on (the server's date).
TEST_F(MaestroTest, TheProjectedDateAndYearsLeftBesideTheRecord)
{
    Ejecutar(QStringLiteral("INSERT INTO NM_REREG (COD_EMPR, COD_REGI, NOM_REGI, EDM_MINI, EDH_MINI, TOP_SEMA, ACT_USUA, "
                            "ACT_HORA, ACT_ESTA) VALUES (1, 4, 'LEY 100', 57, 62, 1300, 'X', '2020-01-01 00:00:00', 'A')"));
    // 57 on 10/06/2032, with far more than the weeks by then; and one without a regime assignment.
    Empleado(1, QStringLiteral("UNO"), QStringLiteral("ANA"), QStringLiteral("I1"), QDate(1975, 6, 10));
    Contrato(1, QStringLiteral("C1"), QDate(1995, 1, 1));
    Maestro(1, QStringLiteral("C1"), QStringLiteral("C"));
    Ejecutar(QStringLiteral("INSERT INTO NM_EMREG (COD_EMPR, COD_EMPL, NRO_CONT, COD_REGI, ACT_USUA, ACT_HORA, ACT_ESTA) "
                            "VALUES (1, 1, 'C1', 4, 'X', '2020-01-01 00:00:00', 'A')"));
    Empleado(2, QStringLiteral("DOS"), QStringLiteral("EVA"), QStringLiteral("I2"), QDate(1975, 6, 10));
    Contrato(2, QStringLiteral("C2"), QDate(1995, 1, 1));
    Maestro(2, QStringLiteral("C2"), QStringLiteral("C"));
    AbrirMaestro();

    IrA(1, QStringLiteral("C1"));
    const TDateTime hoy = DateOf(m_dtm->FechaServidor());
    ASSERT_LT(hoy, EncodeDate(2032, 6, 10)) << "the case is written for dates before the age is reached";
    EXPECT_EQ(F("DtfFecCumple").AsDateTime(), EncodeDate(2032, 6, 10));
    EXPECT_DOUBLE_EQ(F("DtfAnosFalta").AsFloat(), AnosFaltantes(hoy, EncodeDate(2032, 6, 10)));
    EXPECT_EQ(F("DtfFecCumple").DisplayLabel(), QStringLiteral("Fecha Cumplimiento"));
    EXPECT_TRUE(F("DtfMotivoProy").IsNull());

    // Without a date, the reason the projection report gives.
    IrA(2, QStringLiteral("C2"));
    EXPECT_TRUE(F("DtfFecCumple").IsNull());
    EXPECT_TRUE(F("DtfAnosFalta").IsNull());
    EXPECT_EQ(F("DtfMotivoProy").GetAsString(), QStringLiteral("Sin régimen de pensión asignado"));
    EXPECT_EQ(F("DtfMotivoProy").DisplayLabel(), QStringLiteral("Motivo sin Fecha"));
}

} // namespace
