// The general library data module: its one instance, the components it owns and its own database
// connection.

#include "library/GnLibre.h"
#include "library/GnLibreInterno.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/direct/SDatabase.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"

namespace zelto {

namespace {

SClientDataSet *crearBusqueda(QObject *owner, const char *nombre, const char *sentencia, const char *filtro)
{
    auto *qry = new SClientDataSet(owner);
    qry->SetName(QString::fromLatin1(nombre));
    qry->SetCommandText(QString::fromLatin1(sentencia));
    qry->SetFilter(QString::fromLatin1(filtro));
    qry->SetFiltered(true);
    return qry;
}

} // namespace

TDtmGnLibre::TDtmGnLibre(QObject *parent) : QObject(parent)
{
    setObjectName(QStringLiteral("DtmGnLibre"));

    DBGnLibre = new SDatabase(this);
    DBGnLibre->setObjectName(QStringLiteral("DBGnLibre"));
    DBGnLibre->AfterConnect = [this](SDatabase *sender) { DBGnLibreAfterConnect(sender); };

    // The statements are those of the lookups as the server's political-division tables hold them.
    QryPais = crearBusqueda(this, "QryPais", "select * from gn_paise", "cod_pais > 0");
    QryDpto = crearBusqueda(this, "QryDpto", "select  cod_pais,cod_dpto,nom_mpio from gn_divip where  cod_mpio =  0",
                            "cod_dpto > 0");
    QryMpio = crearBusqueda(this, "QryMpio",
                            "select   cod_pais,cod_dpto,cod_mpio,nom_mpio from gn_divip where   cod_mpio  >  0 "
                            "and cod_loca = 0",
                            "cod_mpio > 0");
    QryLoca = crearBusqueda(this, "QryLoca",
                            "select cod_pais,cod_dpto,cod_mpio,cod_loca,nom_mpio from gn_divip where cod_loca > 0",
                            "cod_loca > 0");

    QryTemporal = new SQuery(this);
    QryTemporal->SetName(QStringLiteral("QryTemporal"));
    QryTemporal->SetDatabase(DBGnLibre);

    crearComponentesLog();

    CargarConexion();
}

TDtmGnLibre::~TDtmGnLibre() = default;

QString TDtmGnLibre::ArchivoConexion()
{
    return ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\GnLibre.ini"));
}

void TDtmGnLibre::CargarConexion()
{
    DBGnLibre->Close();
    const TIniFile ini(ArchivoConexion());
    const QString seccion = QStringLiteral("DBGnLibre");
    DBGnLibre->SetDriverName(ini.ReadString(seccion, QStringLiteral("DriverID"), QStringLiteral("MSSQL")).trimmed());
    DBGnLibre->Params.Clear();
    for (const char *clave : {"Server", "Database", "User_Name", "Password", "Port"}) {
        const QString nombre = QString::fromLatin1(clave);
        QString valor = ini.ReadString(seccion, nombre, QString());
        // A SQLite database is a file: a path written the Windows way lies under the Zelto root.
        if (nombre == QLatin1String("Database") && !valor.isEmpty() && DBGnLibre->IsSQLite())
            valor = ZeltoPaths::Resolve(valor);
        if (!valor.isEmpty())
            DBGnLibre->Params.SetValue(nombre, valor);
    }
}

QStringList gnlibre::SentenciasAlConectar(const QString &motor)
{
    const QString m = motor.toUpper();
    if (m == QLatin1String("MSSQL"))
        return {QStringLiteral("SET NOCOUNT OFF"), QStringLiteral("SET DATEFORMAT dmy")};
    if (m == QLatin1String("ORA"))
        return {QStringLiteral("ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'")};
    // Date literals written into the library's statements read day first, as on the other engines.
    if (m == QLatin1String("PG"))
        return {QStringLiteral("SET DateStyle = 'ISO, DMY'")};
    // SQLite keeps dates as ISO text and has no session settings to make.
    return {};
}

void TDtmGnLibre::DBGnLibreAfterConnect(SDatabase *Sender)
{
    if (!Sender)
        return;
    for (const QString &sentencia : gnlibre::SentenciasAlConectar(Sender->DriverName()))
        Sender->ExecSQL(sentencia);
}

} // namespace zelto
