#pragma once
// What the fuzz targets share: the input as text, its parts, and the one application object some Qt
// classes want. A zelto::Exception is a reader's answer to bad input; anything else (a crash, another
// exception, a sanitizer report) is a fault.

#include "platform/core/Exceptions.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace zelto::fuzz {

inline QByteArray Bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}

inline QString Texto(const uint8_t *data, size_t size) { return QString::fromUtf8(Bytes(data, size)); }

//! The input cut at its first `n - 1` line ends: always `n` parts (the last ones possibly empty).
inline QStringList Partes(const uint8_t *data, size_t size, int n)
{
    QStringList partes = Texto(data, size).split(QLatin1Char('\n'));
    while (partes.size() > n) {
        partes[n - 1] += QLatin1Char('\n') + partes.takeAt(n);
    }
    while (partes.size() < n)
        partes << QString();
    return partes;
}

//! Runs `leer`; the system's own exceptions are expected answers.
inline void Aceptando(const std::function<void()> &leer)
{
    try {
        leer();
    } catch (const Exception &) {
    }
}

inline void Aplicacion()
{
    static int argc = 1;
    static char nombre[] = "fuzz";
    static char *argv[] = {nombre, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);
}

//! The input as the file `nombre` in a private folder (the readers of files read it there); empty
//! when it cannot be written.
inline QString Archivo(const char *nombre, const uint8_t *data, size_t size)
{
    static QTemporaryDir carpeta;
    const QString archivo = carpeta.filePath(QString::fromLatin1(nombre));
    QFile f(archivo);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
        return QString();
    return archivo;
}

} // namespace zelto::fuzz
