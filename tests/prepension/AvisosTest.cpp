// The notification job: the changes of a projection against what was told (a table of cases), its
// settings, and whole runs against a real SMTP server on the loopback address, on a SQLite file
// in-process and on PostgreSQL through zelto-appserver: the first run tells everyone inside the
// horizon, a second one the same day nothing, an edit exactly the employee it moved, a refused message
// records nothing and goes out at the next run, and a user sees only his own companies.

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "prepension/AvisosSinPantalla.h"
#include "prepension/ReporteSinPantalla.h"
#include "prepension/SesionSinPantalla.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/PreparedReport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportTestSupport.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "suite/db/Schema.h"
#include "support/ServidorSmtp.h"
#include "support/TestEnv.h"
#include "tests/suite/appserverd/DaemonFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace zelto;
using test::HayAiosmtpd;
using test::ServidorSmtp;

namespace {

const QString kClave = QStringLiteral("clave-avisos");

// ---- The changes, case by case --------------------------------------------------------------------

TFilaProyeccionNmDipre fila(double codigo, std::optional<TDateTime> cumple, bool dentro, const QString &motivo = {})
{
    TFilaProyeccionNmDipre f;
    f.codEmpl = Variant(codigo);
    f.nroCont = QStringLiteral("C%1").arg(codigo);
    f.apellidos = QStringLiteral("APELLIDO%1").arg(codigo);
    f.proyeccion.fechaCumple = cumple;
    f.proyeccion.motivo = motivo;
    f.dentroHorizonte = dentro;
    return f;
}

TEstadoAvisoNmDipre estado(double codigo, std::optional<TDateTime> cumple, bool dentro, bool cumplia = false, const QString &motivo = {})
{
    TEstadoAvisoNmDipre e;
    e.codEmpl = codigo;
    e.nroCont = QStringLiteral("C%1").arg(codigo);
    e.fechaCumple = cumple;
    e.dentro = dentro;
    e.desde = dentro ? std::optional<TDateTime>(EncodeDate(2025, 1, 1)) : std::nullopt;
    e.cumple = cumplia;
    e.motivo = motivo;
    return e;
}

TEST(AvisosNmDipre, EachRowGivesTheFirstKindOfChangeThatApplies)
{
    const TDateTime corte = EncodeDate(2026, 6, 30);
    const TDateTime pronto = EncodeDate(2027, 3, 1), lejos = EncodeDate(2035, 1, 1);
    struct Caso
    {
        const char *nombre;
        TFilaProyeccionNmDipre nuevo;
        std::optional<TEstadoAvisoNmDipre> anterior;
        std::optional<TTipoAvisoNmDipre> aviso;
    };
    const QVector<Caso> casos = {
        {"inside, never told", fila(1, pronto, true), {}, TTipoAvisoNmDipre::Entra},
        {"inside, told inside", fila(2, pronto, true), estado(2, pronto, true), {}},
        {"outside, never told", fila(3, lejos, false), {}, {}},
        {"meets at the cut-off, never told", fila(4, corte, true), {}, TTipoAvisoNmDipre::Cumple},
        {"meets, told inside", fila(5, corte, true), estado(5, corte, true), TTipoAvisoNmDipre::Cumple},
        {"meets, told meeting", fila(6, corte, true), estado(6, corte, true, true), {}},
        {"left the horizon", fila(7, lejos, false), estado(7, pronto, true), TTipoAvisoNmDipre::Sale},
        {"moved by more than the days", fila(8, pronto + 45, true), estado(8, pronto, true), TTipoAvisoNmDipre::FechaMovida},
        {"moved by the days exactly", fila(9, pronto + 30, true), estado(9, pronto, true), {}},
        {"no longer meets, one day later", fila(10, corte + 1, true), estado(10, corte, true, true), TTipoAvisoNmDipre::FechaMovida},
        {"no date, never told", fila(11, {}, false, "Sin fecha de nacimiento"), {}, TTipoAvisoNmDipre::SinCalcular},
        {"no date, told the same reason", fila(12, {}, false, "Sin fecha de nacimiento"),
         estado(12, {}, false, false, "Sin fecha de nacimiento"), {}},
        {"no date, another reason", fila(13, {}, false, "Sin régimen de pensión asignado"),
         estado(13, {}, false, false, "Sin fecha de nacimiento"), TTipoAvisoNmDipre::SinCalcular},
        {"inside told, now without a date", fila(14, {}, false, "Sin fecha de nacimiento"), estado(14, pronto, true), TTipoAvisoNmDipre::Sale},
        {"meets, told meeting two months ago", fila(15, corte, true), estado(15, corte - 60, true, true), {}},
        {"meets, the date told has come", fila(16, corte, true), estado(16, corte - 10, true), TTipoAvisoNmDipre::Cumple},
    };
    for (const Caso &c : casos) {
        TProyeccionNmDipre p;
        p.corte = corte;
        p.filas = {c.nuevo};
        QVector<TEstadoAvisoNmDipre> anterior;
        if (c.anterior)
            anterior << *c.anterior;
        const QVector<TAvisoNmDipre> avisos = CompararAvisosNmDipre(p, anterior, 30);
        if (!c.aviso) {
            EXPECT_TRUE(avisos.isEmpty()) << c.nombre;
            continue;
        }
        ASSERT_EQ(avisos.size(), 1) << c.nombre;
        EXPECT_EQ(avisos[0].tipo, *c.aviso) << c.nombre;
        EXPECT_EQ(avisos[0].estado.codEmpl, c.nuevo.codEmpl.ToDouble()) << c.nombre;
        EXPECT_FALSE(DetalleAviso(avisos[0], corte).isEmpty()) << c.nombre;
    }

    // He meets them since the day told before, not since the cut-off; a first notice says "by now".
    TProyeccionNmDipre p;
    p.corte = corte;
    p.filas = {fila(16, corte, true), fila(17, corte, true)};
    const QVector<TAvisoNmDipre> cumplen = CompararAvisosNmDipre(p, {estado(16, corte - 10, true)}, 30);
    ASSERT_EQ(cumplen.size(), 2);
    EXPECT_EQ(cumplen[0].estado.fechaCumple, corte - 10);
    EXPECT_EQ(DetalleAviso(cumplen[0], corte), QStringLiteral("Cumple los requisitos desde el 20/06/2026"));
    EXPECT_EQ(DetalleAviso(cumplen[1], corte), QStringLiteral("Cumple los requisitos al 30/06/2026"));
}

TEST(AvisosNmDipre, TheStateToRecordKeepsSinceWhenAndTellsWhoLeftTheRegister)
{
    const TDateTime corte = EncodeDate(2026, 6, 30);
    const TDateTime pronto = EncodeDate(2027, 3, 1);
    TProyeccionNmDipre p;
    p.corte = corte;
    p.filas = {fila(1, pronto, true), fila(2, pronto + 60, true), fila(3, pronto, true)};
    // 1 and 2 were inside since 1 January 2025; 3 was never told; 4 and 5 are no longer projected.
    const QVector<TEstadoAvisoNmDipre> anterior = {estado(1, pronto, true), estado(2, pronto, true), estado(4, pronto, true),
                                                   estado(5, {}, false, false, "Sin fecha de nacimiento")};
    const QVector<TAvisoNmDipre> avisos = CompararAvisosNmDipre(p, anterior, 30);
    ASSERT_EQ(avisos.size(), 3);
    // Sorted by kind: entered, left, moved.
    EXPECT_EQ(avisos[0].tipo, TTipoAvisoNmDipre::Entra);
    EXPECT_EQ(avisos[0].estado.codEmpl, 3);
    EXPECT_EQ(avisos[0].estado.desde, corte);
    EXPECT_EQ(avisos[1].tipo, TTipoAvisoNmDipre::Sale);
    EXPECT_EQ(avisos[1].estado.codEmpl, 4);
    EXPECT_EQ(avisos[1].estado.motivo, MotivoFueraDelRegistro());
    EXPECT_FALSE(avisos[1].estado.dentro);
    EXPECT_EQ(avisos[1].fechaAnterior, pronto);
    EXPECT_EQ(avisos[2].tipo, TTipoAvisoNmDipre::FechaMovida);
    EXPECT_EQ(avisos[2].estado.desde, EncodeDate(2025, 1, 1));
    EXPECT_EQ(avisos[2].fechaAnterior, pronto);
    EXPECT_TRUE(DetalleAviso(avisos[2], corte).contains(QStringLiteral("del 01/03/2027 al 30/04/2027")))
        << DetalleAviso(avisos[2], corte).toStdString();

    const QString cuerpo = CuerpoAvisos(QStringLiteral("ACME"), 1, corte, 3, avisos, QStringLiteral("avisos.xlsx"));
    EXPECT_TRUE(cuerpo.contains(QStringLiteral("Entran al horizonte de protección (1):")));
    EXPECT_TRUE(cuerpo.contains(QStringLiteral("Salen del horizonte de protección (1):")));
    EXPECT_TRUE(cuerpo.contains(QStringLiteral("  3 - C3 APELLIDO3: Entra al horizonte de protección: cumple los requisitos el 01/03/2027")));
    EXPECT_FALSE(cuerpo.contains(QStringLiteral("Cumplen los requisitos")));
}

// ---- The settings -------------------------------------------------------------------------------

QString escribirAjustes(const QString &nombre, const QString &texto)
{
    const QString archivo = QDir(test::privateRoot()).filePath(nombre);
    QFile f(archivo);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(texto.toUtf8());
    return archivo;
}

TEST(AvisosAjustes, ReadsTheCompaniesAndRefusesWhatCannotWork)
{
    const QString correo = QStringLiteral("[Correo]\nServidor=smtp.empresa.example\nRemitente=nomina@empresa.example\n");
    const TAjustesAvisos a = LeerAjustesAvisos(escribirAjustes(
        "bien.ini", correo + "Seguridad=SSL\n[Avisos]\nHorizonte=5\n[Empresa 1]\nPara=a@empresa.example; b@empresa.example\n"
                             "[empresa 2]\nPara=c@empresa.example\nCopia=d@empresa.example\nDiasCambio=7\nHorizonte=2\n[Otra]\nPara=x\n"));
    ASSERT_EQ(a.empresas.size(), 2);
    EXPECT_EQ(a.smtp.seguridad, TAjustesSmtp::TSeguridad::Ssl);
    EXPECT_EQ(a.empresas[0].empresa, 1);
    EXPECT_EQ(a.empresas[0].para, QStringList({"a@empresa.example", "b@empresa.example"}));
    EXPECT_EQ(a.empresas[0].horizonte, 5);
    EXPECT_EQ(a.empresas[0].diasCambio, 30);
    EXPECT_EQ(a.empresas[1].copia, QStringList({"d@empresa.example"}));
    EXPECT_EQ(a.empresas[1].horizonte, 2);
    EXPECT_EQ(a.empresas[1].diasCambio, 7);

    const QVector<std::pair<QString, QString>> malos = {
        {"[Correo]\nRemitente=n@e.example\n[Empresa 1]\nPara=a@e.example\n", "falta el servidor de correo"},
        {correo + "Seguridad=TLS\n[Empresa 1]\nPara=a@e.example\n", "no es SSL ni STARTTLS"},
        {correo, "no hay ninguna sección"},
        {correo + "[Empresa 1]\nCopia=a@e.example\n", "no tiene direcciones en Para"},
        {correo + "[Empresa 1]\nPara=a@e.example; no es correo\n", "\"no es correo\" de Para en [Empresa 1] no es válida"},
        {correo + "[Empresa 1]\nPara=a@e.example\nHorizonte=11\n", "de Horizonte en [Empresa 1] no es válido"},
        {correo + "[Avisos]\nDiasCambio=-1\n[Empresa 1]\nPara=a@e.example\n", "de DiasCambio en [Avisos] no es válido"},
        {correo + "[Empresa 1]\nPara=a@e.example\n[EMPRESA 01]\nPara=b@e.example\n", "la empresa 1 tiene dos secciones"},
    };
    for (const auto &[texto, motivo] : malos) {
        try {
            LeerAjustesAvisos(escribirAjustes("malo.ini", texto));
            ADD_FAILURE() << "accepted: " << texto.toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(motivo)) << e.Message().toStdString();
        }
    }
    EXPECT_THROW(LeerAjustesAvisos(QDir(test::privateRoot()).filePath("no-existe.ini")), Exception);
}

