// The pre-pensioner screen end to end, as a clerk uses it: libZNmDipre.so loaded through its exports by
// the menu's own loader on a demo database, and every step done on the module's real widgets (found by
// their component names) with the modal dialogs answered as they come up. Screenshots of the screen go
// to "FlujoNmDipre-capturas" beside the test binary.
#include "platform/io/Registry.h"
#include "platform/io/ZeltoPaths.h"
#include "suite/db/DemoData.h"
#include "suite/db/DemoFixture.h"
#include "suite/host/ContenedorModulo.h"
#include "suite/host/ModuloZelto.h"
#include "suite/host/SesionMenu.h"
#include "support/LibroLeido.h"
#include "support/ProgramaSustituto.h"
#include "support/TestEnv.h"
#include "tests/module/RaizDemoModulo.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <set>

using namespace zelto;

namespace {

// The same password prepares the demo root in SetUpTestSuite and logs the users in through lanzar,
// so both places must take it from here.
const QString kClave = QStringLiteral("clave-del-flujo");
// The employee the test adds: two contracts in qualifying states on company 1.
constexpr double kEmpleado = 99000001;
const QString kPrimerContrato = QStringLiteral("C-1");
// The contract the long test picks in the lookup. SetUpTestSuite gives it state P and the start
// date 1 January 2019, and the weeks expected for the consultations are counted from that date.
const QString kSegundoContrato = QStringLiteral("C-2");

using test::baseDatos;
using test::kGuidAlterno;
using test::kGuidDcom;
using test::raiz;

//! Every text a dialog shows (message, labels, text boxes), one per line.
QString textosDe(QWidget *w)
{
    // The text of a message box can come twice, since the box also shows it in a label of its own.
    // Callers therefore look for a phrase inside the result and do not compare the whole.
    QStringList t;
    if (auto *box = qobject_cast<QMessageBox *>(w))
        t << box->text();
    for (QLabel *l : w->findChildren<QLabel *>())
        if (!l->text().isEmpty())
            t << l->text();
    for (QTextEdit *e : w->findChildren<QTextEdit *>())
        t << e->toPlainText();
    for (QPlainTextEdit *e : w->findChildren<QPlainTextEdit *>())
        t << e->toPlainText();
    return t.join(QLatin1Char('\n'));
}

//! Accepts a dialog: a message box by its first accepting button, any other dialog by accept().
void aceptar(QWidget *w)
{
    // Returns right after the click, because the click may close the box. A message box without an
    // accepting button falls through to accept(), as it is a dialog too; a window that is no
    // dialog is closed.
    if (auto *box = qobject_cast<QMessageBox *>(w)) {
        for (QAbstractButton *b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::AcceptRole || box->buttonRole(b) == QMessageBox::YesRole) {
                b->click();
                return;
            }
    }
    if (auto *d = qobject_cast<QDialog *>(w))
        d->accept();
    else
        w->close();
}

//! Answers the modal dialogs of the module as they open: each with the next handler queued, or (when
//! none is queued) by noting its texts and accepting it, so that nothing waits for a person.
class Dialogos : public QObject
{
public:
    using Manejador = std::function<void(QWidget *)>;

    // A modal dialog runs its own event loop inside the click that opened it, and this timer keeps
    // ticking in that loop. The object must therefore exist before the first step that may open a
    // dialog, and the click returns only once the dialog has been answered and closed.
    Dialogos()
    {
        m_reloj.setInterval(20);
        connect(&m_reloj, &QTimer::timeout, this, [this] { revisar(); });
        m_reloj.start();
    }

    // Handlers are used in the order queued, one per dialog, so each must be queued before the
    // click that opens its dialog. Many capture locals of the test by reference, so they must run
    // while those locals live; checking SinPendientes() after the click confirms that they were
    // taken.
    void Esperar(Manejador m) { m_pendientes.push_back(std::move(m)); }
    //! The dialogs answered without a handler: their texts.
    QStringList &Sueltos() { return m_sueltos; }
    int Atendidos() const { return m_atendidos; }
    bool SinPendientes() const { return m_pendientes.empty(); }

private:
    void revisar()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // One dialog can stay open over several ticks of 20 ms and must use up only one handler,
        // hence the comparison with the last one answered. Because m_ultimo is a QPointer it turns
        // null when that dialog is destroyed, so a new dialog at the same address is not mistaken
        // for it.
        if (!modal || modal == m_ultimo || !modal->isVisible())
            return;
        m_ultimo = modal;
        ++m_atendidos;
        if (!m_pendientes.empty()) {
            // The handler leaves the queue before it runs, so the queue already stands at the next
            // dialog and the handler may itself queue more.
            Manejador m = std::move(m_pendientes.front());
            m_pendientes.pop_front();
            m(modal);
            return;
        }
        // The texts are read before the dialog is accepted, since accepting may close and destroy
        // it. A test that expects no message checks that this list is empty.
        m_sueltos << textosDe(modal);
        aceptar(modal);
    }

    QTimer m_reloj;
    std::deque<Manejador> m_pendientes;
    QPointer<QWidget> m_ultimo;
    QStringList m_sueltos;
    int m_atendidos = 0;
};

