#pragma once
// Files written for the user are whole or not there: the new content goes to a temporary file beside
// the target (QSaveFile) and takes the target's place only when every write succeeded; the old file is
// untouched otherwise. A target that exists and is not a regular file (a device, a FIFO, a folder, a
// link to one of them or to nothing) is refused rather than replaced.

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <functional>

class QIODevice;

namespace zelto {

//! Throws EInOutError when `archivo` exists (or is a link) and is not a regular file.
void ComprobarDestinoArchivo(const QString &archivo);

//! Writes `archivo` whole through `escribir`; an exception from `escribir`, a write error or a full disk
//! leave the old file as it was and throw EInOutError naming the file and the system's reason.
//! `permisos`, when given, are the new file's rights (set before the first byte is written).
void EscribirArchivoCompleto(const QString &archivo, const std::function<void(QIODevice &)> &escribir,
                             QFileDevice::Permissions permisos = {});
void EscribirArchivoCompleto(const QString &archivo, const QByteArray &contenido, QFileDevice::Permissions permisos = {});

//! The message of a failed write: "No se pudo escribir el archivo "<archivo>": <motivo>."
QString MensajeEscrituraFallida(const QString &archivo, const QString &motivo);

} // namespace zelto
