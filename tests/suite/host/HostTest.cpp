// The menu application: its login against the in-process server, the programs it offers, the
// hand-off, and a program opened, embedded, resized and closed through the menu window.
#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoPaths.h"
#include "suite/db/DemoFixture.h"
#include "suite/host/ArranqueMenu.h"
#include "suite/host/ContenedorModulo.h"
#include "suite/host/DlgIngreso.h"
#include "suite/host/FrmMenuZelto.h"
#include "suite/host/SesionMenu.h"
#include "suite/siblings/BstrText.h"
#include "suite/siblings/ZOpParams.h"
#include "support/TextosRecortados.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTimer>
#include <QTcpServer>
#include <QImage>
#include <QMenu>
#include <QScreen>
#include <QLabel>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QToolButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

const QString kClave = QStringLiteral("clave-de-prueba");

QString baseDatos() { return ZeltoPaths::Root() + QStringLiteral("/Datos/zelto.db"); }

//! Takes the pending hand-off value (null when there is none).
std::optional<QString> tomarEntrega()
{
    BSTR valor = GetParams();
    if (!valor)
        return std::nullopt;
    const QString texto = BstrToQString(valor);
    SysFreeString(valor);
    return texto;
}

class Host : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        QDir().mkpath(ZeltoPaths::Root() + QStringLiteral("/Datos"));
        db::CreateDemoFile(baseDatos(), db::FixtureOptions(kClave));
    }
};

TEST_F(Host, LoginRefusalsCarryTheReasonAndKeepNothing)
{
    struct
    {
        const char *usuario;
        QString clave;
        const char *motivo;
    } casos[] = {
        {"DEMO", QStringLiteral("otra"), "Usuario o clave incorrectos."},
        {"NADIE", kClave, "Usuario o clave incorrectos."},
        {"BLOQUEO", kClave, "bloqueado"},
        {"  ", kClave, "Escriba el usuario."},
        {"DEMO", QString(), "Escriba la clave."},
    };
    TSesionMenu sesion(baseDatos());
    for (const auto &c : casos) {
        try {
            sesion.Ingresar(QString::fromUtf8(c.usuario), c.clave);
            ADD_FAILURE() << "accepted " << c.usuario;
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.motivo))) << c.usuario << ": " << e.Message().toStdString();
        }
        EXPECT_FALSE(sesion.Ingresado());
        EXPECT_THROW(sesion.Programas(1), Exception);
    }
}

TEST_F(Host, ALoggedInUserGetsHisCompaniesProgramsAndLaunchValues)
{
    TSesionMenu sesion(baseDatos());
    sesion.Ingresar(QStringLiteral("demo"), kClave);
    ASSERT_TRUE(sesion.Ingresado());
    EXPECT_EQ(sesion.Usuario(), QStringLiteral("DEMO"));
    QList<int> codigos;
    for (const auto &e : sesion.Empresas())
        codigos << e.Codigo;
    EXPECT_EQ(codigos, (QList<int>{0, 1, 2, 3}));

    QStringList programas;
    QString permisos;
    for (const auto &p : sesion.Programas(2)) {
        programas << p.Codigo;
        if (p.Codigo == QLatin1String("ZNmDipre"))
            permisos = p.Permisos;
    }
    EXPECT_TRUE(programas.contains(QStringLiteral("ZNmDipre")));
    EXPECT_EQ(permisos, QStringLiteral("2DSSSSSSSSS"));

    const TValoresLanzamiento v = sesion.Lanzamiento(QStringLiteral("znmdipre"), 2, QStringLiteral("AND COD_EMPL = 1"));
    EXPECT_EQ(v.Protocolo, QStringLiteral("LOCAL"));
    EXPECT_FALSE(v.Sesion.isEmpty());
    EXPECT_EQ(v.Servidor, baseDatos());
    EXPECT_EQ(v.Usuario, QStringLiteral("DEMO"));
    EXPECT_EQ(v.Clave, kClave);
    EXPECT_EQ(v.Permisos, QStringLiteral("2DSSSSSSSSS"));
    EXPECT_EQ(v.Condiciones, QStringLiteral("AND COD_EMPL = 1"));
    EXPECT_TRUE(v.InfoMenu.startsWith(TSesionMenu::VersionMenu() + QLatin1Char(';')));
    // Every launch gets a session text of its own.
    EXPECT_NE(sesion.Lanzamiento(QStringLiteral("ZNmDipre"), 2, QString()).Sesion, v.Sesion);

    // A program or company without a permission text is not launched.
    EXPECT_THROW(sesion.Lanzamiento(QStringLiteral("ZNoExiste"), 2, QString()), Exception);
    EXPECT_THROW(sesion.Lanzamiento(QStringLiteral("ZNmDipre"), 9, QString()), Exception);
}