//! The i-th button of a record navigator (First, Prior, Next, Last, Insert, Delete, Edit, Post, Cancel).
QToolButton *botonNavegador(QWidget *navegador, int indice)
{
    // Only direct children count, in the order they were added to the navigator, so the index is
    // the button's position. An index past the end gives nullptr.
    const QList<QToolButton *> botones = navegador->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
    return indice < botones.size() ? botones.at(indice) : nullptr;
}
// Positions counted from zero in the order First, Prior, Next, Last, Insert: Insert is therefore
// 4. Edit is 6 and has no name here; the auditor test writes it as a number.
enum { BtnInsertar = 4, BtnEliminar = 5, BtnGrabar = 7, BtnCancelar = 8 };

//! The column of a grid whose header reads `titulo`, or -1.
int columna(QTableView *grid, const QString &titulo)
{
    // The search goes through the model, so hidden columns are found too and the result is a model
    // column, fit for index() and celda(). The title must match exactly; of two equal titles the
    // first wins.
    QAbstractItemModel *m = grid->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == titulo)
            return c;
    return -1;
}

QString celda(QTableView *grid, int fila, int col)
{
    // The ends are trimmed so that values padded with blanks compare equal to the plain text. An
    // invalid index gives an empty text, not an error.
    return grid->model()->index(fila, col).data(Qt::DisplayRole).toString().trimmed();
}

//! The digits of a shown number (whatever the separators).
QString digitos(const QString &texto)
{
    // Grouping and decimal marks both go, so the decimals run on after the whole part:
    // "99.000.001" gives "99000001" and "151,4" gives "1514". Expected values must be written the
    // same way. A sign is lost as well.
    QString d;
    for (QChar c : texto)
        if (c.isDigit())
            d += c;
    return d;
}

