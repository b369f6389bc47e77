#include "platform/io/ArchivoSeguro.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace zelto {

QString MensajeEscrituraFallida(const QString &archivo, const QString &motivo)
{
    QString texto = MotivoDentroDeFrase(motivo);
    if (texto.endsWith(QLatin1Char('.')))
        texto.chop(1);
    return QStringLiteral("No se pudo escribir el archivo \"%1\": %2.").arg(QDir::toNativeSeparators(archivo), texto);
}

QString MotivoEnlaceAjeno(const QString &enlace)
{
    const QByteArray ruta = QFile::encodeName(enlace);
    struct stat st {};
    if (::lstat(ruta.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return QString();
    const uid_t yo = ::geteuid();
    if (st.st_uid != yo && st.st_uid != 0)
        return QStringLiteral("es un enlace de otro usuario y no se sigue");
    // The kernel's rule for links in shared folders (fs.protected_symlinks), applied whatever the
    // machine's setting: in a sticky folder anyone may write, a link is followed only when its owner is
    // the user or the folder's owner.
    const QByteArray carpeta = QFile::encodeName(QFileInfo(enlace).absolutePath());
    struct stat dir {};
    if (::stat(carpeta.constData(), &dir) != 0)
        return QStringLiteral("no se pudo revisar la carpeta del enlace");
    if ((dir.st_mode & S_ISVTX) && (dir.st_mode & S_IWOTH) && st.st_uid != yo && st.st_uid != dir.st_uid)
        return QStringLiteral("es un enlace en una carpeta compartida y no se sigue");
    return QString();
}

void ComprobarDestinoArchivo(const QString &archivo)
{
    const QByteArray ruta = QFile::encodeName(archivo);
    struct stat enlace {};
    if (::lstat(ruta.constData(), &enlace) != 0)
        return;  // nothing there yet
    if (S_ISLNK(enlace.st_mode)) {
        const QString ajeno = MotivoEnlaceAjeno(archivo);
        if (!ajeno.isEmpty())
            throw EInOutError(MensajeEscrituraFallida(archivo, ajeno));
    }
    struct stat destino {};
    // stat() follows the link: a link to nothing, or to something not a regular file, is refused too.
    if (::stat(ruta.constData(), &destino) != 0 || !S_ISREG(destino.st_mode))
        throw EInOutError(MensajeEscrituraFallida(archivo, QStringLiteral("ya existe y no es un archivo normal")));
}

namespace {

//! Qt's reason for a failed file operation, or the system's one where Qt has only "Unknown error".
QString motivoDe(const QFileDevice &file)
{
    const int numero = errno;
    const QString texto = file.errorString();
    if ((texto.isEmpty() || texto.startsWith(QLatin1String("Unknown error"), Qt::CaseInsensitive)
         || texto.startsWith(QStringLiteral("Error desconocido"), Qt::CaseInsensitive)) && numero != 0)
        return MotivoDeErrno(numero);
    return texto;
}

//! Where the bytes go: the file a link that passed the checks points at, resolved now, so that a link
//! swapped after the check does not redirect the write; the path itself otherwise.
QString destinoFijo(const QString &archivo)
{
    const QFileInfo info(archivo);
    if (!info.isSymLink())
        return archivo;
    const QString real = info.canonicalFilePath();
    if (real.isEmpty())
        throw EInOutError(MensajeEscrituraFallida(archivo, QStringLiteral("ya existe y no es un archivo normal")));
    return real;
}

} // namespace

TArchivoCompleto::TArchivoCompleto(const QString &archivo, QFileDevice::Permissions permisos) : m_archivo(archivo)
{
    ComprobarDestinoArchivo(archivo);
    m_file = std::make_unique<QSaveFile>(destinoFijo(archivo));
    errno = 0;
    if (!m_file->open(QIODevice::WriteOnly))
        throw EInOutError(MensajeEscrituraFallida(archivo, motivoDe(*m_file)));
    if (permisos && !m_file->setPermissions(permisos))
        throw EInOutError(MensajeEscrituraFallida(archivo, m_file->errorString()));
}

TArchivoCompleto::~TArchivoCompleto() = default;  // not confirmed: QSaveFile drops the temporary file

QIODevice &TArchivoCompleto::Dispositivo() { return *m_file; }

void TArchivoCompleto::Confirmar()
{
    // The buffer is flushed here, where a failure is seen: commit() flushes too, but does not look at
    // that flush's result, and a full disk would put an empty or cut file in place of the old one.
    errno = 0;
    if (!m_file->flush() || m_file->error() != QFileDevice::NoError)
        throw EInOutError(MensajeEscrituraFallida(m_archivo, motivoDe(*m_file)));
    // Written to the disk before it takes the old file's place: a full disk found only at close (some
    // file systems reserve blocks lazily) fails here, with the old file still in place.
    if (::fsync(m_file->handle()) != 0 && errno != EINVAL && errno != EROFS)
        throw EInOutError(MensajeEscrituraFallida(m_archivo, MotivoDeErrno(errno)));
    errno = 0;
    if (!m_file->commit())
        throw EInOutError(MensajeEscrituraFallida(m_archivo, motivoDe(*m_file)));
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
            errno = 0;
            if (device.write(contenido) != contenido.size()) {
                const auto *file = qobject_cast<QFileDevice *>(&device);
                throw EInOutError(MensajeEscrituraFallida(archivo, file ? motivoDe(*file) : device.errorString()));
            }
        },
        permisos);
}

} // namespace zelto
