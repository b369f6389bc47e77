#pragma once
// The master form started on the in-process server with the demo users, as the module form prepares it:
// the fixture of the form's tests (start-up, menus, guards, exports, ...).
#include "framework/FormaMaestro.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/DynLib.h"
#include "platform/io/Registry.h"
#include "platform/io/Shell.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/maker/TFrmGnAcerc.h"
#include "platform/ui/maker/TZNotas.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "suite/db/DatabasePaths.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/Schema.h"
#include "suite/siblings/BstrText.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace zelto;

namespace {

const QString kClave = QStringLiteral("clave-de-prueba");

inline QString rutaBase() { return test::privateRoot() + QStringLiteral("/zelto.db"); }

//! The error display's record of the last error it showed.
inline QString errorMostrado(const QString &nombre)
{
    // The process's one handle of the library, the one the form uses.
    DynLib *lib = LibreriaHermana(QStringLiteral("ZOpError.dll"));
    if (!lib)
        return QStringLiteral("<sin librería>");
    auto estado = lib->Function<int32_t (*)(const char16_t *, char16_t *, int32_t)>("ZOpErrorEstado");
    char16_t buf[1024];
    estado(reinterpret_cast<const char16_t *>(nombre.utf16()), buf, 1024);
    return QString::fromUtf16(buf);
}
inline int erroresMostrados() { return errorMostrado(QStringLiteral("Mostrados")).toInt(); }

//! One value of the demo database, read directly.
inline QVariant consultar(const QString &sql)
{
    QVariant v;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("consulta-prueba"));
        db.setDatabaseName(rutaBase());
        if (db.open()) {
            // The entry log and the users live in the security file beside the data.
            AttachSecurityDatabase(db, SecurityDatabasePath(rutaBase()));
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                v = q.value(0);
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("consulta-prueba"));
    return v;
}

//! The master dataset of a module form: NM_DIPRE with its fields defined in code.
inline SClientDataSet *crearMaestro(QObject *owner)
{
    auto *q = new SClientDataSet(owner);
    q->setObjectName(QStringLiteral("QryNmDipre"));
    q->SetProviderName(QStringLiteral("DtsPNmDipre"));
    q->SetSMainTable(QStringLiteral("NM_DIPRE"));
    q->SetCommandText(QStringLiteral("SELECT A.* FROM NM_DIPRE A"));
    q->AddField(QStringLiteral("ACT_USUA"), TFieldType::ftString, 8);
    q->AddField(QStringLiteral("ACT_HORA"), TFieldType::ftDateTime);
    q->AddField(QStringLiteral("ACT_ESTA"), TFieldType::ftFixedChar, 1);
    q->AddField(QStringLiteral("COD_EMPR"), TFieldType::ftSmallint);
    q->AddField(QStringLiteral("COD_EMPL"), TFieldType::ftFloat);
    q->AddField(QStringLiteral("NRO_CONT"), TFieldType::ftFixedChar, 12);
    q->AddField(QStringLiteral("COD_INTE"), TFieldType::ftString, 20);
    q->AddField(QStringLiteral("REG_AFIL"), TFieldType::ftFixedChar, 1);
    q->AddField(QStringLiteral("SEM_COTO"), TFieldType::ftFloat);
    q->AddField(QStringLiteral("CAS_CONT"), TFieldType::ftInteger);
    return q;
}

class FormaMaestroTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { db::CreateDemoFile(rutaBase(), db::FixtureOptions(kClave)); }

    void SetUp() override
    {
        RestablecerSesionMaestro();
        Application().Title.clear();
        Application().Tag = 0;
        Application().OnTerminate = [this] { ++terminados; };
        anteriorLanzador = Shell::SetLauncher({[this](const QString &p, const QStringList &, const QString &) {
                                                   programas << p;
                                                   return true;
                                               },
                                               [this](const QUrl &url) {
                                                   urls << url;
                                                   return true;
                                               },
                                               {}});   // every document has a program that opens it
        entregaDelMenu(QStringLiteral("menu"));
        // Every modal box the form or the error display opens is closed at once, keeping what it showed.
        cerrador.setInterval(2);
        QObject::connect(&cerrador, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (w && atenderModal && atenderModal(*w))
                return;
            if (auto *box = qobject_cast<QMessageBox *>(w)) {
                cajas << box->text();
                iconosCajas << box->icon();
                box->accept();
            } else if (auto *acerca = qobject_cast<TFrmGnAcerc *>(w)) {
                acercaDe = acerca->Textos();
                acerca->accept();
            } else if (auto *dlg = qobject_cast<QDialog *>(w)) {
                dialogos << dlg->objectName();
                // The error display's own dialog: what it says counts as a box shown.
                if (dlg->objectName() == QLatin1String("DlgZOpError"))
                    if (auto *mensaje = dlg->findChild<QLabel *>(QStringLiteral("LblMensaje")))
                        cajas << mensaje->text();
                dlg->accept();
            }
        });
        cerrador.start();
    }

    void TearDown() override
    {
        cerrador.stop();
        forma.reset();
        Shell::SetLauncher(anteriorLanzador);
        Application().OnTerminate = nullptr;
        RestablecerSesionMaestro();
    }

    static void entregaDelMenu(const QString &valor)
    {
        TRegistry reg;
        reg.OpenKey(QStringLiteral("ZxCkuJknuUjy"), true);
        reg.WriteString(QStringLiteral("CusVerK"), valor);
    }

    //! A form as the module form prepares it, started with the given launch values.
    TfrmFormaMaestro &arrancar(const QString &usuario, const QString &permisos, const QString &condiciones = QString(),
                               const QString &clave = kClave, const QString &protocolo = QStringLiteral("LOCAL"))
    {
        TCargaMaestro c;
        c.Protocolo = protocolo;
        c.ServidorDCOM = {QStringLiteral("{6C1F2A40-3B7E-4D21-9A5C-0E8F71B2C3D4}"), QStringLiteral("ZNmDipre.ZNmDipreDmr")};
        c.ServidorAlterno = {QStringLiteral("{A94E07D2-58C1-4F3B-B6E2-7D10C5A9E831}"), QStringLiteral("ZNmDipreBD.ZNmDipre")};
        c.TokenPublico = QStringLiteral("3b9d07c4e2a16f58");
        c.Servidor = rutaBase();
        c.Usuario = usuario;
        c.Clave = clave;
        c.Permisos = permisos;
        c.Condiciones = condiciones;
        c.VersionMenu = QStringLiteral("Menú 5.2");
        c.FechaMenu = QStringLiteral("15/01/2025 08:30:00");
        EstablecerCargaMaestro(c);
        gStCodiProg = QStringLiteral("ZNmDipre");
        forma = crearForma ? crearForma() : std::make_unique<TfrmFormaMaestro>();
        maestro = crearMaestro(forma.get());
        maestro->SetRemoteServer(forma->DCOMCnction);
        maestro->BeforeDelete = [this](TDataSet *) { ++borradosPropios; };
        forma->dtsFrm->SetDataSet(maestro);
        forma->DBQbe1->SetDataset(maestro);
        forma->DBQbe1->SetTag(0);
        forma->NotasZelto->SetTituloForma(QStringLiteral("Pre Pensionados"));
        forma->show();
        return *forma;
    }

    //! The rows of the current company, as a query without criteria brings them.
    void traerRegistros() { forma->DBQbe1->AplicarCondicion(QString()); }

    //! The demo user on company 1, ready; with the company's rows loaded when asked.
    bool demoListo(bool conRegistros = false)
    {
        arrancar(QStringLiteral("DEMO"), QStringLiteral("1DSSSSSSSSS"));
        if (forma->EstadoArranque() != TEstadoArranque::Listo)
            return false;
        if (conRegistros)
            traerRegistros();
        return !conRegistros || maestro->RecordCount() > 2;
    }

    std::unique_ptr<TfrmFormaMaestro> forma;
    //! The form a test starts (a derived one that records its calls); empty: the master form itself.
    std::function<std::unique_ptr<TfrmFormaMaestro>()> crearForma;
    SClientDataSet *maestro = nullptr;
    ScriptedDialogScope dialogs;
    FormatSettingsGuard formato;
    QTimer cerrador;
    //! A test's own answer to a modal window; true when it dealt with it (the others are closed as above).
    std::function<bool(QWidget &)> atenderModal;
    QStringList cajas, dialogos, acercaDe, programas;
    QList<QMessageBox::Icon> iconosCajas;   //!< the sign of each box in `cajas` that came as a message box
    QList<QUrl> urls;
    int terminados = 0;
    int borradosPropios = 0;
    Shell::TLauncher anteriorLanzador;
};

} // namespace