TEST_F(Host, AUserWithoutCompaniesIsRefusedAtLogin)
{
    TSesionMenu sesion(baseDatos());
    try {
        sesion.Ingresar(QStringLiteral("SINEMPR"), kClave);
        ADD_FAILURE() << "a user without companies reached the menu";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("El Usuario \"SINEMPR\" no tiene permisos para la(s) empresa(s) del sistema."));
    }
    EXPECT_FALSE(sesion.Ingresado());
    EXPECT_THROW(sesion.Programas(1), Exception);

    // The login window says so and stays.
    TDlgIngreso dlg(sesion);
    dlg.show();
    dlg.EdtUsuario()->setText(QStringLiteral("sinempr"));
    dlg.EdtClave()->setText(kClave);
    dlg.BtnIngresar()->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.Mensaje().contains(QStringLiteral("no tiene permisos para la(s) empresa(s)")));
}

TEST_F(Host, TheHandOffIsTakenOnce)
{
    TSesionMenu sesion(baseDatos());
    sesion.Ingresar(QStringLiteral("DEMO"), kClave);
    const QString valor = sesion.ValorEntrega(QStringLiteral("ZNmDipre"));
    EXPECT_TRUE(valor.startsWith(QStringLiteral("ZNmDipre;DEMO;")));
    EXPECT_FALSE(valor.contains(kClave));
    EntregarParametros(valor);
    EXPECT_EQ(tomarEntrega(), valor);
    EXPECT_EQ(tomarEntrega(), std::nullopt);
}

TEST_F(Host, TheLoginWindowStaysOnARefusalAndClosesOnSuccess)
{
    TSesionMenu sesion(baseDatos());
    TDlgIngreso dlg(sesion);
    dlg.show();
    dlg.EdtUsuario()->setText(QStringLiteral("DEMO"));
    dlg.EdtClave()->setText(QStringLiteral("mala"));
    dlg.BtnIngresar()->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(dlg.Mensaje(), QStringLiteral("Usuario o clave incorrectos."));
    EXPECT_TRUE(dlg.EdtClave()->text().isEmpty());
    EXPECT_EQ(dlg.EdtClave()->echoMode(), QLineEdit::Password);

    // A blocked user's long refusal wraps inside the window, whole.
    dlg.EdtUsuario()->setText(QStringLiteral("BLOQUEO"));
    dlg.EdtClave()->setText(kClave);
    dlg.BtnIngresar()->click();
    EXPECT_FALSE(dlg.Mensaje().isEmpty());
    const QStringList recortados = test::TextosRecortados(dlg);
    EXPECT_TRUE(recortados.isEmpty()) << dlg.Mensaje().toStdString() << "\n" << recortados.join(QLatin1Char('\n')).toStdString();

    // A server computer typed in the window is where the login goes: one that does not answer says
    // so and the window stays; cleared again, the login reaches this machine's database.
    EXPECT_TRUE(dlg.EdtEquipo()->text().isEmpty());
    dlg.EdtEquipo()->setText(QStringLiteral("127.0.0.1:1"));
    dlg.EdtUsuario()->setText(QStringLiteral("DEMO"));
    dlg.EdtClave()->setText(kClave);
    dlg.BtnIngresar()->click();
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(sesion.Equipo(), QStringLiteral("127.0.0.1:1"));
    // Nothing answers there: said as such, naming no settings file nor certificate.
    EXPECT_EQ(dlg.Mensaje(), QStringLiteral("Ningún servidor de aplicaciones responde en 127.0.0.1:1. Revise el equipo y el "
                                            "puerto, o que el servidor esté en marcha."));
    EXPECT_FALSE(sesion.Ingresado());

    dlg.EdtEquipo()->clear();
    dlg.EdtUsuario()->setText(QStringLiteral("DEMO"));
    dlg.EdtClave()->setText(kClave);
    dlg.BtnIngresar()->click();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(sesion.Ingresado());
    EXPECT_TRUE(sesion.Equipo().isEmpty());
    EXPECT_TRUE(dlg.EdtClave()->text().isEmpty());
}