TEST(AvisosOpciones, PasswordsComeFromTheEnvironmentOrSystemdCredentialsNeverFromTheCommandLine)
{
    QTemporaryDir credenciales;
    ASSERT_TRUE(credenciales.isValid());
    for (const auto &[nombre, clave] : {std::pair{"zelto-clave", "clave-de-zelto\n"}, std::pair{"zelto-correo", "clave-del-correo"}}) {
        QFile f(credenciales.filePath(QString::fromLatin1(nombre)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(clave);
    }
    qunsetenv("ZELTO_CLAVE");
    qunsetenv("ZELTO_CLAVE_CORREO");
    qputenv("CREDENTIALS_DIRECTORY", credenciales.path().toUtf8());
    const QString programa = QStringLiteral("zelto-avisos");
    TOpcionesAvisos o = LeerOpcionesAvisos({programa, "--usuario", "avisos", "--equipo", "servidor:7443", "--empresa", "2",
                                            "--corte", "2026-06-30", "--simular"});
    EXPECT_EQ(o.usuario, QStringLiteral("AVISOS"));
    EXPECT_EQ(o.clave, QStringLiteral("clave-de-zelto"));
    EXPECT_EQ(o.claveCorreo, QStringLiteral("clave-del-correo"));
    EXPECT_EQ(o.equipo, QStringLiteral("servidor:7443"));
    EXPECT_EQ(o.empresa, 2);
    EXPECT_EQ(o.corte, EncodeDate(2026, 6, 30));
    EXPECT_TRUE(o.simular);
    EXPECT_TRUE(o.ajustes.endsWith(QStringLiteral("Version/Avisos.ini")));
    // The environment goes before the credentials.
    qputenv("ZELTO_CLAVE", "clave-del-entorno");
    EXPECT_EQ(LeerOpcionesAvisos({programa, "--usuario", "avisos"}).clave, QStringLiteral("clave-del-entorno"));
    qunsetenv("ZELTO_CLAVE");

    const QVector<std::pair<QStringList, QString>> malas = {
        {{"--clave", "x", "--usuario", "avisos"}, "clave"},
        {{"--usuario", "avisos", "--base", "a.db", "--equipo", "servidor"}, "no van juntos"},
        {{"--usuario", "avisos", "--equipo", ""}, "Indique el equipo"},
        {{"--usuario", "avisos", "--empresa", "uno"}, "no es un número válido"},
        {{"--usuario", "avisos", "--corte", "31/02/2026"}, "El formato de la fecha no es válido"},
        {{}, "Indique --demo o --usuario"},
    };
    for (const auto &[argumentos, motivo] : malas) {
        try {
            LeerOpcionesAvisos(QStringList{programa} + argumentos);
            ADD_FAILURE() << "accepted: " << argumentos.join(' ').toStdString();
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(motivo)) << e.Message().toStdString();
        }
    }
    // Without any password for the user the run does not start.
    qunsetenv("CREDENTIALS_DIRECTORY");
    EXPECT_THROW(LeerOpcionesAvisos({programa, "--usuario", "avisos"}), Exception);
}

// ---- Whole runs -------------------------------------------------------------------------------------

//! The text of a message received, its lines ended by "\n" whatever the wire had.
QString cuerpoDe(const QJsonObject &mensaje) { return mensaje["cuerpo"].toString().remove(QLatin1Char('\r')); }

//! The rows of an .xlsx as its reader sees them: each cell "type:value" (openpyxl).
QVector<QStringList> filasLibro(const QByteArray &contenido)
{
    QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QStringLiteral("libro.xlsx"));
    QFile f(archivo);
    f.open(QIODevice::WriteOnly);
    f.write(contenido);
    f.close();
    QProcess python;
    python.start(test::kPython, {QStringLiteral("-c"), QStringLiteral(
        "import json, sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "print(json.dumps([[('%s:%s' % (type(c).__name__, c.isoformat()[:10] if hasattr(c, 'isoformat') else c)) for c in r]"
        " for r in ws.iter_rows(values_only=True)]))\n"), archivo});
    python.waitForFinished(60000);
    QVector<QStringList> filas;
    for (const QJsonValue &r : QJsonDocument::fromJson(python.readAllStandardOutput()).array()) {
        QStringList celdas;
        for (const QJsonValue &c : r.toArray())
            celdas << c.toString();
        filas << celdas;
    }
    return filas;
}

//! A database the runs work on: a SQLite file in-process, or PostgreSQL through zelto-appserver.
class Sitio
{
public:
    virtual ~Sitio() = default;
    virtual void Preparar(TOpcionesAvisos &o) = 0;
    //! Runs a statement straight on the database (test setup), answering the first column of each row.
    virtual QStringList Sql(const QString &sql) = 0;
};

class SitioSqlite : public Sitio
{
public:
    SitioSqlite()
    {
        m_archivo = QDir(test::privateRoot()).filePath(QStringLiteral("avisos%1.db").arg(++s_numero));
        db::CreateDemoFile(m_archivo, db::FixtureOptions(kClave, 60));
    }
    void Preparar(TOpcionesAvisos &o) override { o.baseDatos = m_archivo; }
    QStringList Sql(const QString &sql) override
    {
        QStringList valores;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("avisos-sql"));
            db.setDatabaseName(m_archivo);
            EXPECT_TRUE(db.open());
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            while (q.next())
                valores << q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("avisos-sql"));
        return valores;
    }
    const QString &Archivo() const { return m_archivo; }

private:
    static inline int s_numero = 0;
    QString m_archivo;
};

class SitioPostgres : public Sitio
{
public:
    bool Iniciar()
    {
        test::PostgresTestServer &pg = test::PostgresTestServer::instance();
        if (!pg.available())
            return false;
        m_base.databaseName = pg.createDemoDatabase(db::FixtureOptions(kClave, 60));
        if (m_base.databaseName.isEmpty())
            return false;
        pg.fillSettings(m_base, m_base.databaseName);
        m_servidor = std::make_unique<test::Daemon>(m_base);
        if (!m_servidor->start()) {
            ADD_FAILURE() << m_servidor->log().toStdString();
            return false;
        }
        return true;
    }
    void Preparar(TOpcionesAvisos &o) override { o.equipo = QStringLiteral("127.0.0.1:%1").arg(m_servidor->port()); }
    QStringList Sql(const QString &sql) override
    {
        QStringList valores;
        {
            QSqlDatabase db = test::PostgresTestServer::instance().connect(QStringLiteral("avisos-pg"), m_base.databaseName);
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
            while (q.next())
                valores << q.value(0).toString();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("avisos-pg"));
        return valores;
    }

private:
    ServerDatabase m_base;
    std::unique_ptr<test::Daemon> m_servidor;
};

const TDateTime kCorte = EncodeDate(2025, 6, 30);

class AvisosEjecucion : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!HayAiosmtpd())
            GTEST_SKIP() << "python3-aiosmtpd no está instalado: se omiten las pruebas contra el servidor SMTP";
        ASSERT_TRUE(carpeta.isValid());
        smtp = std::make_unique<ServidorSmtp>(carpeta.path(), QStringLiteral("starttls"));
        ASSERT_GT(smtp->Puerto(), 0);
    }

    TAjustesAvisos ajustes(const QString &para1 = QStringLiteral("nomina@empresa.example"), bool conEmpresa3 = false)
    {
        TAjustesAvisos a;
        a.archivo = QStringLiteral("Avisos.ini");
        a.smtp = smtp->Ajustes(TAjustesSmtp::TSeguridad::StartTls);
        TAjustesEmpresaAvisos e;
        e.empresa = 1;
        e.para = {para1};
        e.copia = {QStringLiteral("juridica@empresa.example")};
        a.empresas << e;
        if (conEmpresa3) {
            e.empresa = 3;
            e.para = {QStringLiteral("gerencia3@empresa.example")};
            e.copia.clear();
            a.empresas << e;
        }
        return a;
    }

    TResumenAvisos ejecutar(Sitio &sitio, const TAjustesAvisos &a, const QString &usuario = QStringLiteral("DEMO"))
    {
        TOpcionesAvisos o;
        sitio.Preparar(o);
        o.usuario = usuario;
        o.clave = kClave;
        o.corte = kCorte;
        const TEnvioSmtp envio(a.smtp, QStringLiteral("s3creta"));
        return EjecutarAvisos(o, a, [&envio](const TMensajeCorreo &m) { envio.Enviar(m); });
    }

    //! The rows inside the horizon by the projection report run the way zelto-report runs it.
    int dentroSegunElInforme(SitioSqlite &sitio)
    {
        TOpcionesReporteSinPantalla o;
        o.baseDatos = sitio.Archivo();
        o.usuario = QStringLiteral("DEMO");
        o.clave = kClave;
        o.empresa = 1;
        o.reporte = TTipoReporteNmDipre::Proyeccion;
        o.corte = kCorte;
        o.salida = carpeta.filePath(QStringLiteral("proyeccion.pdf"));
        return EjecutarReporteSinPantalla(o).dentroHorizonte;
    }

    //! What the register shows as "En Horizonte Desde" for an employee (dd/MM/yyyy; empty: nothing).
    QString desdeEnElRegistro(Sitio &sitio, const QString &codigo)
    {
        TOpcionesAvisos o;
        sitio.Preparar(o);
        SDCOMConnection conexion;
        IngresarSinPantalla(conexion, o.baseDatos, o.equipo, QStringLiteral("DEMO"), kClave, 1);
        TModuloSinPantalla modulo(conexion, 1, QStringLiteral("DEMO"), kCorte);
        modulo.dtm.QryNmDipre->SetCommandText(QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = 1"));
        modulo.dtm.QryNmDipre->Open();
        EXPECT_TRUE(modulo.dtm.QryNmDipre->Locate(QStringLiteral("COD_EMPL"), Variant(codigo.toDouble()))) << codigo.toStdString();
        const TField &campo = modulo.dtm.QryNmDipre->FieldByName(QStringLiteral("DtfHorizonteDesde"));
        return campo.IsNull() ? QString() : ToQDate(campo.GetAsDateTime()).toString(QStringLiteral("dd/MM/yyyy"));
    }

    //! The words of the report of the last notices, as the report dialog's option prints it.
    QString textoUltimosAvisos(Sitio &sitio)
    {
        TOpcionesAvisos o;
        sitio.Preparar(o);
        SDCOMConnection conexion;
        IngresarSinPantalla(conexion, o.baseDatos, o.equipo, QStringLiteral("DEMO"), kClave, 1);
        TModuloSinPantalla modulo(conexion, 1, QStringLiteral("DEMO"), kCorte);
        const std::unique_ptr<TPreparedReport> paginas = CrearReporteAvisosNmDipre(modulo.dtm, QStringLiteral("Zelto"))->Prepare();
        QStringList textos;
        for (const TPreparedPage &pagina : paginas->pages)
            for (const TPreparedItem &item : pagina.items)
                if (item.kind == TPreparedItem::Kind::Text)
                    textos << item.text;
        return textos.join(QLatin1Char('|'));
    }

    //! The whole story on one database.
    void historia(Sitio &sitio, int dentroEsperado);

    QTemporaryDir carpeta;
    std::unique_ptr<ServidorSmtp> smtp;
};

