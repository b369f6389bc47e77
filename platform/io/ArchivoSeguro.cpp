#include "platform/io/ArchivoSeguro.h"

#include "platform/core/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <sys/stat.h>

namespace zelto {

QString MensajeEscrituraFallida(const QString &archivo, const QString &motivo)
{
    QString texto = motivo.trimmed();
    if (texto.endsWith(QLatin1Char('.')))
        texto.chop(1);
    return QStringLiteral("No se pudo escribir el archivo \"%1\": %2.").arg(QDir::toNativeSeparators(archivo), texto);
}

void ComprobarDestinoArchivo(const QString &archivo)
{
    const QByteArray ruta = QFile::encodeName(archivo);
    struct stat enlace {};
    if (::lstat(ruta.constData(), &enlace) != 0)
        return;  // nothing there yet
    struct stat destino {};
    // stat() follows the link: a link to nothing, or to something not a regular file, is refused too.
    if (::stat(ruta.constData(), &destino) != 0 || !S_ISREG(destino.st_mode))
        throw EInOutError(MensajeEscrituraFallida(archivo, QStringLiteral("ya existe y no es un archivo normal")));
}

TArchivoCompleto::TArchivoCompleto(const QString &archivo, QFileDevice::Permissions permisos)
    : m_archivo(archivo), m_file(std::make_unique<QSaveFile>(archivo))
{
    ComprobarDestinoArchivo(archivo);
    if (!m_file->open(QIODevice::WriteOnly))
        throw EInOutError(MensajeEscrituraFallida(archivo, m_file->errorString()));
    if (permisos && !m_file->setPermissions(permisos))
        throw EInOutError(MensajeEscrituraFallida(archivo, m_file->errorString()));
}

TArchivoCompleto::~TArchivoCompleto() = default;  // not confirmed: QSaveFile drops the temporary file

QIODevice &TArchivoCompleto::Dispositivo() { return *m_file; }

void TArchivoCompleto::Confirmar()
{
    // The buffer is flushed here, where a failure is seen: commit() flushes too, but does not look at
    // that flush's result, and a full disk would put an empty or cut file in place of the old one.
    if (!m_file->flush() || m_file->error() != QFileDevice::NoError)
        throw EInOutError(MensajeEscrituraFallida(m_archivo, m_file->errorString()));
    if (!m_file->commit())
        throw EInOutError(MensajeEscrituraFallida(m_archivo, m_file->errorString()));
}

void EscribirArchivoCompleto(const QString &archivo, const std::function<void(QIODevice &)> &escribir,
                             QFileDevice::Permissions permisos)
{
    TArchivoCompleto file(archivo, permisos);
    escribir(file.Dispositivo());  // an exception here drops the temporary file: the old one stays
    file.Confirmar();
}

void EscribirArchivoCompleto(const QString &archivo, const QByteArray &contenido, QFileDevice::Permissions permisos)
{
    EscribirArchivoCompleto(
        archivo,
        [&](QIODevice &device) {
            if (device.write(contenido) != contenido.size())
                throw EInOutError(MensajeEscrituraFallida(archivo, device.errorString()));
        },
        permisos);
}

} // namespace zelto