class MenuWindow : public Host
{
protected:
    void SetUp() override
    {
        sesion.Ingresar(QStringLiteral("DEMO"), kClave);
        menu = std::make_unique<TFrmMenuZelto>(sesion);
        menu->MostrarMensaje = [this](const QString &t) { mensajes << t; };
        menu->resize(1000, 700);
        menu->show();
        ASSERT_TRUE(menu->SeleccionarEmpresa(1));
    }

    QString estado(const char16_t *nombre)
    {
        char16_t buffer[256];
        const auto f = menu->Modulo().Exportaciones().ZNmDipreEstado;
        return f && f(nombre, buffer, 256) >= 0 ? QString::fromUtf16(buffer) : QStringLiteral("<sin módulo>");
    }

    TSesionMenu sesion{baseDatos()};
    std::unique_ptr<TFrmMenuZelto> menu;
    QStringList mensajes;
};

TEST_F(MenuWindow, ListsTheProgramsOfTheCompanyWithTheirPermissionText)
{
    QTreeWidget *lista = menu->ListaProgramas();
    QStringList filas;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = lista->topLevelItem(i);
        filas << item->text(0) + QLatin1Char('=') + item->text(2) + (item->flags() & Qt::ItemIsEnabled ? "" : "(inactivo)");
    }
    // The demo's other programs have no library here: listed as not installed, and not offered.
    EXPECT_EQ(filas, (QStringList{"ZBiEmple=No instalado(inactivo)", "ZNmContr=No instalado(inactivo)", "ZNmDipre="}));
    EXPECT_EQ(lista->currentItem()->text(0), QStringLiteral("ZNmDipre"));
    EXPECT_FALSE(menu->AbrirPrograma(QStringLiteral("ZNmContr")));
    EXPECT_EQ(mensajes.value(0), QStringLiteral("El programa ZNmContr no está instalado en este equipo."));
    // Permission texts are technical: behind "Detalles", never in the list.
    const QString detalles = menu->Detalles().join(QLatin1Char('\n'));
    EXPECT_TRUE(detalles.contains(QStringLiteral("ZNmDipre: 1DSSSSSSSSS"))) << detalles.toStdString();
    ASSERT_TRUE(menu->SeleccionarEmpresa(3));
    EXPECT_TRUE(menu->Detalles().join(QLatin1Char('\n')).contains(QStringLiteral("ZNmDipre: 3D")));
    EXPECT_FALSE(menu->SeleccionarEmpresa(77));
    // The desktop adds the application's name to a title: the menu's names it once.
    const QString nombre = QStringLiteral("Zelto HCM");
    const QString titulo = menu->windowTitle();
    const QString visto = titulo.endsWith(nombre) ? titulo : titulo + QStringLiteral(" \u2014 ") + nombre;
    EXPECT_EQ(visto.count(nombre), 1) << visto.toStdString();
    const QStringList recortados = test::TextosRecortados(*menu);
    EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();

    // "Detalles" shows the technical lines in a window of their own.
    QString detallesVistos;
    QStringList recortadosDetalles;
    QTimer::singleShot(0, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            if (auto *t = d->findChild<QPlainTextEdit *>(QStringLiteral("MemDetalles")))
                detallesVistos = t->toPlainText();
            recortadosDetalles = test::TextosRecortados(*d);
            d->reject();
        }
    });
    menu->findChild<QPushButton *>(QStringLiteral("BtnDetalles"))->click();
    EXPECT_TRUE(detallesVistos.contains(QStringLiteral("ZNmDipre: 3D"))) << detallesVistos.toStdString();
    EXPECT_TRUE(recortadosDetalles.isEmpty()) << recortadosDetalles.join(QLatin1Char('\n')).toStdString();
}

