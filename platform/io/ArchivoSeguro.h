#pragma once
// Files written for the user are whole or not there: the new content goes to a temporary file beside
// the target (QSaveFile) and takes the target's place only when every write succeeded; the old file is
// untouched otherwise. A target that exists and is not a regular file (a device, a FIFO, a folder, a
// link to one of them or to nothing) is refused rather than replaced.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;
class QSaveFile;

namespace zelto {

//! Throws EInOutError when `archivo` exists (or is a link) and is not a regular file, or is a link
//! not to follow (MotivoEnlaceAjeno).
void ComprobarDestinoArchivo(const QString &archivo);

//! Why the link `enlace` must not be followed to write through it; empty when it may be (or is no
//! link). Refused: a link whose owner is neither the user nor root (another user may have planted it
//! where the user writes), and, in a sticky folder anyone may write (/tmp), a link whose owner is
//! neither the user nor the folder's owner — the kernel's protected_symlinks rule, applied here on
//! every machine whatever its setting.
QString MotivoEnlaceAjeno(const QString &enlace);

//! Writes `archivo` whole through `escribir`; an exception from `escribir`, a write error or a full disk
//! leave the old file as it was and throw EInOutError naming the file and the system's reason.
//! `permisos`, when given, are the new file's rights (set before the first byte is written).
void EscribirArchivoCompleto(const QString &archivo, const std::function<void(QIODevice &)> &escribir,
                             QFileDevice::Permissions permisos = {});
void EscribirArchivoCompleto(const QString &archivo, const QByteArray &contenido, QFileDevice::Permissions permisos = {});

//! A file being written whole, for writers that write it over several calls (a PDF page by page): the
//! target is checked and its temporary file opened at construction, Confirmar() puts it in place; a
//! TArchivoCompleto destroyed before that leaves the old file as it was. Errors: EInOutError.
class TArchivoCompleto
{
public:
    explicit TArchivoCompleto(const QString &archivo, QFileDevice::Permissions permisos = {});
    ~TArchivoCompleto();
    TArchivoCompleto(const TArchivoCompleto &) = delete;
    TArchivoCompleto &operator=(const TArchivoCompleto &) = delete;
    QIODevice &Dispositivo();
    void Confirmar();

private:
    QString m_archivo;
    std::unique_ptr<QSaveFile> m_file;
};

//! The message of a failed write: "No se pudo escribir el archivo "<archivo>": <motivo>.", the
//! system's English reasons put in Spanish (MotivoEnEspanol).
QString MensajeEscrituraFallida(const QString &archivo, const QString &motivo);

} // namespace zelto
