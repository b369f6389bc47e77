// The mail library against a real SMTP server on the loopback address (Debian's aiosmtpd, started by
// the test with a certificate made here), and the desktop hand-off through a stand-in xdg-email.
#include "platform/data/ClientDataSet.h"
#include "platform/io/Registry.h"
#include "platform/report/ReportSerializer.h"
#include "tools/ReporteDinamico.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "suite/appserver/InProcessServer.h"
#include "suite/db/DemoFixture.h"
#include "suite/siblings/ZOpCorreo/DlgAjustesCorreo.h"
#include "suite/siblings/ZOpCorreo/FrmCorreo.h"
#include "platform/data/Field.h"
#include "suite/siblings/ZOpCorreo/Correo.h"
#include "support/ProgramaSustituto.h"
#include "support/ServidorSmtp.h"
#include "support/TestEnv.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "tests/support/DiscoLleno.h"

using namespace zelto;
using test::HayAiosmtpd;
using test::ServidorSmtp;

namespace {

class CorreoSmtpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed assertion in SetUp keeps the test body from running, so the tests can
        // take both the module and the folder for granted.
        if (!HayAiosmtpd())
            GTEST_SKIP() << "python3-aiosmtpd no está instalado: se omiten las pruebas contra el servidor SMTP";
        ASSERT_TRUE(carpeta.isValid());
    }
    QTemporaryDir carpeta;
};

QByteArray Leer(const QString &archivo)
{
    QFile f(archivo);
    // A file that cannot be opened reads as empty, so the checks on its content fail instead of
    // the helper.
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

//! Pre-pensioners with a mail column; the last one has a refused mailbox.
void LlenarSeleccion(TClientDataSet &mem)
{
    // The fields have to be defined before CreateDataSet, which builds the columns from them.
    mem.FieldDefs.Add(QStringLiteral("NOM_EMPL"), TFieldType::ftString, 40);
    mem.FieldDefs.Add(QStringLiteral("COR_EMPL"), TFieldType::ftString, 60);
    mem.FieldDefs.Add(QStringLiteral("SEM_COTI"), TFieldType::ftInteger);
    mem.CreateDataSet();
    // Three records but four addresses: the second has two, separated by a semicolon. The third
    // address is the one the server refuses.
    const QVector<std::tuple<QString, QString, int>> filas = {
        {QStringLiteral("Ana Pérez"), QStringLiteral("ana@empresa.example"), 1250},
        {QStringLiteral("Luis Gómez"), QStringLiteral("luis@empresa.example; luis.casa@correo.example"), 1100},
        {QStringLiteral("Eva Ruiz"), QStringLiteral("rechazado@empresa.example"), 990}};
    for (const auto &[nombre, correo, semanas] : filas) {
        mem.Append();
        mem.FieldByName(QStringLiteral("NOM_EMPL")).AsString = nombre;
        mem.FieldByName(QStringLiteral("COR_EMPL")).AsString = correo;
        mem.FieldByName(QStringLiteral("SEM_COTI")).AsInteger = semanas;
        mem.Post();
    }
}

} // namespace

TEST(CorreoReglas, DireccionesSeComprueban)
{
    // The case with a line break matters most: in SMTP it would end the command and start another,
    // adding a recipient nobody chose. A name with the address in angle brackets is refused too,
    // as only the bare address is taken.
    const QVector<std::pair<QString, bool>> casos = {
        {"ana@empresa.example", true},     {"a.b+c@sub.empresa.co", true},  {"ana", false},
        {"ana@", false},                   {"@empresa.example", false},    {"ana@empresa", false},
        {"ana @empresa.example", false},   {"ana@empresa.example\r\nRCPT TO:<x@y.co>", false},
        {"<ana@empresa.example>", false},  {"ana..b@empresa.example", false}, {".ana@empresa.example", false},
        {"Ana Pérez <ana@empresa.example>", false}};
    for (const auto &[direccion, valida] : casos)
        EXPECT_EQ(DireccionValida(direccion), valida) << direccion.toStdString();
    // Semicolon and comma both separate; blanks around an address go, and empty pieces such as the
    // one between "; ," are dropped.
    EXPECT_EQ(DireccionesDeTexto(QStringLiteral(" a@b.co ; ,c@d.co,")), QStringList({"a@b.co", "c@d.co"}));

    TMensajeCorreo bueno, malo, vacio;
    bueno.para = {"a@b.co"};
    malo.para = {"a@b.co", "sin-arroba"};
    malo.oculta = {"x y@z.co"};
    // malo is passed twice but its addresses come out once, in order of first appearance and from
    // the hidden copy as well. vacio has no address to show, so a fixed text takes its place.
    EXPECT_EQ(DireccionesInvalidas({bueno, malo, vacio, malo}), QStringList({"sin-arroba", "x y@z.co", "(sin destinatario)"}));
    EXPECT_TRUE(DireccionesInvalidas({bueno}).isEmpty());
}

