#pragma once
// The registration of the application server the module needs: the DCOM server and the alternative
// one, each a class GUID and a ProgID, and the alternative server's public key token. The GUIDs are a
// deployment setting shared with the server installation: "<Zelto root>/Version/Servidores.ini",
// section "ZNmDipre", keys "ServidorDCOM" and "ServidorAlterno", each "{8-4-4-4-12 hex}".

#include <QString>

namespace zelto {

struct TServidorRegistro
{
    QString Guid;    //!< "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}", empty when not configured
    QString ProgId;
};

struct RegistroServidor
{
    TServidorRegistro ServidorDCOM;
    TServidorRegistro ServidorAlterno;
    QString TokenPublico;
    //! Problems found in the settings (a missing file, a malformed GUID); empty when none.
    QString Advertencia;

    //! The settings file ("<Zelto root>/Version/Servidores.ini").
    static QString ArchivoConfiguracion();
    //! Reads the settings; a missing file or a malformed GUID leaves that GUID empty and says so.
    static RegistroServidor Leer();
    //! Whether a text is a class GUID in registry form (38 characters).
    static bool EsGuid(const QString &text);
};

} // namespace zelto
