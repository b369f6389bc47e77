#include "suite/host/ModuloZelto.h"

#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoInstall.h"
#include "suite/siblings/BstrText.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>

namespace zelto {

namespace {

// The pointer leads into the QString's own null-terminated buffer, so it holds only while that
// string lives unchanged.
const char16_t *texto(const QString &valor) { return reinterpret_cast<const char16_t *>(valor.utf16()); }

} // namespace

void TValoresLanzamiento::Limpiar()
{
    Clave.fill(QChar(u'\0'));
    *this = TValoresLanzamiento();
}

TModuloZelto::~TModuloZelto() { Cerrar(); }

// Spaces around the code are dropped: " ZNmDipre " gives "libZNmDipre.so". Whether the file exists
// is not checked here.
QString TModuloZelto::ArchivoDePrograma(const QString &codigoPrograma, const QString &carpeta)
{
    const QString dir = carpeta.isEmpty() ? ZeltoInstall::LibraryFolder() : carpeta;
    return QDir(dir).filePath(QStringLiteral("lib") + codigoPrograma.trimmed() + QStringLiteral(".so"));
}

void TModuloZelto::Abrir(const QString &archivo)
{
    Cerrar();
    if (!QFileInfo::exists(archivo))
        throw Exception(QStringLiteral("No se encuentra la biblioteca del programa \"%1\".").arg(archivo));
    m_biblioteca.setFileName(archivo);
    if (!m_biblioteca.load())
        throw Exception(QStringLiteral("No se pudo cargar la biblioteca del programa \"%1\": %2")
                            .arg(archivo, m_biblioteca.errorString()));

    TExportaciones e;
    QStringList faltan;
    const auto buscar = [&](auto &destino, const char *nombre) {
        destino = reinterpret_cast<std::remove_reference_t<decltype(destino)>>(m_biblioteca.resolve(nombre));
        if (!destino)
            faltan << QString::fromLatin1(nombre);
    };
    buscar(e.ZOpLoadDll, "ZOpLoadDll");
    buscar(e.ZOpLoadDllW, "ZOpLoadDllW");
    buscar(e.ZOpUnLoadDll, "ZOpUnLoadDll");
    buscar(e.PFormCreate, "PFormCreate");
    buscar(e.CambiarAltura, "CambiarAltura");
    buscar(e.CambiarTamano, "CambiarTamano");
    buscar(e.CambiarTamanoW, "CambiarTamanoW");
    buscar(e.getServerGuidNet, "getServerGuidNet");
    buscar(e.getServerNameNet, "getServerNameNet");
    buscar(e.getServerPublicT, "getServerPublicT");
    buscar(e.getServerGuidNetW, "getServerGuidNetW");
    buscar(e.getServerNameNetW, "getServerNameNetW");
    buscar(e.getServerPublicTW, "getServerPublicTW");
    e.ZNmDipreEstado = reinterpret_cast<FnEstado>(m_biblioteca.resolve("ZNmDipreEstado"));
    e.ZOpConfirmarCierre = reinterpret_cast<FnConfirmar>(m_biblioteca.resolve("ZOpConfirmarCierre"));
    if (!faltan.isEmpty()) {
        m_biblioteca.unload();
        throw Exception(QStringLiteral("La biblioteca \"%1\" no tiene %2 \"%3\"; el programa no se puede abrir.")
                            .arg(archivo,
                                 faltan.size() == 1 ? QStringLiteral("la función") : QStringLiteral("las funciones"),
                                 faltan.join(QStringLiteral("\", \""))));
    }
    m_exportaciones = e;
}

std::uint32_t TModuloZelto::Lanzar(const TValoresLanzamiento &v)
{
    if (!Abierto())
        throw Exception(QStringLiteral("No hay un programa abierto para lanzar."));
    if (m_lanzado)
        throw Exception(QStringLiteral("El programa ya está en ejecución."));
    // Set before the call, so that Cerrar still makes the unload call if loading throws or Cerrar
    // is reached while it runs.
    m_lanzado = true;
    return m_exportaciones.ZOpLoadDllW(v.Reservado, texto(v.Protocolo), texto(v.Sesion), texto(v.Servidor),
                                       texto(v.Usuario), texto(v.Clave), texto(v.Permisos), texto(v.Condiciones),
                                       texto(v.InfoMenu));
}

void TModuloZelto::CambiarTamano(int alto, int ancho)
{
    if (m_lanzado)
        m_exportaciones.CambiarTamano(alto, ancho);
}

bool TModuloZelto::PuedeCerrar()
{
    if (!Abierto() || !m_lanzado || !m_exportaciones.ZOpConfirmarCierre)
        return true;
    return m_exportaciones.ZOpConfirmarCierre() != 0;
}

void TModuloZelto::Cerrar()
{
    if (!Abierto())
        return;
    if (m_lanzado)
        m_exportaciones.ZOpUnLoadDll();
    m_lanzado = false;
    // Objects of the module that asked to be deleted later go now, while their code is still mapped.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_exportaciones = TExportaciones();
    m_biblioteca.unload();
}

QString TModuloZelto::LeerBstr(FnServidorBstr funcion) const
{
    if (!Abierto())
        return QString();
    // The exported function hands over a BSTR that this side frees, after its text has been
    // converted.
    BSTR valor = nullptr;
    funcion(&valor);
    const QString texto = BstrToQString(valor);
    SysFreeString(valor);
    return texto;
}

QString TModuloZelto::ServidorGuid() const { return LeerBstr(m_exportaciones.getServerGuidNet); }
QString TModuloZelto::ServidorNombre() const { return LeerBstr(m_exportaciones.getServerNameNet); }
QString TModuloZelto::ServidorToken() const { return LeerBstr(m_exportaciones.getServerPublicT); }

} // namespace zelto