class FlujoNmDipre : public ::testing::Test
{
protected:
    // Runs once for all the tests of the suite, which therefore share one database: rows written
    // by one test are still there for the next. Tests that need totals read them from the database
    // instead of assuming a number.
    static void SetUpTestSuite()
    {
        test::PrepararRaizDemo(kClave);
        // A fatal assertion inside PrepararRaizDemo ends only that function, so the failure is
        // checked here before rows are inserted into a database that may not exist.
        if (::testing::Test::HasFatalFailure())
            return;
        const QString auditoria = QStringLiteral("'SEMILLA', '2020-01-01 00:00:00', 'A'");
        ejecutar(QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL, COD_INTE, FEC_NACI, SEX_EMPL, "
                                "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, 'PRUEBA FLUJO', 'ANA', 'INT-99', "
                                "'1962-05-10 00:00:00', 'F', %1)").arg(auditoria),
                 {kEmpleado});
        // Both states, A and P, are among those the lookup query accepts, so the employee appears
        // there twice and the test must choose by contract and not by identification alone.
        for (const auto &[nro, ingreso, estado] : {std::tuple{kPrimerContrato, "2015-03-01", "A"},
                                                   std::tuple{kSegundoContrato, "2019-01-01", "P"}})
            ejecutar(QStringLiteral("INSERT INTO NM_CONTR (COD_EMPR, COD_EMPL, NRO_CONT, FEC_INGR, COD_CARG, COD_CCOS, IND_ACTI, "
                                    "ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (1, ?, ?, ?, 'CAR001', 1, ?, %1)").arg(auditoria),
                     {kEmpleado, nro, QString::fromLatin1(ingreso) + QStringLiteral(" 00:00:00"), QString::fromLatin1(estado)});
    }

    static QSqlQuery consulta(const QString &sql, const QVariantList &valores = {})
    {
        // The test reads through a connection of its own, registered on the first call and reused
        // later. Passing false keeps database() from opening it, so that the open below is the one
        // that is checked.
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("flujo"), false);
        if (!db.isValid()) {
            db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("flujo"));
            db.setDatabaseName(baseDatos());
        }
        // TearDown closes the connection but leaves it registered, so in the next test it is valid
        // yet closed and is opened again here.
        if (!db.isOpen()) {
            EXPECT_TRUE(db.open());
        }
        QSqlQuery q(db);
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString();
        for (const QVariant &v : valores)
            q.addBindValue(v);
        // A failed statement marks the test as failed but does not stop it. The query is still
        // returned, and its next() then gives false.
        EXPECT_TRUE(q.exec()) << sql.toStdString() << ": " << q.lastError().text().toStdString();
        return q;
    }
    static void ejecutar(const QString &sql, const QVariantList &valores = {}) { consulta(sql, valores); }
    static QVariant escalar(const QString &sql, const QVariantList &valores = {})
    {
        QSqlQuery q = consulta(sql, valores);
        return q.next() ? q.value(0) : QVariant();
    }

    void SetUp() override
    {
        // Beside the test binary: always inside the build tree, wherever the test is started from.
        m_capturas = QCoreApplication::applicationDirPath() + QStringLiteral("/FlujoNmDipre-capturas");
        QDir().mkpath(m_capturas);
        modulo.Abrir(TModuloZelto::ArchivoDePrograma(QStringLiteral("ZNmDipre")));
    }
    void TearDown() override
    {
        // This also serves a test that an ASSERT ended before its own unload; after a test that
        // ran to its end the export is simply called a second time. It must come before Cerrar(),
        // because the exported function lives in the library.
        if (modulo.Abierto())
            x().ZOpUnLoadDll();
        modulo.Cerrar();
        QSqlDatabase::database(QStringLiteral("flujo"), false).close();
    }

    const TModuloZelto::TExportaciones &x() const { return modulo.Exportaciones(); }
    QString estado(const char16_t *nombre) const
    {
        // A negative result means the name was not answered and gives a marker text, so that it
        // cannot be confused with an empty state, which the long test expects after unloading. The
        // buffer is read up to its terminating zero.
        char16_t buffer[1024];
        const int n = x().ZNmDipreEstado(nombre, buffer, 1024);
        return n < 0 ? QStringLiteral("<desconocido>") : QString::fromUtf16(buffer);
    }

    template <class W> W *hijo(const char *nombre) const
    {
        // Both the name and the class W must match, at any depth below the form. A missing widget
        // records a failure with its name but does not stop the test, so nullptr comes back and
        // the caller must check it where it would be used.
        W *w = m_forma ? m_forma->findChild<W *>(QString::fromLatin1(nombre)) : nullptr;
        EXPECT_NE(w, nullptr) << nombre;
        return w;
    }
    QString empresaActual() const { return m_forma->property("gStCodEmpr").toString(); }

    void captura(const QString &nombre)
    {
        // Pending layout and paint events are handled first, so that the picture shows the state
        // after the last step.
        QApplication::processEvents();
        EXPECT_TRUE(m_forma->grab().save(m_capturas + QLatin1Char('/') + nombre)) << nombre.toStdString();
    }

    //! Picks the company of a code in the selector, as a click on its item does.
    void elegirEmpresa(int codigo)
    {
        auto *combo = hijo<QComboBox>("cmbEmpresa");
        const int i = combo->findText(DemoCompanies().value(codigo));
        ASSERT_GE(i, 0) << codigo;
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user, so the next line emits it by hand. Without it, whatever listens for the
        // user's choice would not run.
        combo->setCurrentIndex(i);
        emit combo->activated(i);
    }

    //! The rows of the lookup dialog as (identification, contract) texts.
    static std::set<std::pair<QString, QString>> filasCaptura(QWidget *dialogo)
    {
        // A set makes the comparison independent of the grid's order. A dialog without the grid
        // gives an empty set, which cannot pass because the expected set is asserted not to be
        // empty.
        std::set<std::pair<QString, QString>> filas;
        auto *grid = dialogo->findChild<QTableView *>(QStringLiteral("DBGrid1"));
        if (!grid)
            return filas;
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            filas.insert({digitos(celda(grid, r, 0)), celda(grid, r, 1)});
        return filas;
    }

    //! Logs a user of the demo in as the menu does and loads the module on company 1.
    void lanzar(const QString &usuario)
    {
        TSesionMenu sesion(baseDatos());
        sesion.Ingresar(usuario, kClave);
        TValoresLanzamiento v = sesion.Lanzamiento(QStringLiteral("ZNmDipre"), 1, QString());
        const std::uint32_t handle = modulo.Lanzar(v);
        // Cleared before the handle is checked, so that it happens also when the launch failed and
        // returned 0. The assertions below leave only this function, which is why the tests call
        // it inside ASSERT_NO_FATAL_FAILURE.
        v.Limpiar();
        ASSERT_NE(handle, 0u);
        m_forma = TContenedorModulo::BuscarVentana(handle);
        ASSERT_NE(m_forma, nullptr);
        m_forma->resize(917, 640);
        QApplication::processEvents();
    }

    static QStringList titulosVisibles(QTableView *grilla)
    {
        QStringList titulos;
        for (int c = 0; c < grilla->model()->columnCount(); ++c)
            if (!grilla->isColumnHidden(c))
                titulos << grilla->model()->headerData(c, Qt::Horizontal).toString();
        return titulos;
    }

    TModuloZelto modulo;
    QPointer<QWidget> m_forma;
    QString m_capturas;
};

