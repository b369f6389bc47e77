#include "platform/data/ExportarLibro.h"

#include "platform/core/Exceptions.h"
#include "platform/data/Field.h"
#include "platform/io/LibroExcel.h"

namespace zelto {

void ExportarLibroExcel(TDataSet &dataSet, const QStringList &nombres, const QString &archivo)
{
    QList<TField *> campos;
    for (const QString &nombre : nombres) {
        TField *campo = dataSet.FindField(nombre);
        if (!campo)
            throw EDatabaseError(QStringLiteral("%1: Campo '%2' no encontrado").arg(dataSet.objectName(), nombre));
        campos << campo;
    }
    // Refused before a byte is written when the sheet cannot hold the records (one row of titles).
    TLibroExcel::ComprobarTamano(archivo, qint64(dataSet.RecordCount()) + 1, campos.size());
    TLibroExcel libro(archivo);
    lxw_worksheet *hoja = libro.AgregarHoja();
    lxw_format *negrilla = libro.FormatoNegrita();
    lxw_format *fecha = libro.FormatoNumero("dd/mm/yyyy");
    lxw_format *fechaHora = libro.FormatoNumero("dd/mm/yyyy hh:mm:ss");
    lxw_format *hora = libro.FormatoNumero("hh:mm:ss");

    for (int c = 0; c < campos.size(); ++c)
        libro.Texto(hoja, 0, c, campos[c]->DisplayLabel(), negrilla);
    {
        RecorridoProtegido recorrido(dataSet);
        qint64 fila = 1;
        dataSet.First();
        while (!dataSet.Eof()) {
            for (int c = 0; c < campos.size(); ++c) {
                const TField &campo = *campos[c];
                if (campo.IsNull())
                    continue;
                const TFieldType tipo = campo.DataType();
                if (tipo == TFieldType::ftBoolean)
                    libro.Logico(hoja, fila, c, campo.GetAsBoolean());
                else if (IsNumericFieldType(tipo))
                    libro.Numero(hoja, fila, c, campo.GetAsFloat());
                else if (tipo == TFieldType::ftTime)
                    libro.Numero(hoja, fila, c, campo.GetAsDateTime(), hora);
                else if (IsDateTimeFieldType(tipo))
                    // A date-time is the count of days Excel keeps in its cells; one before 1900 is text.
                    libro.Fecha(hoja, fila, c, campo.GetAsDateTime(), tipo == TFieldType::ftDate ? fecha : fechaHora,
                                tipo != TFieldType::ftDate);
                else
                    libro.Texto(hoja, fila, c, campo.GetAsString());
            }
            ++fila;
            dataSet.Next();
        }
    }
    libro.Guardar();
}

QVariantMap EtiquetasVisibles(const TDataSet &dataSet)
{
    QVariantMap etiquetas;
    for (const TField *campo : dataSet.Fields)
        if (campo->Visible())
            etiquetas.insert(campo->FieldName().toUpper(), campo->DisplayLabel());
    return etiquetas;
}

void TomarEtiquetasVisibles(TDataSet &dataSet, const QVariantMap &etiquetas)
{
    for (TField *campo : dataSet.Fields) {
        const auto etiqueta = etiquetas.constFind(campo->FieldName().toUpper());
        campo->SetVisible(etiqueta != etiquetas.constEnd());
        if (etiqueta != etiquetas.constEnd())
            campo->SetDisplayLabel(etiqueta->toString());
    }
}

} // namespace zelto
