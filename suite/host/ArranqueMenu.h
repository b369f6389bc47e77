#pragma once
// How the menu starts: its command line, and the demo start that logs the demo user in from the demo
// settings the demo database generator wrote. The password is never taken from the command line.

#include <QString>
#include <QStringList>

namespace zelto {

struct TOpcionesMenu
{
    bool Demo = false;
    QString BaseDatos;       //!< the SQLite file; empty: the server's default file
    //! The computer of the network application server (--equipo, else the setting Equipo of
    //! [ServidorRed] in "<Zelto root>/Version/Servidores.ini"); empty: the in-process server.
    QString Equipo;
    QString Condiciones;     //!< conditions for the program opened
    int Empresa = -1;        //!< company to select at once (-1: the first)
    QString Programa;        //!< program to open at once after the login (empty: none)
    QString CarpetaProgramas;
    QString Texto;           //!< what --help or --version print (the menu then ends at once)
};

//! The computer of the network application server in the settings (empty: none configured).
QString EquipoConfigurado();

//! The options of the command line (`argumentos` includes the program name). Fails with Exception
//! for an unknown option or a company that is not a number.
TOpcionesMenu LeerOpciones(const QStringList &argumentos);

//! The demo settings: [Demo] BaseDatos, Usuario, Clave, Empresa, Programa of "<Zelto root>/demo.ini".
struct TDatosDemo
{
    QString Archivo;
    QString BaseDatos;
    QString Usuario;
    QString Clave;
    int Empresa = 1;
    QString Programa;
};

//! Reads the demo settings. Fails with Exception when the file or its user is missing.
TDatosDemo LeerDatosDemo();

//! Whether the Zelto root has the demo settings (the demo database was made there).
bool HayDatosDemo();

//! Makes the demo database and its settings in the Zelto root (as zelto-demodb does with no options)
//! when there is none; an existing database is never replaced. Fails with Exception.
void CrearDatosDemo();

} // namespace zelto
