#pragma once
// A lookup table of one company read by one query and kept in memory for a run, so that a loop over
// many rows (a report) finds each row's lookup row without asking the server again. Every search gives
// exactly the row the lookup's own query would put first; when memory cannot tell (another company, a
// value missing, rows that tie on the lookup's order) the lookup itself is asked, through ReConsultar.

#include "platform/core/Variant.h"
#include "platform/data/ClientDataSet.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

namespace zelto {

class TDtmGnLibre;

class TConsultaEnMemoria
{
public:
    //! `consulta`: the lookup (its fields, provider and parameter types are taken); its first parameter
    //! is the company, the others compare the columns `claves`, in order. `texto`: every row of the
    //! company the lookup could find, with the company as its one parameter :COD_EMPR, ordered so that
    //! the first row of each key is the lookup's own first row; `orden`: the columns of the lookup's
    //! ORDER BY (rows of one key equal on all of them are left to the lookup, whose order is not fixed).
    TConsultaEnMemoria(TDtmGnLibre &gnLibre, SClientDataSet &consulta, const QString &texto, const QStringList &claves,
                       const QStringList &orden = {});
    ~TConsultaEnMemoria();

    //! Reads the company's rows (one query).
    void Cargar(const Variant &empresa);
    //! Takes the rows of `filas` (a block of a report whose rows are the lookup's own, by the same key)
    //! in place of a query: each column of the lookup from the rows' column of that name, empty where
    //! the rows have none. A key outside the rows is left to the lookup (as after Cubrir).
    void CargarDeFilas(const Variant &empresa, TDataSet &filas);
    //! Another text for the next Cargar (the same columns and parameter, other rows: a block of a report).
    void CambiarTexto(const QString &texto) { m_texto = texto; }
    //! Says that the text reads only the rows of the keys in `columnas` of `filas` (their values in the
    //! lookup's parameter order after the company): a key outside them is left to the lookup.
    void Cubrir(TDataSet &filas, const QStringList &columnas);
    //! The dataset on the row the lookup gives for these parameter values, or nullptr when it finds none.
    TDataSet *Buscar(const QVector<Variant> &valores);

    SClientDataSet &Consulta() const { return m_consulta; }
    int Filas() const { return m_datos ? m_datos->RowCount() : 0; }
    int Preguntadas() const { return m_preguntadas; }   //!< searches the lookup itself answered

private:
    //! An empty copy of the lookup's columns (the key columns it does not return with their parameter's type).
    std::unique_ptr<SClientDataSet> nuevosDatos();
    //! Indexes the rows of `datos` by key and keeps them.
    void indexar(std::unique_ptr<SClientDataSet> datos, const Variant &empresa);
    QString clave(const QVector<Variant> &valores) const;
    TDataSet *preguntar(const QVector<Variant> &valores);

    TDtmGnLibre &m_gnLibre;
    SClientDataSet &m_consulta;
    QString m_texto;
    QStringList m_claves;
    QStringList m_orden;
    Variant m_empresa;
    std::unique_ptr<SClientDataSet> m_datos;
    QHash<QString, int> m_filas;   //!< key → row; -1: the lookup decides
    QSet<QString> m_cubiertas;     //!< with m_conCobertura, the keys the text reads
    bool m_conCobertura = false;
    int m_preguntadas = 0;
};

} // namespace zelto