void AvisosEjecucion::historia(Sitio &sitio, int dentroEsperado)
{
    // First run: everyone inside the horizon, one message with the list and its data sheet.
    const TResumenAvisos primero = ejecutar(sitio, ajustes());
    ASSERT_EQ(primero.empresas.size(), 1);
    ASSERT_TRUE(primero.empresas[0].error.isEmpty()) << primero.empresas[0].error.toStdString();
    EXPECT_TRUE(primero.empresas[0].enviado);
    QVector<QJsonObject> recibidos = smtp->Recibidos();
    ASSERT_EQ(recibidos.size(), 1);
    const QJsonObject m = recibidos[0];
    EXPECT_TRUE(m["tls"].toBool());
    EXPECT_EQ(m["para"].toArray().size(), 2);
    EXPECT_TRUE(m["asunto"].toString().startsWith(QStringLiteral("Avisos de pre-pensionados - "))) << m["asunto"].toString().toStdString();
    EXPECT_TRUE(m["asunto"].toString().endsWith(QStringLiteral(" - 30/06/2025")));
    const QString cuerpo = cuerpoDe(m);
    EXPECT_TRUE(cuerpo.contains(QStringLiteral("a la fecha de corte 30/06/2025"))) << cuerpo.toStdString();

    const QStringList dentro = sitio.Sql(QStringLiteral("SELECT COD_EMPL FROM NM_AVISO WHERE COD_EMPR = 1 AND IND_HORI = 'S'"));
    EXPECT_GT(dentro.size(), 0);
    if (dentroEsperado >= 0) {
        EXPECT_EQ(dentro.size(), dentroEsperado);
    }
    const int registrados = sitio.Sql(QStringLiteral("SELECT COUNT(*) FROM NM_AVISO WHERE COD_EMPR = 1")).value(0).toInt();
    EXPECT_EQ(registrados, primero.empresas[0].avisos);
    for (const QString &codigo : dentro)
        EXPECT_TRUE(cuerpo.contains(QStringLiteral("  %1 - ").arg(QString::number(codigo.toDouble(), 'f', 0)))) << codigo.toStdString();

    ASSERT_EQ(m["adjuntos"].toArray().size(), 1);
    const QJsonObject adjunto = m["adjuntos"].toArray()[0].toObject();
    EXPECT_EQ(adjunto["nombre"].toString(), QStringLiteral("avisos-empresa1-2025-06-30.xlsx"));
    const QVector<QStringList> hoja = filasLibro(QByteArray::fromHex(adjunto["datos"].toString().toLatin1()));
    ASSERT_EQ(hoja.size(), registrados + 1);
    EXPECT_EQ(hoja[0].value(0), QStringLiteral("str:Aviso"));
    EXPECT_EQ(hoja[0].value(5), QStringLiteral("str:Fecha cumplimiento"));
    for (int i = 1; i < hoja.size(); ++i) {
        EXPECT_TRUE(hoja[i].value(1).startsWith(QStringLiteral("int:")) || hoja[i].value(1).startsWith(QStringLiteral("float:")))
            << hoja[i].join(QLatin1Char('|')).toStdString();
        const QString fecha = hoja[i].value(5);
        EXPECT_TRUE(fecha.startsWith(QStringLiteral("datetime:")) || fecha == QStringLiteral("NoneType:None"))
            << fecha.toStdString();
    }

    // The report dialog's last notices are the first run's, all of them.
    EXPECT_TRUE(textoUltimosAvisos(sitio).contains(QStringLiteral("TOTAL AVISOS : %1").arg(registrados)));

    // The register shows since when the job found each one inside; nothing for those it never told.
    EXPECT_EQ(desdeEnElRegistro(sitio, dentro.first()), QStringLiteral("30/06/2025"));

    // Second run the same day: nothing changed, nothing sent, nothing written.
    const QString hora = sitio.Sql(QStringLiteral("SELECT MAX(FEC_AVIS) FROM NM_AVISO")).value(0);
    const TResumenAvisos segundo = ejecutar(sitio, ajustes());
    EXPECT_TRUE(segundo.empresas[0].error.isEmpty()) << segundo.empresas[0].error.toStdString();
    EXPECT_EQ(segundo.empresas[0].avisos, 0);
    EXPECT_EQ(smtp->Recibidos().size(), 1);
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT MAX(FEC_AVIS) FROM NM_AVISO")).value(0), hora);

    // An edit brings one employee the job never told about (outside the horizon) to meet the
    // requirements: 70 years old and 40 years of contract.
    const QStringList fuera = sitio.Sql(QStringLiteral(
        "SELECT D.COD_EMPL FROM NM_DIPRE D JOIN NM_CONTR C ON C.COD_EMPR = D.COD_EMPR AND C.COD_EMPL = D.COD_EMPL "
        "AND C.NRO_CONT = D.NRO_CONT JOIN NM_EMREG R ON R.COD_EMPR = D.COD_EMPR AND R.COD_EMPL = D.COD_EMPL "
        "AND R.NRO_CONT = D.NRO_CONT WHERE D.COD_EMPR = 1 AND C.IND_ACTI = 'A' AND NOT EXISTS (SELECT 1 FROM NM_AVISO A "
        "WHERE A.COD_EMPR = D.COD_EMPR AND A.COD_EMPL = D.COD_EMPL) ORDER BY D.COD_EMPL"));
    ASSERT_FALSE(fuera.isEmpty());
    const QString elegido = QString::number(fuera.first().toDouble(), 'f', 0);
    EXPECT_EQ(desdeEnElRegistro(sitio, elegido), QString());
    sitio.Sql(QStringLiteral("UPDATE BI_EMPLE SET FEC_NACI = '1955-01-15 00:00:00', SEX_EMPL = 'M' WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(elegido));
    sitio.Sql(QStringLiteral("UPDATE NM_CONTR SET FEC_INGR = '1985-02-01 00:00:00' WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(elegido));

    // The message is refused: the run says so, and nothing is recorded.
    const TResumenAvisos rechazado = ejecutar(sitio, ajustes(QStringLiteral("rechazado@empresa.example")));
    EXPECT_TRUE(rechazado.Fallo());
    EXPECT_TRUE(rechazado.empresas[0].error.contains(QStringLiteral("Nada quedó registrado"))) << rechazado.empresas[0].error.toStdString();
    EXPECT_EQ(rechazado.empresas[0].avisos, 1);
    EXPECT_EQ(smtp->Recibidos().size(), 1);
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT COUNT(*) FROM NM_AVISO WHERE COD_EMPL = %1").arg(elegido)).value(0), QStringLiteral("0"));

    // The next run sends exactly that employee.
    const TResumenAvisos tercero = ejecutar(sitio, ajustes());
    EXPECT_TRUE(tercero.empresas[0].error.isEmpty()) << tercero.empresas[0].error.toStdString();
    EXPECT_EQ(tercero.empresas[0].avisos, 1);
    recibidos = smtp->Recibidos();
    ASSERT_EQ(recibidos.size(), 2);
    const QString nuevo = cuerpoDe(recibidos[1]);
    EXPECT_TRUE(nuevo.contains(QStringLiteral("Cumplen los requisitos (1):"))) << nuevo.toStdString();
    EXPECT_TRUE(nuevo.contains(QStringLiteral("  %1 - ").arg(elegido))) << nuevo.toStdString();
    EXPECT_EQ(nuevo.count(QStringLiteral("\n  ")), 1) << nuevo.toStdString();
    const QVector<QStringList> hojaNueva =
        filasLibro(QByteArray::fromHex(recibidos[1]["adjuntos"].toArray()[0].toObject()["datos"].toString().toLatin1()));
    ASSERT_EQ(hojaNueva.size(), 2);
    EXPECT_EQ(hojaNueva[1].value(0), QStringLiteral("str:Cumplen los requisitos"));
    EXPECT_EQ(QString::number(hojaNueva[1].value(1).section(QLatin1Char(':'), 1).toDouble(), 'f', 0), elegido);
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT IND_CUMP FROM NM_AVISO WHERE COD_EMPL = %1").arg(elegido)).value(0), QStringLiteral("S"));
    // The report dialog's last notices are this run's: that one employee.
    const QString informe = textoUltimosAvisos(sitio);
    EXPECT_TRUE(informe.contains(QStringLiteral("TOTAL AVISOS : 1"))) << informe.toStdString();
    EXPECT_TRUE(informe.contains(QStringLiteral("|Cumplen los requisitos|%1|").arg(elegido))) << informe.toStdString();

    // In one run: the same employee leaves the horizon again (his row is rewritten) and the next one
    // never told about comes in (a row is added).
    ASSERT_GE(fuera.size(), 2);
    const QString otro = QString::number(fuera.at(1).toDouble(), 'f', 0);
    sitio.Sql(QStringLiteral("UPDATE NM_CONTR SET FEC_INGR = '2024-02-01 00:00:00' WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(elegido));
    sitio.Sql(QStringLiteral("UPDATE BI_EMPLE SET FEC_NACI = '1955-01-15 00:00:00', SEX_EMPL = 'M' WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(otro));
    sitio.Sql(QStringLiteral("UPDATE NM_CONTR SET FEC_INGR = '1985-02-01 00:00:00' WHERE COD_EMPR = 1 AND COD_EMPL = %1").arg(otro));
    const TResumenAvisos cuarto = ejecutar(sitio, ajustes());
    EXPECT_TRUE(cuarto.empresas[0].error.isEmpty()) << cuarto.empresas[0].error.toStdString();
    EXPECT_EQ(cuarto.empresas[0].avisos, 2);
    recibidos = smtp->Recibidos();
    ASSERT_EQ(recibidos.size(), 3);
    EXPECT_TRUE(cuerpoDe(recibidos[2]).contains(QStringLiteral("Salen del horizonte de protección (1):\n  %1 - ").arg(elegido)))
        << cuerpoDe(recibidos[2]).toStdString();
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT IND_HORI FROM NM_AVISO WHERE COD_EMPL = %1").arg(elegido)).value(0), QStringLiteral("N"));
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT TIP_AVIS FROM NM_AVISO WHERE COD_EMPL = %1").arg(otro)).value(0), QStringLiteral("C"));
    EXPECT_EQ(desdeEnElRegistro(sitio, elegido), QString());
    EXPECT_EQ(desdeEnElRegistro(sitio, otro), QStringLiteral("30/06/2025"));

    // ANALISTA works on companies 1 and 2: company 3 of the settings is not his, and he gets nothing of it.
    sitio.Sql(QStringLiteral("DELETE FROM NM_AVISO"));
    const TResumenAvisos analista = ejecutar(sitio, ajustes(QStringLiteral("nomina@empresa.example"), true), QStringLiteral("ANALISTA"));
    ASSERT_EQ(analista.empresas.size(), 2);
    EXPECT_TRUE(analista.Fallo());
    EXPECT_TRUE(analista.empresas[0].enviado) << analista.empresas[0].error.toStdString();
    EXPECT_EQ(analista.empresas[1].empresa, 3);
    EXPECT_TRUE(analista.empresas[1].error.contains(QStringLiteral("no tiene acceso a la empresa 3")));
    EXPECT_EQ(analista.empresas[1].avisos, 0);
    recibidos = smtp->Recibidos();
    ASSERT_EQ(recibidos.size(), 4);
    for (const QJsonValue &d : recibidos[3]["para"].toArray())
        EXPECT_NE(d.toString(), QStringLiteral("gerencia3@empresa.example"));
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT COUNT(*) FROM NM_AVISO WHERE COD_EMPR = 3")).value(0), QStringLiteral("0"));
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT MIN(ACT_USUA) FROM NM_AVISO")).value(0), QStringLiteral("ANALISTA"));

    // An auditor only reads: he is told so before anything is sent.
    const TResumenAvisos auditor = ejecutar(sitio, ajustes(), QStringLiteral("AUDITOR"));
    ASSERT_EQ(auditor.empresas.size(), 1);
    EXPECT_TRUE(auditor.empresas[0].error.contains(QStringLiteral("es auditor"))) << auditor.empresas[0].error.toStdString();
    EXPECT_EQ(smtp->Recibidos().size(), 4);

    // The table is a company table like the others: ANALISTA neither sees company 3's notices nor
    // records one (PostgreSQL's row policies; SQLite's views of the user's companies and triggers).
    sitio.Sql(QStringLiteral("INSERT INTO NM_AVISO (COD_EMPR, COD_EMPL, NRO_CONT, IND_HORI, IND_CUMP, FEC_CORT, FEC_AVIS, TIP_AVIS, "
                             "TXT_AVIS, ACT_USUA, ACT_HORA, ACT_ESTA) VALUES (3, 1, 'X1', 'S', 'N', '2025-06-30 00:00:00', "
                             "'2025-06-30 00:00:00', 'E', 'Entra', 'DEMO', '2025-06-30 00:00:00', 'A')"));
    {
        TOpcionesAvisos o;
        sitio.Preparar(o);
        SDCOMConnection conexion;
        IngresarSinPantalla(conexion, o.baseDatos, o.equipo, QStringLiteral("ANALISTA"), kClave, 1);
        TClientDataSet ajenos;
        const QVector<TEstadoAvisoNmDipre> vistos = LeerEstadosAvisos(ajenos, &conexion, 3);
        EXPECT_TRUE(vistos.isEmpty());
        TAvisoNmDipre aviso;
        aviso.estado.codEmpl = 2;
        aviso.estado.nroCont = QStringLiteral("X2");
        EXPECT_THROW(GuardarAvisos(ajenos, 3, {aviso}, kCorte, Now(), QStringLiteral("ANALISTA")), Exception);
    }
    EXPECT_EQ(sitio.Sql(QStringLiteral("SELECT COUNT(*) FROM NM_AVISO WHERE COD_EMPR = 3")).value(0), QStringLiteral("1"));
}

TEST_F(AvisosEjecucion, OnSqliteInProcess)
{
    SitioSqlite sitio;
    historia(sitio, dentroSegunElInforme(sitio));
}

TEST_F(AvisosEjecucion, OnPostgresThroughTheNetworkServer)
{
    SitioPostgres sitio;
    if (!sitio.Iniciar())
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    historia(sitio, -1);
}

//! The program as the timer runs it: passwords from the environment, settings from the Zelto root,
//! exit code 0 for a run that told or had nothing to tell, 1 for one that could not send.
TEST_F(AvisosEjecucion, TheProgramExitsNonZeroWhenItCannotSend)
{
    SitioSqlite sitio;
    const QString raiz = carpeta.filePath(QStringLiteral("raiz"));
    QDir().mkpath(raiz + QStringLiteral("/Version"));
    const auto ini = [&](const QString &para) {
        QFile f(raiz + QStringLiteral("/Version/Avisos.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QStringLiteral("[Correo]\nServidor=127.0.0.1\nPuerto=%1\nSeguridad=STARTTLS\nUsuario=nomina\n"
                               "Remitente=nomina@zelto.example\nCertificados=%2\n[Empresa 1]\nPara=%3\n")
                    .arg(smtp->Puerto())
                    .arg(smtp->Certificado(), para)
                    .toUtf8());
    };
    const auto correr = [&](QString &salida) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZELTO_ROOT"), raiz);
        env.insert(QStringLiteral("ZELTO_CLAVE"), kClave);
        env.insert(QStringLiteral("ZELTO_CLAVE_CORREO"), QStringLiteral("s3creta"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(ZELTO_AVISOS_BIN), {QStringLiteral("--usuario"), QStringLiteral("demo"), QStringLiteral("--base"),
                                                 sitio.Archivo(), QStringLiteral("--corte"), QStringLiteral("30/06/2025")});
        p.waitForFinished(120000);
        salida = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return p.exitCode();
    };
    QString salida;
    ini(QStringLiteral("rechazado@empresa.example"));
    EXPECT_EQ(correr(salida), 1) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("No se pudo enviar el aviso de la empresa 1"))) << salida.toStdString();
    ini(QStringLiteral("nomina@empresa.example"));
    EXPECT_EQ(correr(salida), 0) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("cambios enviados a nomina@empresa.example"))) << salida.toStdString();
    EXPECT_EQ(correr(salida), 0) << salida.toStdString();
    EXPECT_TRUE(salida.contains(QStringLiteral("sin cambios, no se envió nada"))) << salida.toStdString();
    EXPECT_EQ(smtp->Recibidos().size(), 1);
}

} // namespace

namespace {

//! zelto-report's report 1 on a site, a given number of rows at a time: its summary and the lines of
//! its rows as the PDF shows them (an identification first).
QStringList informeUno(Sitio &sitio, int filasPorBloque, const QString &nombre)
{
    TOpcionesAvisos a;
    sitio.Preparar(a);
    TOpcionesReporteSinPantalla o;
    o.baseDatos = a.baseDatos;
    o.equipo = a.equipo;
    o.usuario = QStringLiteral("DEMO");
    o.clave = kClave;
    o.empresa = 1;
    o.reporte = TTipoReporteNmDipre::Prepension;
    o.corte = kCorte;
    o.filasPorBloque = filasPorBloque;
    o.salida = QDir(test::privateRoot()).filePath(nombre);
    const TResumenReporte r = EjecutarReporteSinPantalla(o);
    QStringList lineas{QStringLiteral("%1 filas, %2 cumplen, %3 páginas").arg(r.filas).arg(r.cumplen).arg(r.paginas)};
    static const QRegularExpression fila(QStringLiteral("^\\s*\\d{4,}\\s"));
    for (const QString &linea : test::PdfText(r.archivo).split(QLatin1Char('\n')))
        if (fila.match(linea).hasMatch())
            lineas << linea.simplified();
    return lineas;
}

} // namespace

//! The report's rows read in blocks by their key: PostgreSQL through the network server gives the same
//! rows, in the same order, with the same decisions and pages as SQLite in process, whatever the size of
//! the blocks.
TEST(InformeEnBloques, ReportOneIsTheSameOnPostgresThroughTheNetworkAsOnSqlite)
{
    SitioPostgres pg;
    if (!pg.Iniciar())
        GTEST_SKIP() << "PostgreSQL not available: " << test::PostgresTestServer::instance().skipReason().toStdString();
    SitioSqlite sqlite;
    const QStringList enSqlite = informeUno(sqlite, 0, QStringLiteral("bloques-sqlite.pdf"));
    ASSERT_GT(enSqlite.size(), 8) << enSqlite.join('\n').toStdString();
    for (int filas : {0, 7}) {
        SCOPED_TRACE(filas);
        EXPECT_EQ(informeUno(pg, filas, QStringLiteral("bloques-pg.pdf")), enSqlite);
        EXPECT_EQ(informeUno(sqlite, filas, QStringLiteral("bloques-sqlite.pdf")), enSqlite);
    }
}
