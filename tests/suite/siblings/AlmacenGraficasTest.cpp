// The saved graphs through the application server on both engines: numbered per program, matched on the
// program code exactly, renamed, redefined and deleted, the definition read back as it was written.
#include "platform/core/Exceptions.h"
#include "platform/remote/SDCOMConnection.h"
#include "suite/appserver/AppServerSession.h"
#include "suite/db/DemoFixture.h"
#include "suite/db/PostgresTestServer.h"
#include "suite/db/Schema.h"
#include "suite/siblings/grafica/AlmacenGraficas.h"
#include "suite/siblings/grafica/DlgGraficas.h"
#include "support/TextosRecortados.h"
#include "suite/siblings/grafica/FrmGrafica.h"
#include "support/TestEnv.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace zelto;
using namespace zelto::grafica;

namespace {

//! A connection logged in as DEMO on the engine asked for; nullptr (with the reason) when not available.
std::unique_ptr<SDCOMConnection> conectar(SqlEngine motor, QString &omitir)
{
    ServerDatabase settings;
    settings.engine = motor;
    if (motor == SqlEngine::SQLite) {
        settings.databaseName = QDir(test::privateRoot()).filePath(QStringLiteral("graficas.db"));
        QFile::remove(settings.databaseName);
        db::CreateDemoFile(settings.databaseName, db::FixtureOptions(QStringLiteral("clave"), 5));
    } else {
        test::PostgresTestServer &pg = test::PostgresTestServer::instance();
        if (!pg.available()) {
            omitir = pg.skipReason();
            return nullptr;
        }
        settings.databaseName = pg.createDemoDatabase(db::FixtureOptions(QStringLiteral("clave"), 5));
        if (!pg.available()) {
            ADD_FAILURE() << pg.skipReason().toStdString();
            return nullptr;
        }
        pg.fillSettings(settings, settings.databaseName);
    }
    auto conexion = std::make_unique<SDCOMConnection>();
    conexion->AttachServer(std::make_unique<AppServerSession>(settings));
    QVector<Variant> request = {QString(), QStringLiteral("DEMO"), QStringLiteral("clave"), QStringLiteral("D"), 1,
                                QStringLiteral("ZNmDipre"), QStringLiteral("127.0.0.1"), QStringLiteral("LOCAL")};
    QVector<Variant> login = {Variant(request), Variant(), QString()};
    EXPECT_EQ(conexion->AppServerInterface()->call(QStringLiteral("ProgramLogin"), login).ToInt(), 2);
    return conexion;
}

template<typename T>
T *hijo(QWidget &w, const char *nombre)
{
    // Searches by object name at any depth and gives nullptr unless both the name and the type
    // match, so a widget renamed in a dialog shows up here at run time, not when compiling.
    return w.findChild<T *>(QString::fromLatin1(nombre));
}

// The parameter is the engine, and the instantiation at the end of the file runs each TEST_P once
// per engine.
class AlmacenGraficasTest : public ::testing::TestWithParam<SqlEngine>
{
};

TEST_P(AlmacenGraficasTest, NumberedPerProgramExactCaseAndKeptWhole)
{
    QString omitir;
    std::unique_ptr<SDCOMConnection> conexion = conectar(GetParam(), omitir);
    if (!conexion)
        GTEST_SKIP() << "PostgreSQL not available: " << omitir.toStdString();

    AlmacenGraficas propio(conexion.get(), QStringLiteral("ZNmDipre"), QStringLiteral("DEMO"));
    // Same connection and user, with a program code that differs only in upper and lower case. If
    // the engine compared without regard to case, the first graph of otroCaso would get number 3
    // instead of 1 and both lists would mix.
    AlmacenGraficas otroCaso(conexion.get(), QStringLiteral("ZNMDIPRE"), QStringLiteral("DEMO"));
    // The accented letters take two bytes each in UTF-8, so a conversion to another encoding on
    // the way to the database or back would change the bytes compared below.
    const QByteArray definicion = QByteArrayLiteral(R"({"tipo":"torta","titulo":"Régimen ñ","valores":[]})");
    // The surrounding blanks are there to be trimmed: the list must give back "Por régimen".
    EXPECT_EQ(propio.Insertar(QStringLiteral("  Por régimen "), definicion), 1);
    EXPECT_EQ(propio.Insertar(QStringLiteral("Por fondo"), QByteArray("{}")), 2);
    EXPECT_EQ(otroCaso.Insertar(QStringLiteral("De otro programa"), QByteArray("{}")), 1);

    QVector<GraficaGuardada> lista = propio.Listar();
    ASSERT_EQ(lista.size(), 2);
    EXPECT_EQ(lista[0].nombre, QStringLiteral("Por régimen"));
    EXPECT_EQ(lista[0].definicion, definicion);
    EXPECT_EQ(lista[1].numero, 2);
    EXPECT_EQ(otroCaso.Listar().size(), 1);

    propio.Actualizar(1, QStringLiteral("Personas por régimen"), QByteArray("{\"tipo\":\"barras\"}"));
    // Without a third argument only the name changes; the definition of number 2 must still read
    // "{}" afterwards.
    propio.Actualizar(2, QStringLiteral("Personas por fondo"));
    EXPECT_EQ(propio.Leer(1).nombre, QStringLiteral("Personas por régimen"));
    EXPECT_EQ(propio.Leer(1).definicion, QByteArray("{\"tipo\":\"barras\"}"));
    EXPECT_EQ(propio.Leer(2).definicion, QByteArray("{}"));

    // A deleted number is not reused while a higher one stands.
    propio.Eliminar(1);
    // Number 2 is the highest left, so the next is 3; filling the first gap would give 1.
    EXPECT_EQ(propio.Insertar(QStringLiteral("Nueva"), QByteArray("{}")), 3);
    EXPECT_THROW(propio.Leer(1), EDatabaseError);
    // Deleting what is no longer there is an error, not a silent success, just as reading it is.
    EXPECT_THROW(propio.Eliminar(1), EDatabaseError);
    EXPECT_EQ(otroCaso.Leer(1).nombre, QStringLiteral("De otro programa"));

    // No name, only blanks, and 51 characters, which is too long. Each is refused before a row is
    // written, so the list keeps its two graphs, numbers 2 and 3.
    for (const QString &malo : {QString(), QStringLiteral("   "), QString(51, QLatin1Char('x'))})
        EXPECT_THROW(propio.Insertar(malo, QByteArray("{}")), EConvertError);
    EXPECT_EQ(propio.Listar().size(), 2);
    EXPECT_THROW(AlmacenGraficas(nullptr, QStringLiteral("ZNmDipre")), EDatabaseError);
}

TEST(DlgGraficas, EditChangesTheDefinitionOverTheSavedColumnsAndDeleteAsksFirst)
{
    QString omitir;
    std::unique_ptr<SDCOMConnection> conexion = conectar(SqlEngine::SQLite, omitir);
    AlmacenGraficas almacen(conexion.get(), QStringLiteral("ZNmDipre"), QStringLiteral("DEMO"));
    EXPECT_THROW(AlmacenGraficas(conexion.get(), QStringLiteral("ZNmDipre")).Insertar(QStringLiteral("Sin usuario"), QByteArray("{}")),
                 EDatabaseError);
    DefinicionGrafica d;
    d.categoria = QStringLiteral("REG_AFIL");
    d.valores = {{"SEM_COTO", Funcion::Suma}};
    d.columnas = {{"REG_AFIL", TipoColumna::Texto}, {"SEM_COTO", TipoColumna::Numero}};
    almacen.Insertar(QStringLiteral("Semanas"), d.ToJson());
    almacen.Insertar(QStringLiteral("Otra"), QByteArray());

    DlgGraficas editar(almacen, DlgGraficas::Modo::Editar);
    ASSERT_EQ(hijo<QListWidget>(editar, "LstGraficas")->count(), 2);
    {
        // On a 1366×768 screen, every text whole.
        const QStringList recortados = test::TextosRecortados(editar) + test::VistasRecortadas(editar);
        EXPECT_TRUE(recortados.isEmpty()) << recortados.join(QLatin1Char('\n')).toStdString();
        EXPECT_LE(editar.width() + 16, 1366);
        EXPECT_LE(editar.height() + 70, 768);
        editar.hide();
    }
    EXPECT_FALSE(hijo<QPushButton>(editar, "BtnEliminar")->isVisibleTo(&editar));
    hijo<QListWidget>(editar, "LstGraficas")->setCurrentRow(0);
    QString columnas;
    QTimer::singleShot(0, [&] {
        auto *w = qobject_cast<FrmGrafica *>(QApplication::activeModalWidget());
        ASSERT_NE(w, nullptr);
        for (int i = 0; i < w->CmbCategoria->count(); ++i)
            columnas += w->CmbCategoria->itemText(i) + QLatin1Char(' ');
        w->CmbTipo->setCurrentIndex(w->CmbTipo->findData(int(TipoGrafica::Torta)));
        w->EdtTitulo->setText(QStringLiteral("Semanas por régimen"));
        w->BtnGuardar->click();
    });
    editar.CambiarDefinicion();
    EXPECT_EQ(columnas, QStringLiteral("REG_AFIL SEM_COTO "));
    const DefinicionGrafica nueva = DefinicionGrafica::FromJson(almacen.Leer(1).definicion);
    EXPECT_EQ(nueva.tipo, TipoGrafica::Torta);
    EXPECT_EQ(nueva.titulo, QStringLiteral("Semanas por régimen"));
    EXPECT_EQ(nueva.valores, d.valores);
    EXPECT_EQ(almacen.Leer(1).nombre, QStringLiteral("Semanas"));
    EXPECT_TRUE(editar.Cambio());
    // A graph saved without its columns cannot be redefined here: nothing of it changes.
    hijo<QListWidget>(editar, "LstGraficas")->setCurrentRow(1);
    EXPECT_THROW(editar.CambiarDefinicion(), EConvertError);
    EXPECT_TRUE(almacen.Leer(2).definicion.isEmpty());
    hijo<QListWidget>(editar, "LstGraficas")->setCurrentRow(0);
    hijo<QLineEdit>(editar, "EdtNombre")->setText(QStringLiteral("   "));
    EXPECT_THROW(editar.Renombrar(), EConvertError);
    EXPECT_EQ(almacen.Leer(1).nombre, QStringLiteral("Semanas"));

    // Delete: nothing goes when the user says no; both go when asked for both and he says yes.
    DlgGraficas eliminar(almacen, DlgGraficas::Modo::Eliminar);
    QStringList preguntas;
    bool respuesta = false;
    eliminar.Confirmar = [&](const QString &texto) {
        preguntas << texto;
        return respuesta;
    };
    hijo<QListWidget>(eliminar, "LstGraficas")->selectAll();
    eliminar.Eliminar();
    EXPECT_EQ(almacen.Listar().size(), 2);
    EXPECT_FALSE(eliminar.Cambio());
    respuesta = true;
    hijo<QListWidget>(eliminar, "LstGraficas")->selectAll();
    eliminar.Eliminar();
    EXPECT_EQ(preguntas.value(1), QStringLiteral("¿Desea eliminar las 2 gráficas seleccionadas?"));
    EXPECT_TRUE(almacen.Listar().isEmpty());
    EXPECT_EQ(hijo<QListWidget>(eliminar, "LstGraficas")->count(), 0);
    EXPECT_THROW(eliminar.Eliminar(), EConvertError);
}

// The lambda gives the engine's name as the test suffix; Google Test accepts only letters, digits
// and underscores there, and each name must be different.
INSTANTIATE_TEST_SUITE_P(Motores, AlmacenGraficasTest, ::testing::Values(SqlEngine::SQLite, SqlEngine::PostgreSQL),
                         [](const auto &info) { return info.param == SqlEngine::SQLite ? std::string("SQLite") : std::string("PostgreSQL"); });

} // namespace