// The steps build on each other and cannot be reordered freely: the row registered through the
// lookup receives the two consultations, and those consultations are the detail that makes the
// later delete be refused.
TEST_F(FlujoNmDipre, AClerkRegistersAPrePensionerAndRecordsConsultations)
{
    Dialogos dialogos;

    // ---- Load and log in -----------------------------------------------------------------------------
    ASSERT_NO_FATAL_FAILURE(lanzar(QStringLiteral("demo")));
    EXPECT_EQ(m_forma->objectName(), QStringLiteral("FrmNmDipre"));
    EXPECT_EQ(m_forma->windowTitle(), QStringLiteral("GESTIÓN Y ADMÓN. DE REC. HUMANOS - Nómina - Pre - Pensionados"));
    ASSERT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
    EXPECT_EQ(empresaActual(), QStringLiteral("1"));
    auto *grilla = hijo<QTableView>("DBGFrm");
    ASSERT_NE(grilla, nullptr);
    // After the company change the grid shows the columns without rows until the user queries.
    EXPECT_EQ(grilla->model()->rowCount(), 0);
    EXPECT_EQ(titulosVisibles(grilla), (QStringList{"Identificación", "Nro Contrato", "Nombres", "Apellidos", "Código Interno",
                                    "Régimen de Afiliación", "Régimen Afiliación", "Semanas Cotizadas Otras Empresas",
                                    "Nombre Cargo", "Fecha Ingreso", "Fondo de Pensiones", "Edad"}));
    captura(QStringLiteral("01-inicio.png"));

    auto *navegador = hijo<QWidget>("ZNvgdrFrm");
    auto *lupa = hijo<QToolButton>("ZPFCOD_EMPL");
    ASSERT_TRUE(navegador && lupa);

    // ---- Company change: the lookup lists the contracts of that company only ---------------------------
    elegirEmpresa(2);
    EXPECT_EQ(empresaActual(), QStringLiteral("2"));
    // While browsing the lookup does nothing.
    const int antes = dialogos.Atendidos();
    // Had a dialog opened, the timer would have answered it before click() returned and the
    // counter would have risen, so equal counts show that none came up.
    lupa->click();
    QApplication::processEvents();
    EXPECT_EQ(dialogos.Atendidos(), antes);

    std::set<std::pair<QString, QString>> esperadas;
    {
        QSqlQuery q = consulta(QStringLiteral("SELECT c.cod_empl, c.nro_cont FROM nm_contr c JOIN bi_emple b "
                                              "ON b.cod_empr = c.cod_empr AND b.cod_empl = c.cod_empl "
                                              "WHERE c.cod_empr = 2 AND c.ind_acti IN ('A','P','J','B')"));
        // Format 'f' without decimals is needed because the default of QString::number would write
        // 99000001 as 9.9e+07, whose digits would not match those read from the grid.
        while (q.next())
            esperadas.insert({digitos(QString::number(q.value(0).toDouble(), 'f', 0)), q.value(1).toString().trimmed()});
    }
    ASSERT_FALSE(esperadas.empty());
    std::set<std::pair<QString, QString>> listadas;
    QString tituloLista;
    dialogos.Esperar([&](QWidget *d) {
        tituloLista = d->windowTitle();
        listadas = filasCaptura(d);
        qobject_cast<QDialog *>(d)->reject();
    });
    // Insert comes first because the lookup answers only while a row is being edited. The handler
    // rejects the list, and Cancel below then drops the unfinished row before the company is
    // changed again.
    botonNavegador(navegador, BtnInsertar)->click();
    lupa->click();
    EXPECT_TRUE(dialogos.SinPendientes());
    EXPECT_EQ(tituloLista, QStringLiteral(" Lista de Pensionados"));
    EXPECT_EQ(listadas, esperadas);
    botonNavegador(navegador, BtnCancelar)->click();

    elegirEmpresa(1);
    EXPECT_EQ(empresaActual(), QStringLiteral("1"));

    // ---- Query by example: the pre-pensioners of one identification ------------------------------------
    const double consultado = escalar(QStringLiteral("SELECT MIN(COD_EMPL) FROM NM_DIPRE WHERE COD_EMPR = 1")).toDouble();
    // If company 1 had no rows, MIN would be NULL and read as 0, and the query by example would
    // have nothing to look for; the test stops here in that case.
    ASSERT_GT(consultado, 0);
    const int esperados = escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1 AND COD_EMPL = ?"), {consultado}).toInt();
    dialogos.Esperar([&](QWidget *d) {
        auto *valor = d->findChild<QLineEdit *>(QStringLiteral("EdtValor_COD_EMPL"));
        ASSERT_NE(valor, nullptr);
        valor->setText(QString::number(consultado, 'f', 0));
        d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click();
    });
    hijo<QToolButton>("DBQbe1")->click();
    EXPECT_TRUE(dialogos.SinPendientes());
    EXPECT_EQ(grilla->model()->rowCount(), esperados);
    EXPECT_EQ(digitos(celda(grilla, 0, columna(grilla, QStringLiteral("Identificación")))), QString::number(consultado, 'f', 0));
    captura(QStringLiteral("02-consulta.png"));

    // ---- A new pre-pensioner through the lookup: the second contract stays ----------------------------
    hijo<QToolButton>("SpeedButton1")->click();   // the form view
    botonNavegador(navegador, BtnInsertar)->click();
    dialogos.Esperar([&](QWidget *d) {
        auto *lista = d->findChild<QTableView *>(QStringLiteral("DBGrid1"));
        ASSERT_NE(lista, nullptr);
        EXPECT_EQ(lista->model()->columnCount(), 5);
        for (int r = 0; r < lista->model()->rowCount(); ++r)
            if (digitos(celda(lista, r, 0)) == QStringLiteral("99000001") && celda(lista, r, 1) == kSegundoContrato) {
                // Identification and contract are compared together, since the employee has two
                // rows. If none matched, the selection would stay where it was and the contract
                // check after the dialog would fail.
                lista->setCurrentIndex(lista->model()->index(r, 0));
                break;
            }
        EXPECT_TRUE(d->grab().save(m_capturas + QStringLiteral("/03-lista-de-pensionados.png")));
        d->findChild<QPushButton *>(QStringLiteral("BitBtnAceptar"))->click();
    });
    lupa->click();
    EXPECT_TRUE(dialogos.SinPendientes());
    ASSERT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
    EXPECT_EQ(hijo<QLineEdit>("DBEdtNRO_CONT")->text().trimmed(), kSegundoContrato);
    EXPECT_EQ(hijo<QLineEdit>("DBEdtCOD_INTE")->text().trimmed(), QStringLiteral("INT-99"));
    EXPECT_EQ(hijo<QLineEdit>("DBEdtDtfNombrePen")->text().trimmed(), QStringLiteral("ANA"));
    EXPECT_EQ(hijo<QLineEdit>("DBEdtDtfApellidos")->text().trimmed(), QStringLiteral("PRUEBA FLUJO"));
    auto *semanas = hijo<QLineEdit>("DBEdtSEM_COTO");
    // With the whole text selected the typed digits replace the old value instead of being added
    // to it. Real key events are sent because setText() would not count as an edit by the user.
    semanas->selectAll();
    QTest::keyClicks(semanas, QStringLiteral("100"));
    // The option is found by its caption, while the table stores a code: "Ley 100" is expected as
    // C in REG_AFIL. If no caption matched nothing would be clicked, and that check would show it.
    for (QRadioButton *r : hijo<QWidget>("DBRGREG_AFIL")->findChildren<QRadioButton *>())
        if (r->text() == QStringLiteral("Ley 100"))
            r->click();
    botonNavegador(navegador, BtnGrabar)->click();
    ASSERT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
    {
        // Read over the test's own connection, so the row is seen only once the module has really
        // committed it.
        QSqlQuery q = consulta(QStringLiteral("SELECT NRO_CONT, COD_INTE, REG_AFIL, SEM_COTO, ACT_ESTA FROM NM_DIPRE "
                                              "WHERE COD_EMPR = 1 AND COD_EMPL = ?"), {kEmpleado});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString().trimmed(), kSegundoContrato);
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("INT-99"));
        EXPECT_EQ(q.value(2).toString(), QStringLiteral("C"));
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 100.0);
        EXPECT_EQ(q.value(4).toString(), QStringLiteral("A"));
        EXPECT_FALSE(q.next()) << "only the contract picked is registered";
    }
    captura(QStringLiteral("04-prepensionado.png"));

    // A press on the identification label offers the programs the user may open for this row.
    QTest::mousePress(hijo<QLabel>("LblIdentificacion"), Qt::LeftButton);
    auto *informacion = m_forma->findChild<QMenu *>(QStringLiteral("MnuInformacion"));
    ASSERT_NE(informacion, nullptr);
    QStringList programas;
    for (QAction *a : informacion->actions())
        programas << a->text();
    EXPECT_EQ(programas, (QStringList{QStringLiteral("ZBiEmple"), QStringLiteral("ZNmContr")}));
    // An open popup menu holds the mouse and the keyboard, so it is closed before the next steps
    // click and type elsewhere.
    informacion->close();

    // ---- Consultations through the detail grid and its calendar ----------------------------------------
    auto *detalle = hijo<QTableView>("DBGDetalle");
    auto *navDetalle = hijo<QWidget>("ZNvgdrDetalle");
    ASSERT_TRUE(detalle && navDetalle);
    EXPECT_EQ(detalle->model()->rowCount(), 0);
    // Registers one consultation: insert a row, make its date cell current, pick the date in the
    // calendar and post. The calendar's handler is queued before the key press because the dialog
    // opens and closes within that key press. An ASSERT in here ends only the lambda, not the
    // test.
    const auto consultar = [&](QDate fecha) {
        botonNavegador(navDetalle, BtnInsertar)->click();
        const int fila = detalle->currentIndex().isValid() ? detalle->currentIndex().row() : 0;
        // The key press acts on the current cell, so the date column must be current first. The
        // row is the one the insert left current, or row 0 when the grid has no current cell.
        detalle->setCurrentIndex(detalle->model()->index(fila, columna(detalle, QStringLiteral("Fecha Consulta"))));
        dialogos.Esperar([fecha](QWidget *d) {
            auto *calendario = d->findChild<QCalendarWidget *>(QStringLiteral("Calendario"));
            ASSERT_NE(calendario, nullptr);
            calendario->setSelectedDate(fecha);
            qobject_cast<QDialog *>(d)->accept();
        });
        detalle->setFocus();
        QTest::keyClick(detalle, Qt::Key_Return, Qt::ControlModifier);   // the cell's ellipsis
        EXPECT_TRUE(dialogos.SinPendientes());
        botonNavegador(navDetalle, BtnGrabar)->click();
        ASSERT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
    };
    // Contract start 1 January 2019: a year of the commercial calendar is 360 days, 51.4 weeks; the
    // start day itself counts one day, 0.1 weeks.
    consultar(QDate(2019, 12, 31));
    // The weeks are days divided by seven, to one decimal: 360 / 7 = 51.43 gives 51.4, and 1 / 7 =
    // 0.14 gives 0.1.
    consultar(QDate(2019, 1, 1));
    {
        QSqlQuery q = consulta(QStringLiteral("SELECT RMT_EMPL, FEC_CONS, SEM_COZE, SEM_COTO FROM NM_DDIPR "
                                              "WHERE COD_EMPR = 1 AND COD_EMPL = ? AND NRO_CONT = ? ORDER BY RMT_EMPL"),
                               {kEmpleado, kSegundoContrato});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        EXPECT_TRUE(q.value(1).toString().startsWith(QStringLiteral("2019-12-31")));
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 51.4);
        EXPECT_DOUBLE_EQ(q.value(3).toDouble(), 100.0);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);
        EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 0.1);
        EXPECT_FALSE(q.next());
    }
    ASSERT_EQ(detalle->model()->rowCount(), 2);
    const int total = columna(detalle, QStringLiteral("Total Semanas Cotizadas"));
    ASSERT_GE(total, 0);
    QStringList totales{digitos(celda(detalle, 0, total)), digitos(celda(detalle, 1, total))};
    // Sorted as texts, so the check does not depend on the order of the rows in the grid: the one
    // for 100.1 comes before the one for 151.4. Comparing only the beginning allows for further
    // decimals, as in 100.10.
    totales.sort();
    EXPECT_TRUE(totales.at(0).startsWith(QStringLiteral("1001"))) << totales.join(' ').toStdString();   // 100.1
    EXPECT_TRUE(totales.at(1).startsWith(QStringLiteral("1514"))) << totales.join(' ').toStdString();   // 151.4
    captura(QStringLiteral("05-consultas.png"));

    // ---- The preview button: the report options, then the standard report's preview ------------------
    QString opciones;
    bool previsto = false;
    dialogos.Esperar([&](QWidget *d) {
        opciones = d->windowTitle();
        d->findChild<QPushButton *>(QStringLiteral("BitBtnOk"))->click();
    });
    // Queued behind the handler of the options, because the preview comes up only after those are
    // accepted. Rejecting it closes the preview and lets the click on the button return.
    dialogos.Esperar([&](QWidget *d) {
        previsto = true;
        d->resize(900, 640);
        EXPECT_TRUE(d->grab().save(m_capturas + QStringLiteral("/06-vista-previa.png")));
        qobject_cast<QDialog *>(d)->reject();
    });
    hijo<QToolButton>("spbPreview")->click();
    EXPECT_TRUE(dialogos.SinPendientes());
    EXPECT_EQ(opciones, QStringLiteral("Menu Informes"));
    EXPECT_TRUE(previsto);
    ASSERT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();

    // ---- The delete guard: a row with history stays ---------------------------------------------------
    QString pregunta;
    dialogos.Esperar([&](QWidget *d) {
        pregunta = textosDe(d);
        aceptar(d);
    });
    botonNavegador(navegador, BtnEliminar)->click();
    QElapsedTimer espera;
    espera.start();
    // The question has a handler, but the refusal has none and lands in Sueltos(). It may come up
    // after the click has returned, so events are run until it is there, for three seconds at
    // most.
    while (dialogos.Sueltos().isEmpty() && espera.elapsed() < 3000)
        QTest::qWait(20);
    EXPECT_TRUE(pregunta.contains(QStringLiteral("Eliminar Registro ?"))) << pregunta.toStdString();
    ASSERT_EQ(dialogos.Sueltos().size(), 1);
    EXPECT_TRUE(dialogos.Sueltos().first().contains(QStringLiteral("El Registro tiene Detalle, se deben borrar antes del Registro")))
        << dialogos.Sueltos().first().toStdString();
    // Emptied so that the last check of the test sees only dialogs that come up during the unload.
    dialogos.Sueltos().clear();
    EXPECT_EQ(escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1 AND COD_EMPL = ?"), {kEmpleado}).toInt(), 1);
    captura(QStringLiteral("07-borrado-negado.png"));

    // ---- Unload --------------------------------------------------------------------------------------
    x().ZOpUnLoadDll();
    QApplication::processEvents();
    EXPECT_EQ(estado(u"Objetos"), QString());
    // m_forma is a QPointer, so it is null only when the window has really been destroyed and not
    // merely hidden.
    EXPECT_TRUE(m_forma.isNull());
    EXPECT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
}

