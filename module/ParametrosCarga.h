#pragma once
// The launch values the menu hands over in the load call, kept for the module's life.

#include <QString>

namespace zelto {

struct ParametrosCarga
{
    QString Protocolo;    //!< "DCOM", or the protocol of the alternative registration
    QString Sesion;       //!< the host's session text, sent unchanged at login
    QString Servidor;     //!< the application server's computer
    QString Usuario;      //!< the user's code
    QString Clave;        //!< the user's password: never logged, shown or written anywhere
    QString Permisos;     //!< company code, user type letter, nine permission letters
    QString Condiciones;  //!< launch conditions, already reduced
    QString VersionMenu;  //!< first part of the menu information: the host's version
    QString FechaMenu;    //!< second part: a date-time text

    //! Empties every value; the password is overwritten first.
    void Clear();
};

//! "version;fecha" split at the first ";": a missing second part is empty.
void SepararInfoMenu(const QString &infoMenu, QString &versionMenu, QString &fechaMenu);

} // namespace zelto
