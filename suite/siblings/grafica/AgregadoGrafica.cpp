/*
 * Groups the rows of a source by one or two columns and computes one aggregate per cell, per row
 * group, per column group and overall. Agrupar resolves the column names and checks the aggregate
 * first, so a missing column or an unfit aggregate raises EConvertError before any row is read. A
 * single pass then turns each grouping value into a group index through a Clasificador and feeds
 * the accumulators. Sorting waits until that pass is over, because the indices given on first
 * sight are the keys of the cells and must not move while rows still arrive.
 */
#include "suite/siblings/grafica/AgregadoGrafica.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zelto::grafica {

// The label shown to the user. Saved graphs store other words (kFunciones in
// DefinicionGrafica.cpp), so rewording a label here leaves stored definitions readable. A value
// outside the enumeration gives an empty text.
QString NombreFuncion(Funcion f)
{
    switch (f) {
    case Funcion::Cuenta: return QStringLiteral("Cuenta");
    case Funcion::Suma: return QStringLiteral("Suma");
    case Funcion::Promedio: return QStringLiteral("Promedio");
    case Funcion::Minimo: return QStringLiteral("Mínimo");
    case Funcion::Maximo: return QStringLiteral("Máximo");
    }
    return QString();
}

// Agrupar enforces this list, so widening it for texts or dates also needs a change there: their
// values are only counted, never added up.
QVector<Funcion> FuncionesPermitidas(TipoColumna tipo)
{
    if (tipo == TipoColumna::Numero)
        return {Funcion::Cuenta, Funcion::Suma, Funcion::Promedio, Funcion::Minimo, Funcion::Maximo};
    return {Funcion::Cuenta};
}

QString NombreAgrupacion(AgrupacionFecha a)
{
    switch (a) {
    case AgrupacionFecha::Anio: return QStringLiteral("Año");
    case AgrupacionFecha::Trimestre: return QStringLiteral("Trimestre");
    case AgrupacionFecha::Mes: return QStringLiteral("Mes");
    case AgrupacionFecha::Dia: return QStringLiteral("Día");
    }
    return QString();
}

QString EtiquetaVacio() { return QStringLiteral("(vacío)"); }

QString NombreValor(const ValorGrafica &v, const QVector<ColumnaOrigen> &columnas)
{
    return NombreFuncion(v.funcion) + QStringLiteral(" de ") + TituloColumna(columnas, v.columna);
}

QString TituloColumna(const QVector<ColumnaOrigen> &columnas, const QString &nombre)
{
    const int i = IndiceColumna(columnas, nombre);
    return i < 0 ? nombre : columnas[i].Titulo();
}