// The buttons are checked with isHidden(), which is true only for a widget hidden itself. A button
// that is invisible just because its parent is not shown would not pass.
TEST_F(FlujoNmDipre, AnAuditorBrowsesWithTheAuditColumnsAndCannotEdit)
{
    Dialogos dialogos;
    ASSERT_NO_FATAL_FAILURE(lanzar(QStringLiteral("auditor")));
    ASSERT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
    auto *grilla = hijo<QTableView>("DBGFrm");
    const QStringList titulos = titulosVisibles(grilla);
    ASSERT_GE(titulos.size(), 3);
    // The audit columns are expected at the end, in this order. The size is asserted first because
    // with fewer than three titles the start position would be negative.
    EXPECT_EQ(titulos.mid(titulos.size() - 3), (QStringList{"Usuario", "Fecha", "Estado"}));
    // Browse and print only: no insert, edit or delete in either navigator.
    for (const char *nombre : {"ZNvgdrFrm", "ZNvgdrDetalle"})
        for (int boton : {int(BtnInsertar), int(BtnEliminar), 6})
            EXPECT_TRUE(botonNavegador(hijo<QWidget>(nombre), boton)->isHidden()) << nombre << " " << boton;
    captura(QStringLiteral("08-auditor.png"));
    x().ZOpUnLoadDll();
}