TEST_F(MenuWindow, OpensTheModuleEmbedsItsWindowForwardsResizesAndUnloadsOnClose)
{
    ASSERT_TRUE(menu->AbrirPrograma(QStringLiteral("ZNmDipre"))) << mensajes.join(QLatin1Char('\n')).toStdString();
    TContenedorModulo *area = menu->Contenedor();
    QWidget *ventana = area->Ventana();
    ASSERT_NE(ventana, nullptr);
    EXPECT_EQ(ventana->objectName(), QStringLiteral("FrmNmDipre"));
    EXPECT_EQ(ventana->parentWidget(), area);
    EXPECT_FALSE(ventana->isWindow());
    EXPECT_EQ(estado(u"Usuario"), QStringLiteral("DEMO"));
    EXPECT_EQ(estado(u"Permisos"), QStringLiteral("1DSSSSSSSSS"));
    EXPECT_EQ(estado(u"Arranque"), QStringLiteral("Listo"));
    // The program's company rules while it is open: the menu shows no company box of its own.
    EXPECT_FALSE(menu->Empresas()->isVisible());
    // The program's application server is for the details, not the clerk's status bar.
    EXPECT_TRUE(menu->Detalles().join(QLatin1Char(' ')).contains(QStringLiteral("ZNmDipreBD.ZNmDipre")));
    EXPECT_FALSE(menu->statusBar()->currentMessage().contains(QStringLiteral("ZNmDipreBD")));
    // The module's start-up took the menu's hand-off.
    EXPECT_EQ(tomarEntrega(), std::nullopt);

    area->resize(640, 480);
    EXPECT_EQ(estado(u"AltoMaximo"), QString::number(480 - 18));
    EXPECT_EQ(estado(u"AnchoMaximo"), QString::number(640 - 2));

    // A second program waits until the first is closed.
    EXPECT_FALSE(menu->AbrirPrograma(QStringLiteral("ZNmDipre")));
    EXPECT_EQ(mensajes.size(), 1);

    menu->CerrarPrograma();
    EXPECT_TRUE(menu->Empresas()->isVisible());
    ASSERT_TRUE(menu->AbrirPrograma(QStringLiteral("ZNmDipre")));
    ventana = area->Ventana();
    QPointer<QWidget> vigilada = ventana;
    menu->close();
    EXPECT_TRUE(vigilada.isNull());
    EXPECT_FALSE(menu->Modulo().Abierto());
    EXPECT_EQ(area->Ventana(), nullptr);
    // A hand-off the module did not take is not left for the next program.
    EXPECT_EQ(tomarEntrega(), std::nullopt);
}

TEST_F(MenuWindow, AProgramClosedAndOpenedAgainWhileMaximizedIsTheOnlyWindowInTheArea)
{
    menu->showMaximized();
    ASSERT_TRUE(menu->AbrirPrograma(QStringLiteral("ZNmDipre"))) << mensajes.join(QLatin1Char('\n')).toStdString();
    QCoreApplication::processEvents();
    TContenedorModulo *area = menu->Contenedor();
    QPointer<QWidget> primera = area->Ventana();
    menu->CerrarPrograma();
    EXPECT_TRUE(primera.isNull());

    ASSERT_TRUE(menu->AbrirPrograma(QStringLiteral("ZNmDipre"))) << mensajes.join(QLatin1Char('\n')).toStdString();
    QCoreApplication::processEvents();
    QWidget *segunda = area->Ventana();
    ASSERT_NE(segunda, nullptr);
    EXPECT_EQ(estado(u"Arranque"), QStringLiteral("Listo"));
    // One program window in the area, as large as the area lets it, and no window of its own left in the menu.
    const QList<QWidget *> hijos = area->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(hijos, QList<QWidget *>{segunda});
    EXPECT_TRUE(segunda->isVisible());
    QCoreApplication::processEvents();
    // (the program keeps within the area less its frame: 2 across, 18 down)
    EXPECT_EQ(segunda->size(), area->size() - QSize(2, 18)) << area->width() << "x" << area->height();
    for (QWidget *w : menu->findChildren<QWidget *>()) {
        if (!w->isWindow()) {
            EXPECT_EQ(w->internalWinId(), WId(0)) << w->objectName().toStdString() << " " << w->metaObject()->className();
        }
    }
    // The area follows the maximized menu, and the program follows the area.
    EXPECT_EQ(estado(u"AnchoMaximo"), QString::number(area->width() - 2));
    menu->CerrarPrograma();
}

