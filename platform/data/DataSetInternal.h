#pragma once
// What the files of TDataSet share among themselves: the Null value handed out by reference, the
// splitting of "A;B;C" field lists, and the messages of the states an operation needs.

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

namespace zelto::dataset_internal {

inline const Variant &nullValue()
{
    static const Variant null = Variant::Null();
    return null;
}

inline QStringList splitNames(const QString &names)
{
    QStringList out;
    for (const QString &part : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = part.trimmed();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

inline const QString kNotEditing = QStringLiteral("El conjunto de datos no está en modo de edición o inserción");
inline const QString kClosed = QStringLiteral("No se puede realizar esta operación en un conjunto de datos cerrado");
inline const QString kOpen = QStringLiteral("No se puede realizar esta operación en un conjunto de datos abierto");
inline const QString kEmpty = QStringLiteral("No se puede realizar esta operación en un conjunto de datos vacío");
inline const QString kReadOnly = QStringLiteral("No se puede modificar un conjunto de datos de sólo lectura");
inline const QString kNoProvider = QStringLiteral("Falta el proveedor de datos o el paquete de datos");

} // namespace zelto::dataset_internal
