#pragma once
// The menu application's own session with the application server: the login of the user, his
// companies, the programs he may open with their permission texts, and the launch values of one
// program. The connection is the in-process one (empty computer name) on the SQLite file it is given.

#include "suite/host/ModuloZelto.h"

#include <QString>
#include <QVector>
#include <memory>

namespace zelto {

class SDCOMConnection;

class TSesionMenu
{
public:
    //! Why nothing can be asked at `equipo` when it names a port ("equipo:puerto") that no program
    //! answers at within `esperaMs`; empty when something answers or no port is named.
    static QString NadieResponde(const QString &equipo, int esperaMs = 3000);
    struct TEmpresa
    {
        int Codigo = 0;
        QString Nombre;
    };
    struct TPrograma
    {
        QString Codigo;
        QString Nombre;
        QString Permisos;   //!< the user's permission text on the program for the chosen company
    };

    //! `baseDatos`: the SQLite file of the "LOCAL" protocol (empty: the server's default file).
    //! `equipo`: the computer of the network application server; empty: the in-process server.
    explicit TSesionMenu(QString baseDatos, QString equipo = QString());
    ~TSesionMenu();
    TSesionMenu(const TSesionMenu &) = delete;
    TSesionMenu &operator=(const TSesionMenu &) = delete;

    //! The computer of the network application server ("equipo" or "equipo:puerto"; empty: the
    //! in-process server). A change drops the connection, so the next login reaches the new one.
    QString Equipo() const { return m_equipo; }
    void SetEquipo(const QString &equipo);

    //! The menu's own program code at login.
    static QString ProgramaMenu() { return QStringLiteral("ZELTO"); }
    //! The menu's version, sent as the first part of launch value 9.
    static QString VersionMenu();

    //! Checks the user and password with the server. Fails with Exception carrying the server's
    //! reason, or SinEmpresas() for a user with no company; the session is then not logged in and
    //! keeps no password.
    void Ingresar(const QString &usuario, const QString &clave);
    bool Ingresado() const { return m_ingresado; }
    //! The refusal of a user who may work on no company.
    static QString SinEmpresas(const QString &usuario);
    QString Usuario() const { return m_usuario; }
    QString BaseDatos() const { return m_baseDatos; }
    //! The companies the user may work on (empty: he has none).
    const QVector<TEmpresa> &Empresas() const { return m_empresas; }

    //! The programs with a permission text for the user on `empresa`, by code.
    QVector<TPrograma> Programas(int empresa);

    //! The nine values for opening `programa` on `empresa`: a fresh session text from the server,
    //! the SQLite file, the user and password, the permission text, the conditions and "version;date".
    //! Fails with Exception when the user has no permission text for it.
    TValoresLanzamiento Lanzamiento(const QString &programa, int empresa, const QString &condiciones);

    //! The hand-off value stored with SetParams before a launch: who started which program, when.
    //! It carries nothing secret; its presence tells the module it came through the menu.
    QString ValorEntrega(const QString &programa) const;

    //! Forgets the login (the password is overwritten).
    void Salir();

private:
    SDCOMConnection &Conexion();

    QString m_baseDatos;
    QString m_equipo;
    std::unique_ptr<SDCOMConnection> m_conexion;
    bool m_ingresado = false;
    QString m_usuario;
    QString m_clave;
    QVector<TEmpresa> m_empresas;
};

//! Stores the hand-off value for the module started next (libZOpParams). Fails with Exception when
//! the value cannot be stored.
void EntregarParametros(const QString &valor);

} // namespace zelto