TEST_F(FlujoNmDipre, AnAnalystChartsAndPivotsTheListAndSavesTheGraph)
{
    Dialogos dialogos;
    ASSERT_NO_FATAL_FAILURE(lanzar(QStringLiteral("demo")));
    // Saved graphs are removed first so that the one saved below gets number 1, the number the
    // final query asks for.
    ejecutar(QStringLiteral("DELETE FROM GN_DGRAF"));
    // Every pre-pensioner of company 1: a query by example without criteria.
    dialogos.Esperar([](QWidget *d) { d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click(); });
    hijo<QToolButton>("DBQbe1")->click();
    const int filas = escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1")).toInt();
    ASSERT_GT(filas, 0);
    ASSERT_EQ(hijo<QTableView>("DBGFrm")->model()->rowCount(), filas);
    const int regimenes = escalar(QStringLiteral("SELECT COUNT(DISTINCT REG_AFIL) FROM NM_DIPRE WHERE COD_EMPR = 1")).toInt();
    const double semanas = escalar(QStringLiteral("SELECT SUM(SEM_COTO) FROM NM_DIPRE WHERE COD_EMPR = 1")).toDouble();

    // The library's windows are its own classes: driven through Qt's widgets, found by name.
    auto elegir = [](QWidget *w, const char *combo, const QString &columna) {
        auto *c = w->findChild<QComboBox *>(QString::fromLatin1(combo));
        ASSERT_NE(c, nullptr) << combo;
        // The combo keeps the column's field name in the tooltip of each item, so the item is
        // found by that and not by its visible text. A field that is not offered gives -1.
        const int i = c->findData(columna, Qt::ToolTipRole);
        ASSERT_GE(i, 0) << columna.toStdString();
        c->setCurrentIndex(i);
    };
    int barras = -1;
    QStringList categorias;
    QVariant totalCubo;
    dialogos.Esperar([&](QWidget *w) {
        ASSERT_EQ(w->objectName(), QStringLiteral("FrmGrafica"));
        elegir(w, "CmbCategoria", QStringLiteral("REG_AFIL"));
        elegir(w, "CmbValorColumna", QStringLiteral("SEM_COTO"));
        auto *funcion = w->findChild<QComboBox *>(QStringLiteral("CmbValorFuncion"));
        funcion->setCurrentIndex(funcion->findText(QStringLiteral("Suma")));
        // The values already listed are removed, so that the one added next is the only one and
        // the chart ends with exactly one series.
        w->findChild<QListWidget *>(QStringLiteral("LstValores"))->clear();
        w->findChild<QPushButton *>(QStringLiteral("BtnAgregarValor"))->click();
        w->findChild<QLineEdit *>(QStringLiteral("EdtTitulo"))->setText(QStringLiteral("Semanas por régimen"));
        QChart *chart = w->findChild<QChartView *>(QStringLiteral("VistaGrafica"))->chart();
        if (auto *eje = qobject_cast<QBarCategoryAxis *>(chart->axes(Qt::Horizontal).value(0)))
            categorias = eje->categories();
        barras = chart->series().size();
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(m_capturas + QStringLiteral("/21-grafica.png")));
        // The same rows as a cube: regime by company, the sum of weeks, with totals.
        w->findChild<QPushButton *>(QStringLiteral("BtnVista"))->click();
        elegir(w, "CmbCuboFila", QStringLiteral("REG_AFIL"));
        elegir(w, "CmbCuboValor", QStringLiteral("SEM_COTO"));
        auto *cuboFuncion = w->findChild<QComboBox *>(QStringLiteral("CmbCuboFuncion"));
        cuboFuncion->setCurrentIndex(cuboFuncion->findText(QStringLiteral("Suma")));
        QAbstractItemModel *cubo = w->findChild<QTableView *>(QStringLiteral("TblCubo"))->model();
        // The last cell of the last row is the grand total, which must equal the SUM taken from
        // the table. EditRole gives the number itself, without the formatting of the shown text.
        totalCubo = cubo->index(cubo->rowCount() - 1, cubo->columnCount() - 1).data(Qt::EditRole);
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(m_capturas + QStringLiteral("/20-cubo.png")));
        w->findChild<QPushButton *>(QStringLiteral("BtnVista"))->click();
        // The click is queued so that this handler returns first. Called directly, the name dialog
        // would open inside the slot of the Dialogos timer, and Qt does not deliver a timer again
        // while its slot is still running, so nothing would answer it.
        QMetaObject::invokeMethod(w->findChild<QPushButton *>(QStringLiteral("BtnGuardar")), &QPushButton::click, Qt::QueuedConnection);
    });
    dialogos.Esperar([](QWidget *w) {
        auto *nombre = qobject_cast<QInputDialog *>(w);
        ASSERT_NE(nombre, nullptr);
        nombre->setTextValue(QStringLiteral("Semanas por régimen"));
        nombre->accept();
    });
    dialogos.Esperar([](QWidget *w) { aceptar(w); });   // "quedó guardada"
    // This handler gets the graph window a second time. The first handler left it open, and once
    // the name dialog and the message are gone it is again the active modal window and no longer
    // the last one answered. Accepting it lets the click on the graph button return.
    dialogos.Esperar([](QWidget *w) { qobject_cast<QDialog *>(w)->accept(); });
    hijo<QToolButton>("SpdBttnGraph")->click();
    EXPECT_TRUE(dialogos.SinPendientes());
    EXPECT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
    EXPECT_EQ(barras, 1);
    EXPECT_EQ(categorias.size(), regimenes);
    EXPECT_DOUBLE_EQ(totalCubo.toDouble(), semanas);
    // Name and user are joined to check both in one value. The user is trimmed in case it is
    // padded, and is expected in capitals although the login was typed in lower case.
    EXPECT_EQ(escalar(QStringLiteral("SELECT NOM_DGRA || '|' || TRIM(ACT_USUA) FROM GN_DGRAF WHERE FOR_DGRA = 'ZNmDipre' AND RMT_DGRA = 1")).toString(),
              QStringLiteral("Semanas por régimen|DEMO"));
}

