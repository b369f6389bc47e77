#include "module/RegistroServidor.h"

#include "platform/core/Exceptions.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace zelto {

namespace {

const QString kSeccion = QStringLiteral("ZNmDipre");

} // namespace

QString RegistroServidor::ArchivoConfiguracion()
{
    return ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Version\\Servidores.ini"));
}

bool RegistroServidor::EsGuid(const QString &text)
{
    static const QRegularExpression guid(
        QStringLiteral("^\\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\}$"));
    return guid.match(text).hasMatch();
}

RegistroServidor RegistroServidor::Leer()
{
    RegistroServidor r;
    r.ServidorDCOM.ProgId = QStringLiteral("ZNmDipre.ZNmDipreDmr");
    r.ServidorAlterno.ProgId = QStringLiteral("ZNmDipreBD.ZNmDipre");
    r.TokenPublico = QStringLiteral("3b9d07c4e2a16f58");

    QStringList problemas;
    try {
        const QString archivo = ArchivoConfiguracion();
        if (!QFileInfo::exists(archivo)) {
            problemas << QStringLiteral("No existe el archivo de servidores \"%1\"; los GUID de registro quedan vacíos.").arg(archivo);
        } else {
            const TIniFile ini(archivo);
            for (auto [clave, destino] : {std::pair{QStringLiteral("ServidorDCOM"), &r.ServidorDCOM.Guid},
                                          std::pair{QStringLiteral("ServidorAlterno"), &r.ServidorAlterno.Guid}}) {
                const QString valor = ini.ReadString(kSeccion, clave, QString()).trimmed();
                if (EsGuid(valor))
                    *destino = valor;
                else
                    problemas << QStringLiteral("El GUID \"%1\" de la sección [%2] de \"%3\" no es válido o falta.")
                                     .arg(clave, kSeccion, archivo);
            }
        }
    } catch (const Exception &e) {
        problemas << e.Message();
    }
    r.Advertencia = problemas.join(QLatin1Char(' '));
    return r;
}

} // namespace zelto
