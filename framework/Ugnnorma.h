#pragma once
// Unit Ugnnorma: the session values every screen of the master form reads, the launch values the
// module hands over, and the text-building rules of the master form as free functions (permission
// decoding, the status line, the alias of the main table, the launch conditions, the local help
// page, the error kinds), so that each can be tested without a window.

#include "platform/core/Variant.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>

namespace zelto {

class Exception;

// ---- Launch values ----------------------------------------------------------------------------------

//! A server registration: class GUID and ProgID.
struct TRegistroServidor
{
    QString GUID;
    QString ProgID;
};

//! The launch values of the load call as the master form reads them, with the server registration.
//! The module fills it (EstablecerCargaMaestro) before the form is first shown.
struct TCargaMaestro
{
    QString Protocolo;   //!< launch value 2: "DCOM" or the alternative registration's protocol
    QString Sesion;      //!< launch value 3: login element 0
    QString Servidor;    //!< launch value 4: server computer, second argument of Set_Appserver
    QString Usuario;     //!< launch value 5
    QString Clave;       //!< launch value 6: never logged or shown
    QString Permisos;    //!< launch value 7 (becomes gStPermiso)
    QString Condiciones; //!< launch value 8, already reduced (becomes gStCondiciones)
    QString VersionMenu; //!< first part of launch value 9
    QString FechaMenu;   //!< second part of launch value 9 (re-formatted at start-up)
    TRegistroServidor ServidorDCOM;
    TRegistroServidor ServidorAlterno;
    QString TokenPublico;
};

//! The launch values in force.
TCargaMaestro &CargaMaestro();
//! Takes the launch values: also sets gStPermiso and gStCondiciones.
void EstablecerCargaMaestro(const TCargaMaestro &carga);

// ---- Session values (one set per loaded module) --------------------------------------------------

extern QString gStCodiProg;          //!< program code, set by the module form before start-up
extern QString gStCodiUsua;
extern QString gStUsuaWindows;
extern QString gStClaveUsua;
extern QString gStPermiso;
extern int gSmPosTipo;               //!< 1-based position of the type letter; 0 none
extern QString gStCodiEmprSesion;
extern QString gStCodiEmprLanzamiento; //!< the launch company, kept apart for the panel colours
extern QString gStTipoUsua;
extern bool gBoAuditor;
extern QString gStPermModificar;
extern QString gStPermAdicionar;
extern QString gStPermEliminar;
extern QString gStPermConsultar;
extern QString gStPermImprimir;
extern QString gStIPLocal;
extern QString gStCondiciones;
extern bool gBoCondicionInicial;
extern QStringList gLsVariablesFlags;
extern QString gStSqlBase;           //!< master command text captured at each company change
extern bool gBoCambioColorGrilla;    //!< the grid colours changed in this session
extern QVector<Variant> gArRegistroCopia; //!< the record clipboard

//! Clears every session value (unload, tests).
void RestablecerSesionMaestro();

// ---- Permissions ----------------------------------------------------------------------------------

//! 1-based position of the type letter: the first "C" of the text; only when there is none the first
//! "D"; only then the first "A". 0 when none occurs.
int PosicionTipoUsuario(const QString &permiso);

//! The nine effective letters P1..P9 and the auditor flag.
struct TPermisos
{
    std::array<QString, 9> P{QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                             QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N"),
                             QStringLiteral("N"), QStringLiteral("N"), QStringLiteral("N")};
    bool Auditor = false;
    const QString &operator[](int k) const { return P[k - 1]; }   //!< k = 1..9
    QString &operator[](int k) { return P[k - 1]; }
};

//! The decoding of a permission text with the type letter at `posTipo`: type "C" takes the letters as
//! they stand (an absent one is empty), "A" browse and print only, "D" full record rights and the
//! group letters; anything else denies everything.
TPermisos DecodificarPermisosTexto(const QString &permiso, int posTipo);

//! What the permissions do to the form (the order of AplicarPermisos already folded in).
struct TEfectoPermisos
{
    TPermisos Efectivos;        //!< after "no browse" forced edit and print off
    bool OcultarNavegacion = false;   //!< First, Prior, Next, Last
    bool DeshabilitarQbe = false;
    bool SinAutoEdit = false;
    bool OcultarEditar = false;
    bool OcultarInsertar = false;
    bool OcultarEliminar = false;
    bool DeshabilitarImpresion = false;
    bool SoloLectura = false;   //!< P1, P2 and P3 denied: Post and Cancel hidden, dataset read-only
    bool BorradoGrupo = false, BorradoGrupoRegistro = false, BorradoGrupoGeneral = false;
    bool ActualizacionGrupo = false, ActualizacionGrupoRegistro = false, ActualizacionGrupoGeneral = false;
};

TEfectoPermisos EfectoPermisos(const TPermisos &permisos);

// ---- Login arrays -----------------------------------------------------------------------------------

//! The eight elements of ProgramLogin's request. Fails with EConvertError when the session company is
//! not an integer.
Variant ConstruirLoginRequest(const QString &sesion, const QString &usuario, const QString &clave,
                              const QString &tipo, const QString &empresa, const QString &programa,
                              const QString &ip, const QString &protocolo);

//! The login result as the form reads it.
struct TLoginResult
{
    QString Motor, Base, Servidor, MensajeBloqueo;
    bool Bloqueado = false;
    bool TienePermisoEmpresas = false;
    QString Codigos, Nombres;
    QString SvrVersion, SvrDate, Permiso;
    int Elemento12 = 0;
    QString FormatoFecha;
    int CantHilos = 1;
    bool Traza = false;
};

//! Reads the result array; elements 14 and 15 only when present (a thread count 0 reads as 1).
TLoginResult LeerLoginResult(const Variant &resultado);

//! The company pairs of the selector: codes and names split at commas, as many pairs as codes.
QVector<QPair<QString, QString>> ParesEmpresas(const QString &codigos, const QString &nombres);

// ---- Status line ----------------------------------------------------------------------------------

//! "    Motor :E  Base :D  Servidor : S     Protocolo: P" (for "ORA" the database goes in the
//! Servidor slot and Base is empty).
//! The server the status line names: the one the login answered, or over the network, where that
//! answer is only "LOCAL", the application server of the launch.
QString ServidorLineaEstado(const QString &servidorRespondido, const TCargaMaestro &carga);
QString TextoLineaEstado(const QString &motor, const QString &base, const QString &servidor,
                         const QString &protocolo);
//! Red for "ORA", blue for "MSSQL", dark green for "PG", yellow in trace mode; invalid for others.
QColor ColorMotor(const QString &motor, bool traza);

// ---- Alias and launch conditions -----------------------------------------------------------------

//! The alias that the command text gives its main table ("" when none qualifies).
QString AliasTablaMaestra(const QString &commandText, const QString &mainTable);

//! Whether a field name (upper case) occurs in the upper-cased, trimmed condition text.
bool CondicionNombraCampo(const QString &condiciones, const QStringList &campos);

//! One piece "column = value" of the launch conditions.
struct TCondicionInicial
{
    QString Columna;     //!< upper case, without table qualifier
    QString Valor;       //!< as written, quotes removed
    bool Mayusculas = false;   //!< the piece compares UPPER(column)
};

//! Splits the launch conditions at each "AND" (empty pieces dropped) and reads every piece of the form
//! column = value (optionally UPPER(column) = value); other pieces are left out.
QVector<TCondicionInicial> SepararCondiciones(const QString &condiciones);

// ---- Help and errors ------------------------------------------------------------------------------

//! The help folder: the "ServidorWeb" value followed by "\Ayudas", or "C:\Zelto\Ayuda" for "ERROR".
QString CarpetaAyuda(const QString &servidorWeb);
//! The lines of the local error page.
QStringList PaginaErrorAyuda(const QString &tituloFabricante, const QString &detalle);
//! The maker's caption (hint line, page title).
QString CaptionFabricante();

//! The kind letter of an error for the display: "R" out of resources, "D" database, "C" conversion,
//! "X" any other error, "G" no error object.
QString LetraTipoError(const Exception *error);

//! The number of the saved object of a tool-menu entry: the caption up to its first blank, trimmed,
//! without its first "&", as an integer (EConvertError when that is no number).
int NumeroDeMenu(const QString &caption);

} // namespace zelto
