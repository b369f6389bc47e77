#pragma once
// The master dataset as the rows of a graph: its visible data and calculated columns, read by row index
// (the cursor does not move, so the module's screen does not scroll while the chart is drawn).

#include "suite/siblings/grafica/AgregadoGrafica.h"

#include <QPointer>

namespace zelto {
class TDataSet;
}

namespace zelto::grafica {

class FuenteDataSet : public IFuenteGrafica
{
public:
    explicit FuenteDataSet(TDataSet *dataSet);
    QVector<ColumnaOrigen> Columnas() const override { return m_columnas; }
    int Filas() const override;
    Variant Valor(int fila, int columna) override;

private:
    QPointer<TDataSet> m_dataSet;
    QVector<ColumnaOrigen> m_columnas;
    QVector<int> m_campos;   // column -> field index
};

} // namespace zelto::grafica
