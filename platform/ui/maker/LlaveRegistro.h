#pragma once
// What the notes, the change log and the information labels say about "the current record": its key
// fields, the text that identifies it, and the server's clock.

#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace zelto {

class IRemoteServer;
class TDataSet;
class TField;

//! The fields that identify a record: the given names ("A;B"), else the fields the provider marks as
//! key, else the first data field. Fails with the dataset's missing-field error for a name it lacks.
QList<TField *> CamposLlave(TDataSet &dataSet, const QString &campos = QString());
//! "COD_EMPR=1;COD_EMPL=15" for the current record (the values as their fields show them as text).
QString TextoLlave(const QList<TField *> &campos);
//! One value as SQL text: numbers as plain decimals, dates and texts quoted (inner quotes doubled),
//! Null as NULL.
QString LiteralSql(const Variant &value);
//! "COLUMN=value" lines of the fields given (Null shows as empty).
QString LineasValores(const QList<TField *> &campos, bool valoresAnteriores);

//! The name of the form a control is on: the nearest parent named as forms are ("Frm..."), else the
//! name of its window. The form may be embedded in the host's window, so the window alone is not it.
QString NombreForma(const QWidget *control);

//! The application server's date-time (remote function BuscarFechaServidor). Fails with
//! EDatabaseError without a connection or when the server does not answer a date.
TDateTime FechaServidor(IRemoteServer *server);

} // namespace zelto
