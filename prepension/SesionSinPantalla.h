#pragma once
// What the programs without a screen (zelto-report, zelto-avisos) share: the login to the application
// server as the user they run as, in-process on a SQLite file or through the network server, the
// companies that login grants, and the plain values the rules read of the form and of the report dialog.

#include "library/GnLibre.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"
#include "prepension/DNmDipre.h"
#include "prepension/INmDipreContexto.h"

#include <QList>
#include <QString>

class QCommandLineOption;
class QCommandLineParser;

namespace zelto {

class SDCOMConnection;

//! The module's program code, the one the permissions of the job's user are read for.
QString ProgramaSinPantalla();

//! Logs the connection in for the module's program as `usuario`: the in-process server on `baseDatos`
//! (empty: the server's default file) when `equipo` is empty, else the network server at `equipo`
//! ("host" or "host:port", with the registration settings of Version/Servidores.ini). Returns the
//! login result; the server's refusal passes as Exception with its message, the database's own reason
//! (SQLite's, in Spanish, beginning in small letters) inside a sentence that names the file.
Variant IngresarSinPantalla(SDCOMConnection &conexion, const QString &baseDatos, const QString &equipo,
                            const QString &usuario, const QString &clave, int empresa);

//! The companies the login result grants, in the server's order (empty: none).
QList<int> EmpresasDelIngreso(const Variant &resultado);

//! The company asked for, else the user's first; it must be one of the user's (Exception otherwise).
int EmpresaDelIngreso(const Variant &resultado, int pedida);

//! What the rules read of the module form and of the report dialog, as plain values.
struct TContextoSinPantalla : INmDipreContexto, INmDipreReporteContexto
{
    QString empresa;
    QString usuario;
    SClientDataSet *temporal = nullptr;
    bool actualizar = false;
    TDateTime corte = 0;

    QString CodigoEmpresaActual() const override { return empresa; }
    QString CodiUsua() const override { return usuario; }
    SClientDataSet *ConsultaTemporal() override { return temporal; }
    bool ChkActualizarMarcado() const override { return actualizar; }
    QString EdtFechaTexto() const override;
    TDateTime gDtFecha() const override { return corte; }
};

//! The data module of one company on the connection, with the form's scratch dataset and the
//! context the rules read; the register is not opened.
struct TModuloSinPantalla
{
    TModuloSinPantalla(SDCOMConnection &conexion, int empresa, const QString &usuario, TDateTime corte, bool actualizar = false);

    SClientDataSet temporal;
    TContextoSinPantalla contexto;
    TDtmGnLibre gnLibre;
    TDtmNmDipre dtm;
};

//! The SQLite file of --base: taken from the folder the command runs in, as a shell user expects; an
//! empty value, a folder or a missing file is refused with Exception. Returns the absolute path.
QString LeerBase(const QString &valor);

//! The network server of --equipo (the option's value; empty when it is not given): an empty value,
//! or --base beside it, is refused with Exception (the database is then the server's).
QString LeerEquipo(const QCommandLineParser &parser, const QCommandLineOption &equipo, const QCommandLineOption &base);

//! A cut-off date typed on a command line: yyyy-MM-dd or the short date format; else Exception.
TDateTime LeerFechaCorte(const QString &texto);

} // namespace zelto