// The first match wins when two names differ only in case.
int IndiceColumna(const QVector<ColumnaOrigen> &columnas, const QString &nombre)
{
    for (int i = 0; i < columnas.size(); ++i)
        if (columnas[i].nombre.compare(nombre, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

//! Count, sum, minimum and maximum of the values seen: every aggregate follows from them, so a total
//! is computed from its rows of data and not from the cells (an average of averages would be wrong).
struct Acumulador
{
    // With no value seen the bounds are the two infinities, so the first value replaces both
    // without a special case.
    qint64 n = 0;
    double suma = 0, minimo = std::numeric_limits<double>::infinity(), maximo = -std::numeric_limits<double>::infinity();

    void Agregar(double v)
    {
        ++n;
        suma += v;
        minimo = std::min(minimo, v);
        maximo = std::max(maximo, v);
    }
    // For values that are not numbers. It leaves the sum and the bounds at their start, so after
    // it only Cuenta means anything.
    void Contar() { ++n; }

    std::optional<double> Valor(Funcion f) const
    {
        // The count comes before the test for no values: a group whose values are all null counts
        // 0, while its sum, average and bounds have no value.
        if (f == Funcion::Cuenta)
            return double(n);
        // Keeps the starting infinities and a division by zero out of the results.
        if (n == 0)
            return std::nullopt;
        switch (f) {
        case Funcion::Suma: return suma;
        case Funcion::Promedio: return suma / double(n);
        case Funcion::Minimo: return minimo;
        case Funcion::Maximo: return maximo;
        case Funcion::Cuenta: break;
        }
        return std::nullopt;
    }
};

//! A group: its label and the key it sorts by (nulls after everything else).
struct Grupo
{
    QString etiqueta;
    int clase = 0;         // 0 a value, 1 no value
    double numero = 0;     // numbers and dates
    QString texto;         // texts
};

// Compares class, then number, then text. Texts all carry number 0 and numbers and dates an empty
// text, so one comparison serves every column kind. Texts that differ only in case compare as
// equal here although they are separate groups.
bool antes(const Grupo &a, const Grupo &b)
{
    if (a.clase != b.clase)
        return a.clase < b.clase;
    if (a.numero != b.numero)
        return a.numero < b.numero;
    return QString::compare(a.texto, b.texto, Qt::CaseInsensitive) < 0;
}

//! Reads one grouping column of the rows.
class Clasificador
{
public:
    Clasificador(TipoColumna tipo, AgrupacionFecha agrupacion) : m_tipo(tipo), m_agrupacion(agrupacion) {}

    //! The index of the row's group (created on first sight).
    int Indice(const Variant &v)
    {
        // Builds the candidate group in full, then looks its label up. The label is the identity
        // of the group and the number or text only its place in the order, so two values that
        // print alike share a group.
        Grupo g;
        if (v.IsClear()) {
            g.clase = 1;
            g.etiqueta = EtiquetaVacio();
        } else if (m_tipo == TipoColumna::Fecha) {
            int y = 0, m = 0, d = 0;
            // Only year, month and day are kept: two times of one day fall in the same group even
            // under Dia.
            DecodeDate(v.ToDateTime(), y, m, d);
            switch (m_agrupacion) {
            case AgrupacionFecha::Anio:
                g.numero = y;
                g.etiqueta = QString::number(y);
                break;
            case AgrupacionFecha::Trimestre:
                // The key puts the larger unit first so that groups sort by time. May 2023 gives
                // (5 - 1) / 3 + 1 = 2, hence key 20232 and label "2023 T2".
                g.numero = y * 10 + (m - 1) / 3 + 1;
                g.etiqueta = QStringLiteral("%1 T%2").arg(y).arg((m - 1) / 3 + 1);
                break;
            case AgrupacionFecha::Mes:
                // May 2023 gets key 202305 and label "05/2023". Sorting by the label would put
                // "01/2024" before it.
                g.numero = y * 100 + m;
                g.etiqueta = QStringLiteral("%1/%2").arg(m, 2, 10, QLatin1Char('0')).arg(y);
                break;
            case AgrupacionFecha::Dia:
                g.numero = y * 10000 + m * 100 + d;
                g.etiqueta = QStringLiteral("%1/%2/%3").arg(d, 2, 10, QLatin1Char('0')).arg(m, 2, 10, QLatin1Char('0')).arg(y);
                break;
            }
        } else if (m_tipo == TipoColumna::Numero) {
            g.numero = v.ToDouble();
            // Fifteen significant digits absorb the noise of binary fractions: 0.1 + 0.2 and 0.3
            // both read "0.3" and make one group.
            g.etiqueta = QString::number(g.numero, 'g', 15);
        } else {
            // Fixed-width columns come padded: "A   " and "A" are one group.
            g.texto = v.ToString().trimmed();
            // A text of blanks joins the null values in a single group at the end.
            if (g.texto.isEmpty()) {
                g.clase = 1;
                g.etiqueta = EtiquetaVacio();
            } else {
                g.etiqueta = g.texto;
            }
        }
        // m_indices gives the position in m_grupos, so the two grow together and a group never
        // changes its index once given.
        const auto it = m_indices.constFind(g.etiqueta);
        if (it != m_indices.cend())
            return *it;
        m_grupos.append(g);
        m_indices.insert(g.etiqueta, int(m_grupos.size()) - 1);
        return int(m_grupos.size()) - 1;
    }

    int Cantidad() const { return int(m_grupos.size()); }
    //! The groups in their order: orden[k] is the index of the k-th group.
    QVector<int> Orden() const
    {
        QVector<int> orden(m_grupos.size());
        std::iota(orden.begin(), orden.end(), 0);
        // Sorts indices and leaves the groups in place, since the cells are keyed by them. Being
        // stable, it keeps "abc" and "ABC" in order of appearance.
        std::stable_sort(orden.begin(), orden.end(), [this](int a, int b) { return antes(m_grupos[a], m_grupos[b]); });
        return orden;
    }
    QString Etiqueta(int i) const { return m_grupos[i].etiqueta; }

private:
    TipoColumna m_tipo;
    AgrupacionFecha m_agrupacion;
    QVector<Grupo> m_grupos;
    QHash<QString, int> m_indices;
};

int columnaRequerida(const QVector<ColumnaOrigen> &columnas, const QString &nombre)
{
    const int i = IndiceColumna(columnas, nombre);
    if (i < 0)
        throw EConvertError(QStringLiteral("La selección no tiene la columna \"%1\".").arg(nombre));
    return i;
}

} // namespace

ResultadoCubo Agrupar(IFuenteGrafica &fuente, const Agrupacion &a)
{
    const QVector<ColumnaOrigen> columnas = fuente.Columnas();
    const int cFila = columnaRequerida(columnas, a.fila);
    // A blank name means no second grouping: -1 here, and each row then falls in column 0.
    const int cColumna = a.columna.trimmed().isEmpty() ? -1 : columnaRequerida(columnas, a.columna);
    const int cValor = columnaRequerida(columnas, a.valor.columna);
    const TipoColumna tipoValor = columnas[cValor].tipo;
    if (!FuncionesPermitidas(tipoValor).contains(a.valor.funcion))
        throw EConvertError(QStringLiteral("La columna \"%1\" no es numérica: solo admite la cuenta.").arg(columnas[cValor].nombre));
    const bool numerico = tipoValor == TipoColumna::Numero;

    Clasificador filas(columnas[cFila].tipo, a.agrupacionFila);
    Clasificador cols(cColumna >= 0 ? columnas[cColumna].tipo : TipoColumna::Texto, a.agrupacionColumna);
    // Cells keyed by (row group, column group); the group counts are not known until the end.
    QHash<quint64, Acumulador> celdas;
    QVector<Acumulador> porFila, porColumna;
    Acumulador total;

    const int n = fuente.Filas();
    for (int r = 0; r < n; ++r) {
        const int f = filas.Indice(fuente.Valor(r, cFila));
        const int c = cColumna >= 0 ? cols.Indice(fuente.Valor(r, cColumna)) : 0;
        // A new group's index is the current size, so growing to f + 1 makes room for exactly that
        // group.
        if (f >= porFila.size())
            porFila.resize(f + 1);
        if (c >= porColumna.size())
            porColumna.resize(c + 1);
        // The row index takes the high 32 bits and the column index the low ones: f = 2, c = 3
        // gives 8589934595. The row must be widened before the shift. Looking the cell up creates
        // it, so a cell whose values are all null counts 0, while a pair of groups that never
        // occurs has no value.
        Acumulador &celda = celdas[(quint64(quint32(f)) << 32) | quint32(c)];
        const Variant v = fuente.Valor(r, cValor);
        if (v.IsClear()) {
            continue;   // a value that is not there counts in no aggregate (its group still shows)
        }
        if (numerico) {
            const double x = v.ToDouble();
            celda.Agregar(x);
            porFila[f].Agregar(x);
            porColumna[c].Agregar(x);
            total.Agregar(x);
        } else {
            celda.Contar();
            porFila[f].Contar();
            porColumna[c].Contar();
            total.Contar();
        }
    }

    ResultadoCubo res;
    const QVector<int> ordenF = filas.Orden();
    const QVector<int> ordenC = cColumna >= 0 ? cols.Orden() : QVector<int>{0};
    const Funcion fn = a.valor.funcion;
    for (int f : ordenF)
        res.filas << filas.Etiqueta(f);
    for (int c : ordenC)
        res.columnas << (cColumna >= 0 ? cols.Etiqueta(c) : QString());
    // From here on f and c are indices of first appearance, visited in sorted order, so labels,
    // cells and totals line up.
    for (int f : ordenF) {
        QVector<std::optional<double>> fila;
        fila.reserve(ordenC.size());
        for (int c : ordenC) {
            const auto it = celdas.constFind((quint64(quint32(f)) << 32) | quint32(c));
            fila << (it == celdas.cend() ? std::nullopt : it->Valor(fn));
        }
        res.celdas << fila;
        // Values 10 and 20 in one cell and 60 in another give a row average of 30; averaging the
        // cells 15 and 60 would give 37.5.
        res.totalFilas << porFila.value(f).Valor(fn);
    }
    for (int c : ordenC)
        res.totalColumnas << (n > 0 ? porColumna.value(c).Valor(fn) : std::nullopt);
    res.total = n > 0 ? total.Valor(fn) : std::nullopt;
    // Without a column grouping ordenC still holds one column, so an empty source needs this to
    // answer no columns at all.
    if (n == 0) {
        res.columnas.clear();
        res.totalColumnas.clear();
    }
    return res;
}

} // namespace zelto::grafica
