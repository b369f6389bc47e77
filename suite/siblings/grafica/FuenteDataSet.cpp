/*
 * Serves a dataset's rows to a graph. The constructor picks and classifies the usable fields once,
 * and Valor later turns a column position into a field index through that list.
 */
#include "suite/siblings/grafica/FuenteDataSet.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/FieldTypes.h"

namespace zelto::grafica {

FuenteDataSet::FuenteDataSet(TDataSet *dataSet) : m_dataSet(dataSet)
{
    if (!dataSet)
        return;
    for (int i = 0; i < dataSet->FieldCount(); ++i) {
        const TField &f = dataSet->Fields[i];
        if (!f.Visible() || f.IsBlob())
            continue;
        const TFieldType t = f.DataType();
        // The date test runs first; a plain time skips it and becomes a number or text by the
        // numeric test.
        const TipoColumna tipo = IsDateTimeFieldType(t) && t != TFieldType::ftTime ? TipoColumna::Fecha
                                 : IsNumericFieldType(t)                            ? TipoColumna::Numero
                                                                                    : TipoColumna::Texto;
        m_columnas << ColumnaOrigen{f.FieldName(), tipo, f.DisplayLabel()};
        // Kept in step with m_columnas: with field 1 hidden, column 1 maps to field 2.
        m_campos << i;
    }
}

int FuenteDataSet::Filas() const { return m_dataSet && m_dataSet->Active() ? m_dataSet->RowCount() : 0; }

Variant FuenteDataSet::Valor(int fila, int columna) { return m_dataSet->RowValue(fila, m_campos[columna]); }

} // namespace zelto::grafica