TEST(CorreoReglas, AStopLeavesTheRestForTheNextAttempt)
{
    // The log is appended to across sends, so an old one would spoil the line count at the end.
    QFile::remove(TBitacoraCorreo::Archivo());
    QVector<TMensajeCorreo> mensajes(4);
    for (int i = 0; i < mensajes.size(); ++i)
        mensajes[i].para = {QStringLiteral("empl%1@empresa.example").arg(i)};
    QStringList entregados;
    const auto entregar = [&entregados](const TMensajeCorreo &m) {
        // The delivery is a plain function that throws to refuse, so the batch can be tested
        // without a server.
        if (m.para.first().startsWith(QStringLiteral("empl2")))
            throw ECorreoRechazado(QStringLiteral("452 4.2.2 Buzon lleno"));
        entregados << m.para.first();
    };
    TLoteCorreo lote;
    lote.Asignar(mensajes);
    // The callback runs after each message and its answer says whether to go on: true after index
    // 0, false after index 1. Two are delivered, and indexes 2 and 3 are left pending, not failed.
    EXPECT_EQ(lote.Enviar(entregar, QStringLiteral("ADMIN"), [](int indice, const TLoteCorreo::TResultado &) { return indice < 1; }), 2);
    EXPECT_EQ(lote.Resultados()[2].estado, TLoteCorreo::TEstado::Pendiente);
    EXPECT_FALSE(lote.Completo());
    // The second call takes up the two pending ones: empl2 is refused, empl3 still goes out after
    // it, and only the delivery is counted.
    EXPECT_EQ(lote.Enviar(entregar, QStringLiteral("ADMIN")), 1);
    EXPECT_EQ(lote.Resultados()[2].error, QStringLiteral("452 4.2.2 Buzon lleno"));
    EXPECT_EQ(entregados, QStringList({"empl0@empresa.example", "empl1@empresa.example", "empl3@empresa.example"}));
    // One line per attempt, refused or not: two from the first call and two from the second.
    EXPECT_EQ(QString::fromUtf8(Leer(TBitacoraCorreo::Archivo())).count(QLatin1Char('\n')), 4);
}

TEST(CorreoReglas, CamposSeCombinanPorRegistro)
{
    TClientDataSet mem;
    LlenarSeleccion(mem);
    // The cursor is put on the second record on purpose: the messages must cover all three records
    // and leave it where it was.
    mem.First();
    mem.Next();
    TMensajeCorreo plantilla;
    plantilla.copia = {"rrhh@empresa.example"};
    // The field name is in lower case here and in upper case in the body; both must be replaced.
    // The unknown [NO_EXISTE] stays as written.
    plantilla.asunto = QStringLiteral("Pensión de [nom_empl]");
    plantilla.cuerpo = QStringLiteral("Estimado(a) [NOM_EMPL]: lleva [SEM_COTI] semanas. [NO_EXISTE] queda.");
    const QVector<TMensajeCorreo> m = MensajesPorRegistro(mem, plantilla, QStringLiteral("COR_EMPL"));
    ASSERT_EQ(m.size(), 3);
    EXPECT_EQ(m[0].asunto, QStringLiteral("Pensión de Ana Pérez"));
    EXPECT_EQ(m[1].cuerpo, QStringLiteral("Estimado(a) Luis Gómez: lleva 1100 semanas. [NO_EXISTE] queda."));
    EXPECT_EQ(m[1].para, QStringList({"luis@empresa.example", "luis.casa@correo.example"}));
    EXPECT_EQ(m[2].copia, QStringList({"rrhh@empresa.example"}));
    EXPECT_EQ(mem.FieldByName(QStringLiteral("NOM_EMPL")).AsString, QStringLiteral("Luis Gómez")) << "position kept";
    // The same text checked against a list of names, which is how an unknown field can be found
    // before anything is sent.
    EXPECT_EQ(CamposDesconocidos(plantilla.cuerpo, {"NOM_EMPL", "SEM_COTI"}), QStringList({"NO_EXISTE"}));
    // One, two and one addresses from the three records.
    EXPECT_EQ(DireccionesDeColumna(mem, QStringLiteral("COR_EMPL")).size(), 4);
}

