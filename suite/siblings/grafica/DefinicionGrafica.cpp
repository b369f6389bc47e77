/*
 * Turns the definition of a graph into JSON and back, fits it to the columns at hand and derives
 * from it what to draw. ToJson and FromJson mirror each other, so a key changed in one must change
 * in the other. ColumnasFaltantes names the columns a source lacks, and its answer is what
 * QuitarColumnas takes to clear them from the definition. For drawing, DatosDeGrafica calls
 * Agrupar once per value and makes chart series of the results, while AgrupacionCubo only packs
 * the cube's fields into a request for Agrupar.
 */
#include "suite/siblings/grafica/DefinicionGrafica.h"

#include "platform/core/Exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zelto::grafica {

// Labels for the screen only; the stored words are those of kTipos.
QString NombreTipoGrafica(TipoGrafica t)
{
    switch (t) {
    case TipoGrafica::Barras: return QStringLiteral("Barras");
    case TipoGrafica::BarrasApiladas: return QStringLiteral("Barras apiladas");
    case TipoGrafica::Lineas: return QStringLiteral("Líneas");
    case TipoGrafica::Areas: return QStringLiteral("Áreas");
    case TipoGrafica::Torta: return QStringLiteral("Torta");
    case TipoGrafica::Dispersion: return QStringLiteral("Dispersión");
    }
    return QString();
}

namespace {

// Stored names: stable words, independent of the labels on screen.
const QStringList kTipos{"barras", "apiladas", "lineas", "areas", "torta", "dispersion"};
// A word's position is the number of its enumerator: Promedio is 2, and so is "promedio". These
// lists must follow the order of their enumerations, or saved graphs would be read as something
// else.
const QStringList kFunciones{"cuenta", "suma", "promedio", "minimo", "maximo"};
const QStringList kAgrupaciones{"anio", "trimestre", "mes", "dia"};
const QStringList kColumnas{"texto", "numero", "fecha"};

// A value beyond the list gives an empty text, which leer would later refuse, so a new enumerator
// needs its word here too.
template<typename E>
QString nombre(E valor, const QStringList &nombres)
{
    return nombres.value(int(valor));
}

// Tells a missing key from a bad one. A key that is absent takes the default, so definitions saved
// without it still load; one that is present with an unknown word, or with something other than a
// text, throws.
template<typename E>
E leer(const QJsonValue &v, const QStringList &nombres, E omision)
{
    const QString s = v.toString();
    const int i = int(nombres.indexOf(s));
    if (i >= 0)
        return E(i);
    if (v.isUndefined())
        return omision;
    throw EConvertError(QStringLiteral("La definición de la gráfica tiene un valor desconocido: \"%1\".").arg(s));
}

QJsonObject valor(const ValorGrafica &v) { return {{"columna", v.columna}, {"funcion", nombre(v.funcion, kFunciones)}}; }
// A missing or malformed object reads as an empty one, giving no column and Cuenta.
ValorGrafica valor(const QJsonValue &j)
{
    const QJsonObject o = j.toObject();
    return {o.value("columna").toString(), leer(o.value("funcion"), kFunciones, Funcion::Cuenta)};
}

} // namespace

// Enumerations go out as words and never as numbers. The source's columns are stored as well, with
// kind and title, so that the graph can be edited when no data is at hand.
QByteArray DefinicionGrafica::ToJson() const
{
    QJsonArray vals, cols;
    for (const ValorGrafica &v : valores)
        vals.append(valor(v));
    for (const ColumnaOrigen &c : columnas)
        cols.append(QJsonObject{{"nombre", c.nombre}, {"tipo", nombre(c.tipo, kColumnas)}, {"titulo", c.titulo}});
    const QJsonObject o{
        {"version", 1},
        {"tipo", nombre(tipo, kTipos)},
        {"categoria", categoria},
        {"agrupacion", nombre(agrupacion, kAgrupaciones)},
        {"valores", vals},
        {"serie", serie},
        {"agrupacionSerie", nombre(agrupacionSerie, kAgrupaciones)},
        {"titulo", titulo},
        {"tituloEjeX", tituloEjeX},
        {"tituloEjeY", tituloEjeY},
        {"leyenda", leyenda},
        {"cubo", QJsonObject{{"fila", cuboFila},
                             {"agrupacionFila", nombre(cuboAgrupacionFila, kAgrupaciones)},
                             {"columna", cuboColumna},
                             {"agrupacionColumna", nombre(cuboAgrupacionColumna, kAgrupaciones)},
                             {"valor", valor(cuboValor)},
                             {"totales", cuboTotales}}},
        {"vista", vistaCubo ? "cubo" : "grafica"},
        {"columnas", cols},
    };
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

DefinicionGrafica DefinicionGrafica::FromJson(const QByteArray &json)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // Well-formed JSON that is not an object, such as a list, is refused too, and so is an empty
    // text.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        throw EConvertError(QStringLiteral("La definición guardada de la gráfica no se puede leer."));
    const QJsonObject o = doc.object();
    DefinicionGrafica d;
    d.tipo = leer(o.value("tipo"), kTipos, TipoGrafica::Barras);
    d.categoria = o.value("categoria").toString();
    d.agrupacion = leer(o.value("agrupacion"), kAgrupaciones, AgrupacionFecha::Anio);
    for (const QJsonValue &v : o.value("valores").toArray())
        d.valores << valor(v);
    d.serie = o.value("serie").toString();
    d.agrupacionSerie = leer(o.value("agrupacionSerie"), kAgrupaciones, AgrupacionFecha::Anio);
    d.titulo = o.value("titulo").toString();
    d.tituloEjeX = o.value("tituloEjeX").toString();
    d.tituloEjeY = o.value("tituloEjeY").toString();
    // The legend, like the cube's totals below, is on unless the definition says false.
    d.leyenda = o.value("leyenda").toBool(true);
    // Without a "cubo" object every field below falls back to its default, so a definition holding
    // only a chart still loads.
    const QJsonObject c = o.value("cubo").toObject();
    d.cuboFila = c.value("fila").toString();
    d.cuboAgrupacionFila = leer(c.value("agrupacionFila"), kAgrupaciones, AgrupacionFecha::Anio);
    d.cuboColumna = c.value("columna").toString();
    d.cuboAgrupacionColumna = leer(c.value("agrupacionColumna"), kAgrupaciones, AgrupacionFecha::Anio);
    d.cuboValor = valor(c.value("valor"));
    d.cuboTotales = c.value("totales").toBool(true);
    // Any other word, or none, means the chart; unlike the words read by leer, it raises no error.
    d.vistaCubo = o.value("vista").toString() == QLatin1String("cubo");
    for (const QJsonValue &v : o.value("columnas").toArray()) {
        const QJsonObject col = v.toObject();
        d.columnas << ColumnaOrigen{col.value("nombre").toString(), leer(col.value("tipo"), kColumnas, TipoColumna::Texto),
                                    col.value("titulo").toString()};
    }
    return d;
}

