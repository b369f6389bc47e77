#pragma once
// The arithmetic of the graphs library, apart from any window: a table of rows (the master dataset or
// a test's rows) grouped by a category column (dates by year, quarter, month or day) and, optionally, by
// a second column, with one aggregate of a value column per group. The chart takes its series from it
// and the cube its cells and totals.

#include "platform/core/Variant.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace zelto::grafica {

enum class TipoColumna { Texto, Numero, Fecha };

struct ColumnaOrigen
{
    ColumnaOrigen(QString n = {}, TipoColumna t = TipoColumna::Texto, QString ti = {})
        : nombre(std::move(n)), tipo(t), titulo(std::move(ti)) {}
    QString nombre;                        //!< the field's name: what a saved graph keeps
    TipoColumna tipo;
    QString titulo;                        //!< what the user reads (the field's label); empty: the name
    QString Titulo() const { return titulo.isEmpty() ? nombre : titulo; }
};

//! The rows a graph is drawn from.
class IFuenteGrafica
{
public:
    virtual ~IFuenteGrafica() = default;
    virtual QVector<ColumnaOrigen> Columnas() const = 0;
    virtual int Filas() const = 0;
    //! The value of a row's column (Null or Empty for no value).
    virtual Variant Valor(int fila, int columna) = 0;
};

//! Rows held in memory (tests, benchmarks, and the columns of a saved graph edited without data).
class FuenteMemoria : public IFuenteGrafica
{
public:
    explicit FuenteMemoria(QVector<ColumnaOrigen> columnas = {}) : m_columnas(std::move(columnas)) {}
    void Agregar(QVector<Variant> fila) { m_filas.append(std::move(fila)); }
    QVector<ColumnaOrigen> Columnas() const override { return m_columnas; }
    int Filas() const override { return int(m_filas.size()); }
    Variant Valor(int fila, int columna) override { return m_filas.at(fila).value(columna); }

private:
    QVector<ColumnaOrigen> m_columnas;
    QVector<QVector<Variant>> m_filas;
};

enum class Funcion { Cuenta, Suma, Promedio, Minimo, Maximo };
enum class AgrupacionFecha { Anio, Trimestre, Mes, Dia };

//! The label of an aggregate ("Suma").
QString NombreFuncion(Funcion f);
//! The aggregates that fit a column kind: every one for numbers, only the count for texts and dates.
QVector<Funcion> FuncionesPermitidas(TipoColumna tipo);
QString NombreAgrupacion(AgrupacionFecha a);

//! The label of the group of values without a value.
QString EtiquetaVacio();

//! One aggregate of one column.
struct ValorGrafica
{
    QString columna;
    Funcion funcion = Funcion::Cuenta;
    bool operator==(const ValorGrafica &) const = default;
};

//! "Suma de SEM_COTO"; with the columns, by the column's title ("Suma de Semanas Cotizadas").
QString NombreValor(const ValorGrafica &v, const QVector<ColumnaOrigen> &columnas = {});
//! The title of a column by name (the name itself when the columns lack it).
QString TituloColumna(const QVector<ColumnaOrigen> &columnas, const QString &nombre);

//! What one grouping asks for: rows by `fila`, optionally columns by `columna` (empty: none).
struct Agrupacion
{
    QString fila;
    AgrupacionFecha agrupacionFila = AgrupacionFecha::Anio;
    QString columna;
    AgrupacionFecha agrupacionColumna = AgrupacionFecha::Anio;
    ValorGrafica valor;
};

//! The groups and their aggregates; a cell without rows has no value (std::nullopt).
struct ResultadoCubo
{
    QStringList filas;      //!< row labels, in their natural order
    QStringList columnas;   //!< column labels (one empty label when no column grouping)
    QVector<QVector<std::optional<double>>> celdas;   //!< [fila][columna]
    QVector<std::optional<double>> totalFilas;        //!< per row, over all its rows of data
    QVector<std::optional<double>> totalColumnas;     //!< per column
    std::optional<double> total;
};

//! Groups the rows. Fails with EConvertError naming a column the source lacks, or an aggregate that
//! does not fit the value column.
ResultadoCubo Agrupar(IFuenteGrafica &fuente, const Agrupacion &agrupacion);

//! The index of a column by name (case-insensitive), -1 when absent.
int IndiceColumna(const QVector<ColumnaOrigen> &columnas, const QString &nombre);

} // namespace zelto::grafica