TEST_F(MenuWindow, AMissingLibraryOrExportIsNamedAndTheMenuStays)
{
    EXPECT_FALSE(menu->AbrirPrograma(QStringLiteral("ZBiEmple")));
    ASSERT_EQ(mensajes.size(), 1);
    EXPECT_TRUE(mensajes.at(0).contains(QStringLiteral("no está instalado"))) << mensajes.at(0).toStdString();
    EXPECT_TRUE(menu->isVisible());
    EXPECT_FALSE(menu->Modulo().Abierto());

    // A library that is not a program: every export it lacks is named.
    TModuloZelto otro;
    try {
        otro.Abrir(TModuloZelto::ArchivoDePrograma(QStringLiteral("ZOpParams")));
        ADD_FAILURE() << "opened a library without the exports";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("\"ZOpLoadDll\""))) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("getServerPublicTW")));
    }
    EXPECT_FALSE(otro.Abierto());

    // The menu still opens a real program afterwards.
    EXPECT_TRUE(menu->AbrirPrograma(QStringLiteral("ZNmDipre")));
    menu->CerrarPrograma();
}

TEST_F(Host, TheDemoStartReadsTheDemoSettingsAndLogsIn)
{
    const QString archivo = ZeltoPaths::Root() + QStringLiteral("/demo.ini");
    QFile::remove(archivo);
    try {
        LeerDatosDemo();
        ADD_FAILURE() << "no demo settings, yet read";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("zelto-demodb"))) << e.Message().toStdString();
    }

    // The file the demo generator writes.
    DemoSummary resumen;
    DemoUser demo;
    demo.code = QStringLiteral("DEMO");
    demo.type = QStringLiteral("D");
    demo.password = kClave;
    demo.companies = {1};
    resumen.users = {demo};
    WriteDemoSettings(archivo, baseDatos(), resumen);
    const TDatosDemo d = LeerDatosDemo();
    EXPECT_EQ(d.Usuario, QStringLiteral("DEMO"));
    EXPECT_EQ(d.Empresa, 1);
    EXPECT_EQ(d.Programa, QStringLiteral("ZNmDipre"));
    EXPECT_EQ(QFileInfo(d.BaseDatos).canonicalFilePath(), QFileInfo(baseDatos()).canonicalFilePath());
    TSesionMenu sesion(d.BaseDatos);
    sesion.Ingresar(d.Usuario, d.Clave);
    EXPECT_TRUE(sesion.Ingresado());

    // Settings without the user's password are refused with a clear message.
    QFile f(archivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text));
    f.write("[Demo]\nUsuario=DEMO\n");
    f.close();
    EXPECT_THROW(LeerDatosDemo(), Exception);
    QFile::remove(archivo);
}

TEST(SesionMenu, AServerAddressWithAPortIsProbedBeforeTheLogin)
{
    QTcpServer escucha;
    ASSERT_TRUE(escucha.listen(QHostAddress::LocalHost));
    const QString vivo = QStringLiteral("127.0.0.1:%1").arg(escucha.serverPort());
    EXPECT_EQ(TSesionMenu::NadieResponde(vivo), QString());
    EXPECT_EQ(TSesionMenu::NadieResponde(QStringLiteral("servidor-sin-puerto")), QString());
    EXPECT_EQ(TSesionMenu::NadieResponde(QString()), QString());
    const quint16 puerto = escucha.serverPort();
    escucha.close();
    EXPECT_TRUE(TSesionMenu::NadieResponde(QStringLiteral("127.0.0.1:%1").arg(puerto), 1000).startsWith(QStringLiteral("Ningún servidor")));
    EXPECT_TRUE(TSesionMenu::NadieResponde(QStringLiteral("127.0.0.1:puerto")).contains(QStringLiteral("no es una dirección")));
    EXPECT_TRUE(TSesionMenu::NadieResponde(QStringLiteral("127.0.0.1:70000")).contains(QStringLiteral("no es una dirección")));
}

