#pragma once
// The rules of the master form's exports that do not need the form: which fields each export takes, the
// line of a record in the text export, and the writers of the text, XML, Excel and Access files. Every writer
// fills a temporary file beside the chosen one and puts it under the chosen name only when it is
// complete, so a failed export never leaves a half-written file under the user's name.

#include "platform/data/ExportarLibro.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace zelto {

class TDataSet;
class TField;
class TClientDataSet;

enum class TDestinoExportacion { Excel, Access };

//! The fields the export chooser offers, in the dataset's order: visible, not plain blobs, data fields
//! only for Access; for user types "C" and "D" without ACT_USUA, ACT_HORA and ACT_ESTA.
QList<TField *> CamposOfrecidosExportar(const TDataSet &dataSet, TDestinoExportacion destino, const QString &tipoUsuario);

//! The fields of the text export, in field order: data fields only; without the audit fields unless the
//! user is the auditor.
QList<TField *> CamposExportarTexto(const TDataSet &dataSet, bool auditor);

//! One line of the text export (without its end): the text values joined by tabs.
QString LineaTextoExportar(const QList<TField *> &campos);

//! The parts of a master query the module's export query reuses: `condicion` is the text from the first
//! "WHERE" up to "ORDER BY" (or to the end), `orden` the text from "ORDER BY" to the end (any case), both
//! trimmed; each is empty when its keyword is missing.
void PartesConsultaExportar(const QString &sql, QString &condicion, QString &orden);

//! The text export: every record from the first, one CR LF line each, in the ANSI code page (1252, "?" for
//! what it lacks); binary fields are left out and tabs or line breaks inside a value become blanks. The current
//! record is restored and the controls enabled again also on error.
void ExportarTexto(TDataSet &dataSet, bool auditor, const QString &archivo);

//! The XML data packet of all the client dataset's records.
void ExportarXml(TClientDataSet &dataSet, const QString &archivo);

//! The Excel workbook of the listed fields: ExportarLibroExcel, platform/data/ExportarLibro.h.

//! An Access database (Jet 4) with one table named `tabla`: the listed fields as its columns, in their
//! order, with their types mapped (texts up to 255 characters as texts, longer ones as memos, integers,
//! doubles, currency, date-times, Booleans, pictures as OLE objects), and one row per record. Every
//! value is checked before the file is written: one the format cannot hold fails with EConvertError
//! naming the column and the record, a selection past 2 GB with EInOutError giving its size.
void ExportarBaseAccess(TDataSet &dataSet, const QStringList &campos, const QString &tabla, const QString &archivo);

} // namespace zelto
