#pragma once
// zelto-avisos: the notification job. For each company its settings name (and the user it runs as may
// see) it projects the register as of the cut-off with the projection report's rules, compares it with
// what the job told last time (NM_AVISO), and sends the changes to the company's addresses in one
// message (the list as text and as an .xlsx data sheet); only once the message was sent are the
// changes recorded, in one transaction. Nothing changed: nothing is sent. The passwords never come
// from the command line or from the settings: the environment or systemd's credentials give them.

#include "platform/core/DateTime.h"
#include "prepension/AvisosNmDipre.h"
#include "suite/siblings/ZOpCorreo/Correo.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace zelto {

//! One company's section of the settings, "[Empresa <code>]".
struct TAjustesEmpresaAvisos
{
    int empresa = 0;
    QStringList para, copia, oculta;
    int horizonte = 3;       //!< years of the protection horizon (1 to 10)
    int diasCambio = 30;     //!< a projected date that moves by more days than this is told
};

//! The job's settings file (by default "<Zelto root>/Version/Avisos.ini"): section [Correo] the SMTP
//! server (Servidor, Puerto, Seguridad SSL or STARTTLS, Usuario, Remitente, Certificados), section
//! [Avisos] the defaults Horizonte and DiasCambio, one section [Empresa <code>] per company (Para, Copia,
//! Oculta: addresses separated by ";"; Horizonte and DiasCambio for that company).
struct TAjustesAvisos
{
    QString archivo;
    TAjustesSmtp smtp;
    QVector<TAjustesEmpresaAvisos> empresas;
};

//! The settings file's default place.
QString ArchivoAjustesAvisos();
//! Reads the settings. Fails with Exception and a Spanish message naming the file, section and key for
//! a missing file, no company section, a company without addresses, an address that is not valid, a
//! horizon or a number of days out of range, or no mail server.
TAjustesAvisos LeerAjustesAvisos(const QString &archivo);

struct TOpcionesAvisos
{
    QString ayuda;            //!< --help or --version: nothing runs, the text is printed
    QString baseDatos;        //!< the SQLite file (in-process server; empty: the default one)
    QString equipo;           //!< the network server ("host" or "host:port"); empty: in-process
    QString usuario;
    QString clave;
    QString claveCorreo;      //!< the SMTP server's password (empty: none is sent)
    int empresa = -1;         //!< -1: every company of the settings
    TDateTime corte = 0;
    QString ajustes;          //!< the settings file
    bool simular = false;     //!< prints the changes; sends and records nothing
};

//! Reads the command line (`argumentos` includes the program name), the environment (ZELTO_CLAVE,
//! ZELTO_CLAVE_CORREO) and systemd's credentials folder (files "zelto-clave" and "zelto-correo" in
//! $CREDENTIALS_DIRECTORY). Fails with Exception for an unknown option, a date that is not a date, a
//! company that is not a number, a missing user or password.
TOpcionesAvisos LeerOpcionesAvisos(const QStringList &argumentos);

struct TResultadoEmpresaAvisos
{
    int empresa = 0;
    QString nombre;
    int avisos = 0;           //!< changes found
    bool enviado = false;     //!< the message was sent and the changes recorded
    QStringList para;
    QString texto;            //!< the message's text (also when only simulated)
    QString error;            //!< why this company was not told (empty: it was, or nothing changed)
};

struct TResumenAvisos
{
    TDateTime corte = 0;
    QVector<TResultadoEmpresaAvisos> empresas;
    bool Fallo() const;
};

//! Sends one message (TEnvioSmtp::Enviar in the program); throws to refuse.
using TEntregaAvisos = std::function<void(const TMensajeCorreo &)>;

//! Runs the job. The login's refusal passes as Exception; a company that fails (no rights, the
//! server's error, a refused message) is reported in its result and the others still run.
TResumenAvisos EjecutarAvisos(const TOpcionesAvisos &opciones, const TAjustesAvisos &ajustes, const TEntregaAvisos &entregar);

//! The lines printed after a run (a simulated run prints each message's text).
QString TextoResumenAvisos(const TResumenAvisos &resumen, bool simular);

} // namespace zelto