TEST(ArranqueMenu, CommandLineOptions)
{
    const TOpcionesMenu o = LeerOpciones({QStringLiteral("zelto"), QStringLiteral("--demo"), QStringLiteral("--empresa"),
                                          QStringLiteral("2"), QStringLiteral("--condiciones"), QStringLiteral("AND COD_EMPL = 5")});
    EXPECT_TRUE(o.Demo);
    EXPECT_EQ(o.Empresa, 2);
    EXPECT_EQ(o.Condiciones, QStringLiteral("AND COD_EMPL = 5"));
    EXPECT_THROW(LeerOpciones({QStringLiteral("zelto"), QStringLiteral("--empresa"), QStringLiteral("dos")}), Exception);
    // There is no way to hand a password on the command line.
    EXPECT_THROW(LeerOpciones({QStringLiteral("zelto"), QStringLiteral("--clave"), QStringLiteral("x")}), Exception);
    EXPECT_THROW(LeerOpciones({QStringLiteral("zelto"), QStringLiteral("suelto")}), Exception);
}

} // namespace

namespace {

//! Answers the program's next question box by the button of that caption, keeping its text.
class Respondedor : public QObject
{
public:
    explicit Respondedor(QString boton) : m_boton(std::move(boton))
    {
        m_reloj.setInterval(20);
        connect(&m_reloj, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            auto *caja = qobject_cast<QMessageBox *>(modal);
            if (!caja) {
                // Any other dialog of the program (a library's window) is dismissed.
                if (auto *d = qobject_cast<QDialog *>(modal)) {
                    otros << d->objectName();
                    d->reject();
                }
                return;
            }
            textos << caja->text();
            for (QAbstractButton *b : caja->buttons()) {
                if (b->text() == m_boton) {
                    b->click();
                    return;
                }
            }
            caja->reject();
        });
        m_reloj.start();
    }
    QStringList textos;
    QStringList otros;

private:
    QString m_boton;
    QTimer m_reloj;
};

} // namespace

