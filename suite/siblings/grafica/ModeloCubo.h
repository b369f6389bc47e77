#pragma once
// The cube on screen: a pivot table of ResultadoCubo. Column 0 holds the row labels, then one column per
// column group and, with totals, a "Total" column and a "Total" row that stays last whatever the order.

#include "suite/siblings/grafica/AgregadoGrafica.h"

#include <QAbstractTableModel>

namespace zelto::grafica {

class ModeloCubo : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit ModeloCubo(QObject *parent = nullptr);

    //! `tituloValor` heads the one value column of a cube without column groups.
    void SetResultado(ResultadoCubo resultado, bool totales, const QString &tituloFilas, const QString &tituloValor = QString());
    const ResultadoCubo &Resultado() const { return m_res; }
    bool Totales() const { return m_totales; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    //! Orders the groups by a column (0: by the row labels, in their natural order); cells without value last.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    //! The number of a cell (nullopt: no value), by view row and column; the labels are not numbers.
    std::optional<double> Numero(int row, int column) const;
    //! The text of a cell as shown.
    QString Texto(int row, int column) const;

private:
    int filasDatos() const { return int(m_orden.size()); }
    int columnasDatos() const { return int(m_res.columnas.size()); }
    //! A cube without column groups has one value column: its total would repeat it.
    bool columnaTotal() const { return m_totales && columnasDatos() > 0 && !(columnasDatos() == 1 && m_res.columnas[0].isEmpty()); }

    ResultadoCubo m_res;
    QVector<int> m_orden;   // view row -> row of m_res
    bool m_totales = true;
    QString m_tituloFilas, m_tituloValor;
};

//! How the cube and the chart's tips show a number.
QString FormatoNumero(double v);

} // namespace zelto::grafica
