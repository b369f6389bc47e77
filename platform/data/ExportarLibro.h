#pragma once
// A dataset written as an Excel workbook: one heading row with the fields' display labels, then one row
// per record with cells typed by the field (numbers, dates, times, Booleans, texts). The master form's
// export and the mail's attachment both write it; the workbook itself is platform/io's TLibroExcel.

#include "platform/data/DataSet.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace zelto {

//! Leaves the dataset's controls disabled for a scope and restores the record it was on.
class RecorridoProtegido
{
public:
    explicit RecorridoProtegido(TDataSet &dataSet) : m_dataSet(dataSet), m_marca(dataSet.GetBookmark())
    {
        m_dataSet.DisableControls();
    }
    ~RecorridoProtegido()
    {
        try {
            if (m_dataSet.Active() && m_dataSet.BookmarkValid(m_marca))
                m_dataSet.GotoBookmark(m_marca);
        } catch (...) {
            // The record may have gone with the error that stopped the walk; the controls still return.
        }
        m_dataSet.EnableControls();
    }
    RecorridoProtegido(const RecorridoProtegido &) = delete;
    RecorridoProtegido &operator=(const RecorridoProtegido &) = delete;

private:
    TDataSet &m_dataSet;
    TBookmark m_marca;
};

//! Writes the records of `dataSet` (every one, from the first; the current record is kept) with the
//! fields named in `campos`, in that order. Fails with EDatabaseError for a field the dataset lacks, and
//! with the workbook's own errors; the file is whole or not there.
void ExportarLibroExcel(TDataSet &dataSet, const QStringList &campos, const QString &archivo);

//! The headings a grid of `dataSet` shows, by field name in upper case: the display label of each
//! visible field. What another dataset of the same columns needs to head a workbook as the grid does.
QVariantMap EtiquetasVisibles(const TDataSet &dataSet);

//! The other side of EtiquetasVisibles, on a dataset opened on the same columns: each field takes the
//! label given for its name (in any case), and a field without one is hidden, as it is in the grid.
void TomarEtiquetasVisibles(TDataSet &dataSet, const QVariantMap &etiquetas);

} // namespace zelto