TEST_F(MenuWindow, EveryWayOutOfTheProgramAsksBeforeATypedChangeIsLost)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cierre"));
    db.setDatabaseName(baseDatos());
    ASSERT_TRUE(db.open());
    const auto guardado = [&](const QString &empleado) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT SEM_COTO FROM NM_DIPRE WHERE COD_EMPL = ? AND COD_EMPR = 1"));
        q.addBindValue(empleado.toDouble());
        return q.exec() && q.next() ? q.value(0).toDouble() : -1.0;
    };

    QString consultado;
    {
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COD_EMPL FROM NM_DIPRE WHERE COD_EMPR = 1 ORDER BY COD_EMPL LIMIT 1")) && q.next());
        consultado = QString::number(q.value(0).toLongLong());
    }
    QString mostrado;   // the value as the record view first showed it
    const auto abrirYTeclear = [&](const QString &texto) -> QString {
        if (!menu->Modulo().Lanzado() && !menu->AbrirPrograma(QStringLiteral("ZNmDipre")))
            return QString();
        QWidget *ventana = menu->Contenedor()->Ventana();
        auto *vista = ventana->findChild<QToolButton *>(QStringLiteral("SpeedButton1"));
        auto *semanas = ventana->findChild<QLineEdit *>(QStringLiteral("DBEdtSEM_COTO"));
        auto *codigo = ventana->findChild<QLineEdit *>(QStringLiteral("DBEdtCOD_EMPL"));
        if (!vista || !semanas || !codigo) {
            ADD_FAILURE() << "no record view controls: " << (vista != nullptr) << (semanas != nullptr) << (codigo != nullptr);
            return QString();
        }
        if (codigo->text().isEmpty()) {
            // The clerk asks for one pre-pensioner by example.
            QTimer::singleShot(50, [&] {
                if (QWidget *d = QApplication::activeModalWidget()) {
                    if (auto *valor = d->findChild<QLineEdit *>(QStringLiteral("EdtValor_COD_EMPL")))
                        valor->setText(consultado);
                    if (auto *aceptar = d->findChild<QPushButton *>(QStringLiteral("BtnAceptar")))
                        aceptar->click();
                }
            });
            ventana->findChild<QToolButton *>(QStringLiteral("DBQbe1"))->click();
        }
        if (!semanas->isVisible())
            vista->click();
        if (mostrado.isEmpty())
            mostrado = semanas->text();
        semanas->setFocus();
        semanas->selectAll();
        QTest::keyClicks(semanas, texto);
        if (codigo->text().isEmpty())
            ADD_FAILURE() << "record view: [" << semanas->text().toStdString() << "] " << estado(u"Arranque").toStdString() << semanas->isVisible() << semanas->isEnabled() << semanas->isReadOnly() << ventana->findChild<QLabel *>(QStringLiteral("Panel4"))->text().toStdString();
        return codigo->text();
    };
    const QString empleado = abrirYTeclear(QStringLiteral("333"));
    ASSERT_FALSE(empleado.isEmpty()) << mensajes.join(QLatin1Char('\n')).toStdString();
    const double antes = guardado(empleado);
    ASSERT_NE(antes, 333.0);
    auto *cerrar = menu->findChild<QPushButton *>(QStringLiteral("BtnCerrarPrograma"));
    {
        // "Cerrar programa", then "Cancelar": the program stays with the typed value.
        Respondedor r(QStringLiteral("Cancelar"));
        cerrar->click();
        ASSERT_EQ(r.textos.size(), 1);
        EXPECT_TRUE(r.textos[0].contains(QStringLiteral("cambios sin guardar"))) << r.textos[0].toStdString();
        EXPECT_TRUE(menu->Modulo().Lanzado());
        EXPECT_EQ(menu->Contenedor()->Ventana()->findChild<QLineEdit *>(QStringLiteral("DBEdtSEM_COTO"))->text(),
                  QStringLiteral("333"));
    }
    {
        // The menu's own close, "Cancelar": the menu stays too; then "No": discarded.
        Respondedor r(QStringLiteral("Cancelar"));
        EXPECT_FALSE(menu->close());
        EXPECT_TRUE(menu->isVisible());
        EXPECT_TRUE(menu->Modulo().Lanzado());
    }
    {
        Respondedor r(QStringLiteral("&No"));
        cerrar->click();
        EXPECT_EQ(r.textos.size(), 1);
        EXPECT_FALSE(menu->Modulo().Lanzado());
        EXPECT_DOUBLE_EQ(guardado(empleado), antes);
    }
    {
        // Reopened, typed again, "Sí": stored.
        ASSERT_EQ(abrirYTeclear(QStringLiteral("333")), empleado);
        Respondedor r(QStringLiteral("&Sí"));
        cerrar->click();
        EXPECT_EQ(r.textos.size(), 1);
        EXPECT_FALSE(menu->Modulo().Lanzado());
        EXPECT_DOUBLE_EQ(guardado(empleado), 333.0);
    }
    {
        // A host that unloads without asking: the program asks save or discard at the unload call.
        ASSERT_EQ(abrirYTeclear(mostrado), empleado);
        Respondedor r(QStringLiteral("&Sí"));
        menu->Contenedor()->Soltar();
        menu->Modulo().Cerrar();
        EXPECT_EQ(r.textos.size(), 1);
        EXPECT_DOUBLE_EQ(guardado(empleado), antes);
    }
    {
        // Nothing typed: no question on the way out.
        Respondedor r(QStringLiteral("Cancelar"));
        ASSERT_TRUE(menu->AbrirPrograma(QStringLiteral("ZNmDipre")));
        cerrar->click();
        EXPECT_TRUE(r.textos.isEmpty());
        EXPECT_FALSE(menu->Modulo().Lanzado());
    }
    db.close();
}

