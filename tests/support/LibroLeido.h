#pragma once
// A workbook as a spreadsheet user's program reads it: openpyxl (Debian's python3-openpyxl) opens the
// file and gives every sheet's cells with their types and number formats, the frozen cell, the filter
// and the column widths. Null when python3 or openpyxl is missing (the caller skips); a file the reader
// cannot open is a failure of the test, never a skip.

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace zelto::test {

inline QJsonObject libroLeido(const QString &archivo, QString *error = nullptr)
{
    static const char *kLector = R"PY(
import json, sys, datetime
try:
    import openpyxl
except ImportError:
    sys.exit(3)
libro = openpyxl.load_workbook(sys.argv[1])
hojas = []
for hoja in libro.worksheets:
    filas = []
    for fila in hoja.iter_rows():
        celdas = []
        for c in fila:
            v = c.value
            if isinstance(v, (datetime.datetime, datetime.date)):
                v = v.strftime('%d/%m/%Y')
            elif isinstance(v, datetime.time):
                v = v.strftime('%H:%M:%S')
            celdas.append({'v': v, 't': c.data_type, 'fecha': c.is_date, 'formato': c.number_format})
        filas.append(celdas)
    anchos = {k: d.width for k, d in hoja.column_dimensions.items() if d.width}
    hojas.append({'nombre': hoja.title, 'filas': filas, 'congelada': hoja.freeze_panes,
                  'filtro': hoja.auto_filter.ref, 'anchos': anchos})
print(json.dumps({'hojas': hojas}))
)PY";
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kLector), archivo});
    if (!python.waitForFinished(60000) || python.exitStatus() != QProcess::NormalExit || python.exitCode() != 0) {
        if (python.exitCode() != 3 || python.exitStatus() != QProcess::NormalExit)
            ADD_FAILURE() << "openpyxl no pudo leer " << archivo.toStdString() << ": "
                          << python.readAllStandardError().toStdString();
        if (error)
            *error = QStringLiteral("openpyxl no está instalado");
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

} // namespace zelto::test