TEST_F(FlujoNmDipre, TheMailedSelectionIsHeadedAsTheGridAndCarriesNoAuditColumn)
{
    // The desktop's mail client, stood in for by a script that keeps the attachment it is handed.
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString recibido = carpeta.filePath(QStringLiteral("recibido.xlsx"));
    const test::ProgramaSustituto xdgEmail(
        carpeta.path(), QStringLiteral("xdg-email"),
        QStringLiteral("while [ $# -gt 0 ]; do\n  if [ \"$1\" = --attach ]; then cp \"$2\" '%1'; shift; fi\n  shift\ndone\n").arg(recibido));
    ASSERT_TRUE(xdgEmail.Listo());
    TRegistry().DeleteKey(QStringLiteral("\\Software\\Zelto\\Correo"));   // no SMTP server: the desktop's client

    Dialogos dialogos;
    ASSERT_NO_FATAL_FAILURE(lanzar(QStringLiteral("demo")));
    dialogos.Esperar([](QWidget *d) { d->findChild<QPushButton *>(QStringLiteral("BtnAceptar"))->click(); });
    hijo<QToolButton>("DBQbe1")->click();
    const int filas = escalar(QStringLiteral("SELECT COUNT(*) FROM NM_DIPRE WHERE COD_EMPR = 1")).toInt();
    ASSERT_GT(filas, 0);
    ASSERT_EQ(hijo<QTableView>("DBGFrm")->model()->rowCount(), filas);

    QString aviso;
    dialogos.Esperar([](QWidget *w) {
        ASSERT_EQ(w->objectName(), QStringLiteral("TFrmCorreo"));
        w->findChild<QLineEdit *>(QStringLiteral("EdtPara"))->setText(QStringLiteral("jefe@empresa.example"));
        w->findChild<QLineEdit *>(QStringLiteral("EdtAsunto"))->setText(QStringLiteral("Pre-pensionados"));
        w->findChild<QCheckBox *>(QStringLiteral("ChkSeleccionXlsx"))->setChecked(true);
        QMetaObject::invokeMethod(w->findChild<QPushButton *>(QStringLiteral("BtnEnviar")), &QPushButton::click, Qt::QueuedConnection);
    });
    dialogos.Esperar([&](QWidget *w) {
        aviso = textosDe(w);
        aceptar(w);
    });
    dialogos.Esperar([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    hijo<QToolButton>("SpdBttnCorreo")->click();
    EXPECT_TRUE(dialogos.SinPendientes());
    EXPECT_TRUE(dialogos.Sueltos().isEmpty()) << dialogos.Sueltos().join(" | ").toStdString();
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("Mensajes enviados: 1."))) << aviso.toStdString();
    EXPECT_FALSE(m_forma->window()->dynamicPropertyNames().contains("ZOpCorreoEtiquetas")) << "left on the window after the call";

    // As a spreadsheet program reads it: the register's columns under the labels the grid gives them
    // (the export's rule: the fields the form shows), and no audit column.
    QString sinLector;
    const QJsonObject libro = test::libroLeido(recibido, &sinLector);
    if (!sinLector.isEmpty())
        GTEST_SKIP() << sinLector.toStdString();
    ASSERT_EQ(libro[QStringLiteral("hojas")].toArray().size(), 1);
    const QJsonArray hoja = libro[QStringLiteral("hojas")].toArray()[0].toObject()[QStringLiteral("filas")].toArray();
    ASSERT_EQ(hoja.size(), filas + 1);
    QStringList titulos;
    for (const QJsonValue &celda : hoja[0].toArray())
        titulos << celda.toObject()[QStringLiteral("v")].toString();
    EXPECT_EQ(titulos, (QStringList{"Empresa", "Identificación", "Nro Contrato", "Código Interno", "Régimen de Afiliación",
                                    "Semanas Cotizadas Otras Empresas"}));
    for (const char *fuera : {"ACT_USUA", "ACT_HORA", "ACT_ESTA", "CAS_CONT", "Usuario", "Fecha", "Estado", "Word Flow"})
        EXPECT_FALSE(titulos.contains(QString::fromLatin1(fuera))) << fuera;
    // The records under them: the identifications of company 1's register.
    std::multiset<double> enLibro, enBase;
    for (int r = 1; r < hoja.size(); ++r)
        enLibro.insert(hoja[r].toArray()[1].toObject()[QStringLiteral("v")].toDouble());
    QSqlQuery q = consulta(QStringLiteral("SELECT COD_EMPL FROM NM_DIPRE WHERE COD_EMPR = 1"));
    while (q.next())
        enBase.insert(q.value(0).toDouble());
    EXPECT_EQ(enLibro, enBase);
    x().ZOpUnLoadDll();
}

} // namespace