namespace {

//! The share of pixels where what the screen shows of a widget and what the widget paints now differ.
double diferenciaPantalla(QWidget *w)
{
    QCoreApplication::processEvents();
    QApplication::sync();
    QCoreApplication::processEvents();
    const QImage pintado = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QScreen *pantalla = w->screen();
    const QPoint origen = w->mapToGlobal(QPoint(0, 0));
    const QImage visto = pantalla->grabWindow(0, origen.x(), origen.y(), w->width(), w->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32)
                             .scaled(pintado.size());
    if (visto.isNull() || pintado.isNull())
        return 1.0;
    qint64 distintos = 0;
    for (int y = 0; y < pintado.height(); ++y)
        for (int x = 0; x < pintado.width(); ++x) {
            const QRgb a = pintado.pixel(x, y), b = visto.pixel(x, y);
            if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 48)
                ++distintos;
        }
    return double(distintos) / (double(pintado.width()) * pintado.height());
}

} // namespace

TEST_F(MenuWindow, TheScreenShowsTheViewTheProgramIsInAfterAReopenAndAViewSwitch)
{
    menu->resize(1000, 700);
    const auto abrir = [&]() -> QWidget * {
        if (!menu->AbrirPrograma(QStringLiteral("ZNmDipre")))
            return nullptr;
        QWidget *v = menu->Contenedor()->Ventana();
        menu->activateWindow();
        QCoreApplication::processEvents();
        return v;
    };
    QWidget *ventana = abrir();
    ASSERT_NE(ventana, nullptr) << mensajes.join(QLatin1Char('\n')).toStdString();
    // In the record view with a change typed, closed ("No": discarded), opened again.
    ventana->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
    auto *semanas = ventana->findChild<QLineEdit *>(QStringLiteral("DBEdtSEM_COTO"));
    {
        // A graph command hands the graphs library a window for its dialog: the menu's, never a native
        // window made for the program inside the menu.
        Respondedor r(QStringLiteral("Aceptar"));
        ventana->findChild<QToolButton *>(QStringLiteral("SpdBttnGraph"))->click();
        EXPECT_EQ(r.textos.size() + r.otros.size(), 1) << r.textos.join(QLatin1Char('\n')).toStdString();
    }
    semanas->setFocus();
    QTest::keyClicks(semanas, QStringLiteral("3"));
    {
        Respondedor r(QStringLiteral("&No"));
        menu->findChild<QPushButton *>(QStringLiteral("BtnCerrarPrograma"))->click();
    }
    ASSERT_FALSE(menu->Modulo().Lanzado());
    ventana = abrir();
    ASSERT_NE(ventana, nullptr);
    auto *vista = ventana->findChild<QWidget *>(QStringLiteral("ScBFrm"));
    auto *grilla = ventana->findChild<QWidget *>(QStringLiteral("DBGFrm"));
    ASSERT_TRUE(vista && grilla);
    EXPECT_TRUE(vista->isHidden());
    for (QWidget *w : menu->findChildren<QWidget *>()) {
        if (!w->isWindow()) {
            EXPECT_EQ(w->internalWinId(), WId(0)) << w->objectName().toStdString() << " " << w->metaObject()->className();
        }
    }
    EXPECT_LT(diferenciaPantalla(ventana), 0.02);

    // Alt+E, Down three times, Enter: "Tabla", the record view.
    QTest::keyClick(ventana->window(), Qt::Key_E, Qt::AltModifier);
    QCoreApplication::processEvents();
    auto *edicion = ventana->findChild<QMenu *>(QStringLiteral("MnuEdicion"));
    ASSERT_NE(edicion, nullptr);
    QWidget *abierto = QApplication::activePopupWidget();
    ASSERT_EQ(abierto, edicion);
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(abierto, Qt::Key_Down);
    ASSERT_NE(edicion->activeAction(), nullptr);
    EXPECT_EQ(edicion->activeAction()->objectName(), QStringLiteral("Tabla1"));
    QTest::keyClick(abierto, Qt::Key_Return);
    EXPECT_FALSE(vista->isHidden());
    EXPECT_LT(diferenciaPantalla(ventana), 0.02);

    // The toolbar toggle back to the grid, and again to the record view.
    for (bool registro : {false, true}) {
        ventana->findChild<QToolButton *>(QStringLiteral("SpeedButton1"))->click();
        EXPECT_EQ(!vista->isHidden(), registro);
        EXPECT_LT(diferenciaPantalla(ventana), 0.02) << registro;
    }
    menu->CerrarPrograma();
}