TEST_F(CorreoSmtpTest, CadaRegistroRecibeSuCartaConElAdjuntoYUnRechazoSeInformaSinReenviar)
{
    QFile::remove(TBitacoraCorreo::Archivo());
    ServidorSmtp servidor(carpeta.path(), QStringLiteral("starttls"));
    ASSERT_GT(servidor.Puerto(), 0);
    const TEnvioSmtp smtp(servidor.Ajustes(TAjustesSmtp::TSeguridad::StartTls), QStringLiteral("s3creta"));

    QByteArray binario;
    // As 7 and 256 have no common factor, 3000 steps go through all 256 byte values, zero and line
    // ends included, so an attachment treated as text would not come back equal.
    for (int i = 0; i < 3000; ++i)
        binario.append(char(i * 7 % 256));
    const QString adjunto = carpeta.filePath(QStringLiteral("carta.bin"));
    {
        // The inner block closes the file, so its content is on disk before the attachment is
        // read.
        QFile f(adjunto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(binario);
    }
    TClientDataSet mem;
    LlenarSeleccion(mem);
    TMensajeCorreo plantilla;
    plantilla.asunto = QStringLiteral("Señor(a) [NOM_EMPL]");
    plantilla.cuerpo = QStringLiteral("Semanas cotizadas: [SEM_COTI]\nAtentamente, Nómina");
    // The name shown to the recipient is not that of the file, and it has a blank and an accent,
    // so it must survive the encoding of mail headers.
    plantilla.adjuntos = {{adjunto, QStringLiteral("Carta pensión.bin")}};
    TLoteCorreo lote;
    lote.Asignar(MensajesPorRegistro(mem, plantilla, QStringLiteral("COR_EMPL")));
    const auto entregar = [&smtp](const TMensajeCorreo &m) { smtp.Enviar(m); };

    // Counts messages, not addresses: the letter with two recipients is one, so with the refused
    // mailbox the result is 2 delivered and 1 failed.
    EXPECT_EQ(lote.Enviar(entregar, QStringLiteral("ADMIN")), 2);
    EXPECT_EQ(lote.Fallidos(), 1);
    EXPECT_EQ(lote.Resultados()[2].estado, TLoteCorreo::TEstado::Fallido);
    EXPECT_TRUE(lote.Resultados()[2].error.contains(QStringLiteral("550"))) << lote.Resultados()[2].error.toStdString();
    EXPECT_TRUE(lote.Resultados()[2].error.contains(QStringLiteral("Buzon inexistente")));

    const QVector<QJsonObject> recibidos = servidor.Recibidos();
    ASSERT_EQ(recibidos.size(), 2);
    EXPECT_EQ(recibidos[0][QStringLiteral("para")].toArray().at(0).toString(), QStringLiteral("ana@empresa.example"));
    EXPECT_EQ(recibidos[1][QStringLiteral("para")].toArray().size(), 2);
    EXPECT_EQ(recibidos[0][QStringLiteral("asunto")].toString(), QStringLiteral("Señor(a) Ana Pérez"));
    // Mail travels with CR LF line ends; the CR is removed to compare with the text as it was
    // written.
    EXPECT_EQ(recibidos[1][QStringLiteral("cuerpo")].toString().remove(QLatin1Char('\r')).trimmed(),
              QStringLiteral("Semanas cotizadas: 1100\nAtentamente, Nómina"));
    EXPECT_EQ(recibidos[0][QStringLiteral("de")].toString(), QStringLiteral("nomina@zelto.example"));
    EXPECT_TRUE(recibidos[0][QStringLiteral("tls")].toBool());
    for (const QJsonObject &r : recibidos) {
        const QJsonArray adjuntos = r[QStringLiteral("adjuntos")].toArray();
        ASSERT_EQ(adjuntos.size(), 1);
        EXPECT_EQ(adjuntos[0].toObject()[QStringLiteral("nombre")].toString(), QStringLiteral("Carta pensión.bin"));
        // The server saves the attachment as hexadecimal text, since raw bytes do not fit in JSON.
        EXPECT_EQ(QByteArray::fromHex(adjuntos[0].toObject()[QStringLiteral("datos")].toString().toLatin1()), binario);
    }

    // A retry, and a new attempt built again from the same window, send only what is missing.
    EXPECT_EQ(lote.Enviar(entregar, QStringLiteral("ADMIN")), 0);
    // The messages are built from nothing again, yet the batch recognises those already delivered
    // and keeps them as sent. Without that, closing and repeating the send would write twice to
    // the same people.
    lote.Asignar(MensajesPorRegistro(mem, plantilla, QStringLiteral("COR_EMPL")));
    EXPECT_EQ(lote.Resultados()[0].estado, TLoteCorreo::TEstado::Enviado);
    EXPECT_EQ(lote.Enviar(entregar, QStringLiteral("ADMIN")), 0);
    EXPECT_EQ(servidor.Recibidos().size(), 2);

    const QStringList bitacora = QString::fromUtf8(Leer(TBitacoraCorreo::Archivo())).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // At least three, because another try at the refused address may add lines after the first
    // three attempts.
    ASSERT_GE(bitacora.size(), 3);
    // The fields are separated by tabs: user, result, address and subject, after whatever opens
    // the line.
    EXPECT_TRUE(bitacora[0].contains(QStringLiteral("\tADMIN\tENVIADO\tana@empresa.example\tSeñor(a) Ana Pérez")));
    EXPECT_TRUE(bitacora[2].contains(QStringLiteral("\tFALLIDO\trechazado@empresa.example")));
    // The log is a plain file, so the password used for the login must not show up in it.
    EXPECT_FALSE(QString::fromUtf8(Leer(TBitacoraCorreo::Archivo())).contains(QStringLiteral("s3creta")));
}

TEST_F(CorreoSmtpTest, TheMessageFollowsTheMailStandardsAsAStandardParserReadsIt)
{
    ServidorSmtp servidor(carpeta.path(), QStringLiteral("ssl"));
    ASSERT_GT(servidor.Puerto(), 0);
    const TEnvioSmtp smtp(servidor.Ajustes(TAjustesSmtp::TSeguridad::Ssl), QStringLiteral("s3creta"));
    const QString adjunto = carpeta.filePath(QStringLiteral("a.pdf"));
    {
        QFile f(adjunto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4 prueba");
    }
    TMensajeCorreo m;
    m.para = {QStringLiteral("ana@empresa.example")};
    m.copia = {QStringLiteral("jefe@empresa.example")};
    m.oculta = {QStringLiteral("archivo@empresa.example")};
    // A subject far longer than one encoded word may be, in several scripts.
    m.asunto = QStringLiteral("Notificación de pre-pensión: señora Ángela Núñez Ibáñez, régimen de prima media, "
                              "semanas cotizadas 1.300, edad 57 años — revisión año 2027 «urgente» ✓");
    ASSERT_GE(m.asunto.size(), 150);
    m.cuerpo = QStringLiteral("Línea uno\n.\n.punto al comienzo\nFin");
    m.adjuntos = {{adjunto, QStringLiteral("Notificación pensión — Ángela Núñez.pdf")}};
    smtp.Enviar(m);

    const QVector<QJsonObject> recibidos = servidor.Recibidos();
    ASSERT_EQ(recibidos.size(), 1);
    const QJsonObject r = recibidos[0];
    EXPECT_EQ(r["defectos"].toArray(), QJsonArray());
    EXPECT_EQ(r["asunto"].toString(), m.asunto);
    EXPECT_EQ(r["copia"].toString(), "jefe@empresa.example");
    EXPECT_EQ(r["para"].toArray().size(), 3);   // the hidden copy goes in the envelope only
    EXPECT_EQ(r["cuerpo"].toString().remove(QLatin1Char('\r')).trimmed(), m.cuerpo);
    const QJsonArray adjuntos = r["adjuntos"].toArray();
    ASSERT_EQ(adjuntos.size(), 1);
    EXPECT_EQ(adjuntos[0].toObject()["nombre"].toString(), m.adjuntos[0].nombre);
    EXPECT_EQ(QByteArray::fromHex(adjuntos[0].toObject()["datos"].toString().toLatin1()), QByteArray("%PDF-1.4 prueba"));

    const QString crudo = r["crudo"].toString();
    EXPECT_FALSE(crudo.contains("archivo@empresa.example"));
    // The name of the attachment by RFC 2231, never raw bytes; every line of the headers within 78
    // characters and every encoded word within 75.
    EXPECT_TRUE(crudo.contains(QRegularExpression(QStringLiteral("filename\\*(0\\*)?=UTF-8''")))) << crudo.toStdString();
    for (const QChar c : crudo)
        ASSERT_LT(c.unicode(), 128);
    const QString cabecera = crudo.left(crudo.indexOf(QStringLiteral("\r\n\r\n")));
    int lineasAsunto = 0;
    bool enAsunto = false;
    for (const QString &linea : cabecera.split(QStringLiteral("\r\n"))) {
        EXPECT_LE(linea.size(), 78) << linea.toStdString();
        enAsunto = linea.startsWith(QStringLiteral("Subject:")) || (enAsunto && linea.startsWith(QLatin1Char(' ')));
        lineasAsunto += enAsunto;
    }
    EXPECT_GE(lineasAsunto, 3);
    static const QRegularExpression palabra(QStringLiteral("=\\?[^?]+\\?[BbQq]\\?[^?]*\\?="));
    int palabras = 0;
    for (auto it = palabra.globalMatch(cabecera); it.hasNext(); ++palabras)
        EXPECT_LE(it.next().capturedLength(), 75);
    EXPECT_GE(palabras, 3);
}

TEST_F(CorreoSmtpTest, SinTlsOConCertificadoNoConfiableNadaSeEnvia)
{
    ServidorSmtp plano(carpeta.path(), QStringLiteral("plano"));
    ServidorSmtp tls(carpeta.path(), QStringLiteral("ssl"));
    ASSERT_GT(plano.Puerto(), 0);
    ASSERT_GT(tls.Puerto(), 0);
    TMensajeCorreo m;
    m.para = {"ana@empresa.example"};
    m.asunto = QStringLiteral("Prueba");
    m.cuerpo = QStringLiteral("Hola");

    // The client asks for STARTTLS and this server does not offer it. The send has to fail instead
    // of going on in clear text, which would expose the password and the message.
    TAjustesSmtp sinTls = plano.Ajustes(TAjustesSmtp::TSeguridad::StartTls);
    EXPECT_THROW(TEnvioSmtp(sinTls, QStringLiteral("s3creta")).Enviar(m), ECorreoRechazado);
    EXPECT_TRUE(plano.Recibidos().isEmpty());

    TAjustesSmtp noConfiable = tls.Ajustes(TAjustesSmtp::TSeguridad::Ssl);
    // The system's authorities do not include the certificate made for this test, so the
    // connection must be refused although the server does speak TLS.
    noConfiable.certificados = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    EXPECT_THROW(TEnvioSmtp(noConfiable, QStringLiteral("s3creta")).Enviar(m), ECorreoRechazado);
    // Here the certificate is the right one and only the password is wrong, which separates a
    // refused login from a refused connection.
    TAjustesSmtp claveMala = tls.Ajustes(TAjustesSmtp::TSeguridad::Ssl);
    EXPECT_THROW(TEnvioSmtp(claveMala, QStringLiteral("otra")).Enviar(m), ECorreoRechazado);
    EXPECT_TRUE(tls.Recibidos().isEmpty());

    // Implicit TLS with the right certificate and login goes through.
    TEnvioSmtp(tls.Ajustes(TAjustesSmtp::TSeguridad::Ssl), QStringLiteral("s3creta")).Enviar(m);
    // The same server now accepts, so the refusals above came from the certificate and the
    // password and not from a server that was down.
    ASSERT_EQ(tls.Recibidos().size(), 1);
    EXPECT_EQ(tls.Recibidos()[0][QStringLiteral("asunto")].toString(), QStringLiteral("Prueba"));
}

TEST(CorreoEscritorio, XdgEmailRecibeElMensajeConSusAdjuntos)
{
    QTemporaryDir carpeta;
    ASSERT_TRUE(carpeta.isValid());
    const QString registro = carpeta.filePath(QStringLiteral("argumentos.txt"));
    const test::ProgramaSustituto xdgEmail(carpeta.path(), QStringLiteral("xdg-email"),
                                           QStringLiteral("for a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n"
                                                          "case \"$*\" in *falla@*) exit 3;; esac\nexit 0\n").arg(registro));
    ASSERT_TRUE(xdgEmail.Listo());

    TMensajeCorreo m;
    m.para = {"ana@empresa.example", "luis@empresa.example"};
    m.copia = {"rrhh@empresa.example"};
    m.asunto = QStringLiteral("Pensión");
    m.cuerpo = QStringLiteral("Línea 1\nLínea 2");
    m.adjuntos = {{carpeta.filePath(QStringLiteral("Seleccion.xlsx")), QStringLiteral("Seleccion.xlsx")}};
    EntregarXdgEmail(m);
    EXPECT_EQ(QString::fromUtf8(Leer(registro)).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({"--utf8", "--cc", "rrhh@empresa.example", "--subject", "Pensión", "--body", "Línea 1", "Línea 2",
                           "--attach", carpeta.filePath(QStringLiteral("Seleccion.xlsx")), "ana@empresa.example",
                           "luis@empresa.example"}));
    m.para = {"falla@empresa.example"};
    EXPECT_THROW(EntregarXdgEmail(m), ECorreoRechazado);
}

namespace {

//! The compose window on the in-process server with the demo data: three employees, each with an
//! address made from his code.
class VentanaCorreoTest : public CorreoSmtpTest
{
protected:
    void SetUp() override
    {
        CorreoSmtpTest::SetUp();
        // The skip in the base SetUp only returns from that function, so it has to be asked about
        // here or the window would be built anyway.
        if (IsSkipped())
            return;
        base = carpeta.filePath(QStringLiteral("correo.db"));
        db::CreateDemoFile(base, db::FixtureOptions(QStringLiteral("clave-de-prueba")));
        appserver::LoginForTest(conn, base, QStringLiteral("DEMO"), QStringLiteral("clave-de-prueba"), 1);
        // The password is shared by all the windows of the process, so it is cleared here and
        // again in TearDown; one left by another test would keep the window from asking for it.
        TFrmCorreo::ClaveSesion().clear();
        // Removes saved server settings: without them the window uses the desktop's mail program,
        // and a test that wants SMTP saves its own.
        TRegistry().DeleteKey(QStringLiteral("\\Software\\Zelto\\Correo"));
        ventana = std::make_unique<TFrmCorreo>();
        ventana->Iniciar(&conn, QStringLiteral("ZNmDipre"), QStringLiteral("DEMO"),
                         QStringLiteral("SELECT B.COD_EMPL, B.NOM_EMPL, 'empl' || CAST(B.COD_EMPL AS INTEGER) || '@empresa.example' AS COR_EMPL "
                                        "FROM BI_EMPLE B WHERE B.COD_EMPR = 1 ORDER BY B.COD_EMPL LIMIT 3"));
        ventana->CmbColumnaPara->setCurrentText(QStringLiteral("COR_EMPL"));
        ventana->RbPorRegistro->setChecked(true);
        ventana->EdtAsunto->setText(QStringLiteral("Su pre-pensión, [NOM_EMPL]"));
        ventana->MemCuerpo->setPlainText(QStringLiteral("Empleado [COD_EMPL]: adjuntamos su carta."));
    }
    void TearDown() override { TFrmCorreo::ClaveSesion().clear(); }

    QString base;
    SDCOMConnection conn;
    // Keeps the messages that the window would show, so the clicks return without a user and the
    // tests can read the last text.
    ScriptedDialogScope dialogs;
    // Declared after conn and so destroyed before it: the window holds a pointer to that
    // connection.
    std::unique_ptr<TFrmCorreo> ventana;
};

} // namespace

TEST_F(VentanaCorreoTest, EachEmployeeGetsHisLetterWithTheSelectionAndARetrySendsNothingTwice)
{
    ServidorSmtp servidor(carpeta.path(), QStringLiteral("starttls"));
    ASSERT_GT(servidor.Puerto(), 0);
    // The window reads the saved settings, so saving them is what makes it send by SMTP to this
    // server.
    servidor.Ajustes(TAjustesSmtp::TSeguridad::StartTls).Guardar();
    {
        // A dynamic report of the program, to go along as a PDF of the selection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("directo"));
        db.setDatabaseName(base);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        q.prepare(QStringLiteral("INSERT INTO GN_DREPO (ACT_USUA, ACT_HORA, ACT_ESTA, FOR_DREP, RMT_DREP, NOM_DREP, RUT_DREP, REP_PLAN) "
                                 "VALUES ('DEMO', '2021-01-01 00:00:00', 'A', 'ZNmDipre', 7, 'Activos', '', ?)"));
        // A report with a single column, titled Nombre and fed by NOM_EMPL, a field that the
        // window's query also has.
        q.addBindValue(TReportSerializer::ToBytes(*FormaQuickDesigner(*CrearPlantillaInicial(), {{QStringLiteral("Nombre"), QStringLiteral("NOM_EMPL")}})));
        ASSERT_TRUE(q.exec());
    }
    // Qt wants every handle and query of a connection gone before it is removed; the block above
    // has just ended their lives.
    QSqlDatabase::removeDatabase(QStringLiteral("directo"));
    // Started again with the same query so that the report just inserted enters the list. The
    // column for the address is then chosen anew.
    ventana->Iniciar(&conn, QStringLiteral("ZNmDipre"), QStringLiteral("DEMO"), ventana->QryCorreo->CommandText());
    ventana->CmbColumnaPara->setCurrentText(QStringLiteral("COR_EMPL"));
    ventana->ChkSeleccionXlsx->setChecked(true);
    // The report is the second entry; the first does not stand for it, which is why index 1 is
    // picked.
    ASSERT_EQ(ventana->CmbReportePdf->count(), 2);
    ventana->CmbReportePdf->setCurrentIndex(1);
    EXPECT_FALSE(ventana->EdtClave->isHidden()) << "the password is asked for";

    // The argument does not change the total announced in the text, which still covers the three
    // messages.
    const QString preliminar = ventana->TextoVistaPrevia(2);
    EXPECT_TRUE(preliminar.contains(QStringLiteral("Para: empl")));
    EXPECT_TRUE(preliminar.contains(QStringLiteral("(3 mensajes en total)")));

    // The password is still missing: the click must end in a message to the user before the server
    // hears of any letter.
    ventana->BtnEnviarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Escriba la contraseña del correo de nomina."));
    EXPECT_TRUE(servidor.Recibidos().isEmpty());

    ventana->EdtClave->setText(QStringLiteral("s3creta"));
    ventana->BtnEnviarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Mensajes enviados: 3."));
    // isHidden() is used because the window itself is never shown, so its fields would not count
    // as visible in any case.
    EXPECT_TRUE(ventana->EdtClave->isHidden()) << "kept for the session";
    const QVector<QJsonObject> recibidos = servidor.Recibidos();
    ASSERT_EQ(recibidos.size(), 3);
    // The query is walked in step with the received messages: the letters leave in the order of
    // the records.
    ventana->QryCorreo->First();
    for (const QJsonObject &r : recibidos) {
        // Trimmed because the subject carries the name without blanks at its ends.
        const QString nombre = ventana->QryCorreo->FieldByName(QStringLiteral("NOM_EMPL")).GetAsString().trimmed();
        const QString correo = ventana->QryCorreo->FieldByName(QStringLiteral("COR_EMPL")).GetAsString();
        EXPECT_EQ(r[QStringLiteral("para")].toArray().at(0).toString(), correo);
        EXPECT_EQ(r[QStringLiteral("asunto")].toString(), QStringLiteral("Su pre-pensión, ") + nombre);
        const QJsonArray adjuntos = r[QStringLiteral("adjuntos")].toArray();
        ASSERT_EQ(adjuntos.size(), 2);
        EXPECT_EQ(adjuntos[0].toObject()[QStringLiteral("nombre")].toString(), QStringLiteral("Seleccion.xlsx"));
        // An .xlsx file is a ZIP archive, which begins with "PK"; the other attachment begins with
        // "%PDF". The first bytes show that real files were made, not just names.
        EXPECT_TRUE(QByteArray::fromHex(adjuntos[0].toObject()[QStringLiteral("datos")].toString().toLatin1()).startsWith("PK"));
        EXPECT_EQ(adjuntos[1].toObject()[QStringLiteral("nombre")].toString(), QStringLiteral("Activos.pdf"));
        EXPECT_TRUE(QByteArray::fromHex(adjuntos[1].toObject()[QStringLiteral("datos")].toString().toLatin1()).startsWith("%PDF"));
        ventana->QryCorreo->Next();
    }
    // Nothing in the window has changed, so all three letters count as sent: the result is 0 and
    // the server still holds three.
    ventana->BtnEnviarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Mensajes enviados: 0."));
    EXPECT_EQ(servidor.Recibidos().size(), 3);
    // Only the running program keeps the password; the settings file must not contain it.
    EXPECT_FALSE(QString::fromUtf8(Leer(TRegistry::FileName())).contains(QStringLiteral("s3creta")));
}

TEST_F(VentanaCorreoTest, BadAddressesAreListedAndNothingIsSentUntilFixed)
{
    const QString registro = carpeta.filePath(QStringLiteral("xdg.txt"));
    const test::ProgramaSustituto xdgEmail(carpeta.path(), QStringLiteral("xdg-email"),
                                           QStringLiteral("printf '%s\\n' \"$*\" >> '%1'\n").arg(registro));
    ASSERT_TRUE(xdgEmail.Listo());

    ventana->EdtCopia->setText(QStringLiteral("jefe@empresa.example; jefe arroba empresa"));
    ventana->MemCuerpo->setPlainText(QStringLiteral("[NO_HAY] campo"));
    EXPECT_THROW(ventana->BtnEnviarClick(), Exception);
    ventana->MemCuerpo->setPlainText(QStringLiteral("Hola [NOM_EMPL]"));
    ventana->BtnEnviarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("No se envió ningún mensaje. Corrija o quite estas direcciones:\njefe arroba empresa"));
    EXPECT_FALSE(QFile::exists(registro));

    // Without SMTP settings the desktop's mail client gets each message.
    ventana->EdtCopia->setText(QStringLiteral("jefe@empresa.example"));
    ventana->BtnEnviarClick();
    EXPECT_EQ(dialogs->Last().text, QStringLiteral("Mensajes enviados: 3."));
    const QStringList llamadas = QString::fromUtf8(Leer(registro)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(llamadas.size(), 3);
    EXPECT_TRUE(llamadas[0].startsWith(QStringLiteral("--utf8 --cc jefe@empresa.example --subject Su pre-pensión, ")));
    EXPECT_TRUE(llamadas[0].endsWith(QStringLiteral("@empresa.example")));
}

TEST(CorreoAjustes, TheServerSettingsAreCheckedAndKeptWithoutAPassword)
{
    // Each refusal below is followed by a check that nothing is configured, which only tells
    // something if no settings were there before.
    TRegistry().DeleteKey(QStringLiteral("\\Software\\Zelto\\Correo"));
    TDlgAjustesCorreo dlg;
    dlg.EdtServidor->setText(QStringLiteral("smtp.empresa.example"));
    dlg.CmbSeguridad->setCurrentIndex(1);
    dlg.EdtUsuario->setText(QStringLiteral("nomina"));
    dlg.EdtRemitente->setText(QStringLiteral("nomina@empresa.example"));
    // One wrong value at a time over a form that is otherwise complete: a port above 65535, a port
    // that is not a number, a sender without a domain, a URL in place of a host name, and a
    // certificate file that does not exist.
    const QVector<std::pair<QString, QString>> malos = {
        {"EdtPuerto", "70000"}, {"EdtPuerto", "abc"}, {"EdtRemitente", "nomina"}, {"EdtServidor", "smtp://x"},
        {"EdtCertificados", "/no/existe.pem"}};
    for (const auto &[campo, valor] : malos) {
        auto *edit = dlg.findChild<QLineEdit *>(campo);
        ASSERT_NE(edit, nullptr);
        const QString antes = edit->text();
        edit->setText(valor);
        EXPECT_THROW(dlg.BtnAceptarClick(), Exception) << campo.toStdString() << "=" << valor.toStdString();
        // A refused form must save nothing, not even its good fields.
        EXPECT_FALSE(TAjustesSmtp::Leer().Configurado());
        // The good value goes back, so the next case fails for its own reason and the final accept
        // finds a valid form.
        edit->setText(antes);
    }
    dlg.BtnAceptarClick();
    const TAjustesSmtp a = TAjustesSmtp::Leer();
    EXPECT_EQ(a.servidor, QStringLiteral("smtp.empresa.example"));
    // No port was typed, so it follows from the security chosen: the entry at index 1 is Ssl,
    // whose usual port for mail submission is 465.
    EXPECT_EQ(a.PuertoEfectivo(), 465);
    EXPECT_EQ(a.seguridad, TAjustesSmtp::TSeguridad::Ssl);
    EXPECT_EQ(a.usuario, QStringLiteral("nomina"));
    EXPECT_EQ(a.remitente, QStringLiteral("nomina@empresa.example"));
    // Leaves no server settings behind, as a later window would otherwise try to send through this
    // one.
    TRegistry().DeleteKey(QStringLiteral("\\Software\\Zelto\\Correo"));
}

// A full disk: the log of sendings fails naming its file and the reason, and keeps its old lines.
TEST(CorreoReglas, AFullDiskKeepsTheLogOfSendingsWhole)
{
    test::EnDiscoPropio([](const QString &carpeta) {
        qputenv("ZELTO_ROOT", QFile::encodeName(carpeta));
        const QString archivo = TBitacoraCorreo::Archivo();
        ASSERT_TRUE(archivo.startsWith(carpeta));
        TMensajeCorreo m;
        m.para = {QStringLiteral("a@b.co")};
        m.asunto = QStringLiteral("Primero");
        TBitacoraCorreo::Anotar(QStringLiteral("ADMIN"), m, QString());
        const QByteArray antes = Leer(archivo);
        ASSERT_TRUE(antes.contains("Primero"));
        test::LlenarDisco(carpeta);
        m.asunto = QStringLiteral("Segundo %1").arg(QString(4000, QLatin1Char('x')));
        try {
            TBitacoraCorreo::Anotar(QStringLiteral("ADMIN"), m, QString());
            ADD_FAILURE() << "written on a full disk";
        } catch (const EInOutError &e) {
            EXPECT_EQ(e.Message().toStdString(),
                      QStringLiteral("No se pudo escribir el archivo \"%1\": no queda espacio en el dispositivo.").arg(archivo).toStdString());
        }
        EXPECT_EQ(Leer(archivo), antes);
    });
}
