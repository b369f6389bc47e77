#pragma once
// What a saved graph keeps (column DEF_DGRA of GN_DGRAF, as JSON): the chart's choices, the cube's, the
// view shown, and the columns of the selection it was made on (so it can be edited without data).

#include "suite/siblings/grafica/AgregadoGrafica.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelto::grafica {

enum class TipoGrafica { Barras, BarrasApiladas, Lineas, Areas, Torta, Dispersion };
QString NombreTipoGrafica(TipoGrafica t);

struct DefinicionGrafica
{
    TipoGrafica tipo = TipoGrafica::Barras;
    QString categoria;
    AgrupacionFecha agrupacion = AgrupacionFecha::Anio;
    QVector<ValorGrafica> valores;
    QString serie;                       //!< empty: no split
    AgrupacionFecha agrupacionSerie = AgrupacionFecha::Anio;
    QString titulo, tituloEjeX, tituloEjeY;
    bool leyenda = true;

    QString cuboFila, cuboColumna;
    AgrupacionFecha cuboAgrupacionFila = AgrupacionFecha::Anio, cuboAgrupacionColumna = AgrupacionFecha::Anio;
    ValorGrafica cuboValor;
    bool cuboTotales = true;

    bool vistaCubo = false;              //!< the cube was in front when saved
    QVector<ColumnaOrigen> columnas;     //!< the selection's columns when saved

    QByteArray ToJson() const;
    //! Fails with EConvertError when the text is no graph definition.
    static DefinicionGrafica FromJson(const QByteArray &json);

    //! The columns the definition names that `disponibles` lacks, each once, in the order named.
    QStringList ColumnasFaltantes(const QVector<ColumnaOrigen> &disponibles) const;
    //! Drops what names a missing column (the rest stays as it was).
    void QuitarColumnas(const QStringList &faltantes);
};

//! One series of the chart: its name and one value per category (none where the group has no rows).
struct SerieGrafica
{
    QString nombre;
    QVector<std::optional<double>> valores;
};

struct DatosGrafica
{
    QStringList categorias;
    QVector<SerieGrafica> series;
};

//! The chart's series: per value, one series, or one per value of the split column ("Suma de X - B"
//! when there are several values). Errors as Agrupar.
DatosGrafica DatosDeGrafica(IFuenteGrafica &fuente, const DefinicionGrafica &definicion);

//! The cube's grouping.
Agrupacion AgrupacionCubo(const DefinicionGrafica &definicion);

} // namespace zelto::grafica