// Gathers every column the chart and the cube name and keeps those the source lacks, each once and
// in the order they are met.
QStringList DefinicionGrafica::ColumnasFaltantes(const QVector<ColumnaOrigen> &disponibles) const
{
    QStringList nombradas{categoria};
    for (const ValorGrafica &v : valores)
        nombradas << v.columna;
    nombradas << serie << cuboFila << cuboColumna << cuboValor.columna;
    QStringList faltan;
    // Blank names are choices left open, not missing columns. Case is ignored as in IndiceColumna,
    // so "Sexo" and "SEXO" are reported once.
    for (const QString &n : std::as_const(nombradas))
        if (!n.trimmed().isEmpty() && IndiceColumna(disponibles, n) < 0 && !faltan.contains(n, Qt::CaseInsensitive))
            faltan << n;
    return faltan;
}

// Clears the single choices but removes whole entries from the list of values, so valores may end
// up empty, and DatosDeGrafica then gives no series.
void DefinicionGrafica::QuitarColumnas(const QStringList &faltantes)
{
    auto falta = [&faltantes](const QString &n) { return !n.isEmpty() && faltantes.contains(n, Qt::CaseInsensitive); };
    if (falta(categoria))
        categoria.clear();
    if (falta(serie))
        serie.clear();
    if (falta(cuboFila))
        cuboFila.clear();
    if (falta(cuboColumna))
        cuboColumna.clear();
    if (falta(cuboValor.columna))
        cuboValor.columna.clear();
    valores.removeIf([&falta](const ValorGrafica &v) { return falta(v.columna); });
}

// Builds one series per value and column group: two values over three groups give six series.
// Errors of Agrupar, such as a category the source lacks, pass through to the caller.
DatosGrafica DatosDeGrafica(IFuenteGrafica &fuente, const DefinicionGrafica &d)
{
    DatosGrafica datos;
    const QVector<ColumnaOrigen> columnas = fuente.Columnas();
    for (const ValorGrafica &v : d.valores) {
        const ResultadoCubo r = Agrupar(fuente, {d.categoria, d.agrupacion, d.serie, d.agrupacionSerie, v});
        // Every value groups the same rows by the same columns: the categories are the same each time.
        datos.categorias = r.filas;
        for (int c = 0; c < r.columnas.size(); ++c) {
            SerieGrafica s;
            // Without a series column Agrupar answers a single column with an empty label, so the
            // value names the series. With one value the group is name enough; with several, both
            // are needed to tell the series apart.
            if (d.serie.trimmed().isEmpty())
                s.nombre = NombreValor(v, columnas);
            else if (d.valores.size() == 1)
                s.nombre = r.columnas[c];
            else
                s.nombre = NombreValor(v, columnas) + QStringLiteral(" - ") + r.columnas[c];
            // Takes column c of every row, since the cells are stored by row: {{1, 2}, {3, 4}}
            // gives the series 1, 3 and 2, 4. A cell without a value stays in place as a gap,
            // keeping each series as long as the categories.
            for (const auto &fila : r.celdas)
                s.valores << fila.value(c);
            datos.series << s;
        }
    }
    return datos;
}

// The order must match the members of Agrupacion, which are filled by position: row and column
// names are both texts, so swapping them would still compile.
Agrupacion AgrupacionCubo(const DefinicionGrafica &d)
{
    return {d.cuboFila, d.cuboAgrupacionFila, d.cuboColumna, d.cuboAgrupacionColumna, d.cuboValor};
}

} // namespace zelto::grafica
