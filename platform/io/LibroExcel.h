#pragma once
// An Excel workbook (libxlsxwriter) written whole or not at all: every call's result is checked, what the
// format cannot hold (a text over 32,767 characters, more than 1,048,576 rows or 16,384 columns) is
// refused with a message that says what and where, and the file takes the target's place only once the
// workbook closed cleanly (through EscribirArchivoCompleto).

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <xlsxwriter.h>

namespace zelto {

class TLibroExcel
{
public:
    static constexpr qint64 kMaxFilas = LXW_ROW_MAX;       // 1,048,576
    static constexpr qint64 kMaxColumnas = LXW_COL_MAX;    // 16,384
    static constexpr qsizetype kMaxTexto = 32767;          // characters of a cell

    //! `archivo` is the target; nothing is written to it before Guardar().
    //! `filaPorFila`: the sheets are written row by row as they are filled (libxlsxwriter's constant
    //! memory), so memory does not grow with the rows; each sheet's rows must then come in order.
    explicit TLibroExcel(const QString &archivo, bool filaPorFila = false);
    ~TLibroExcel();
    TLibroExcel(const TLibroExcel &) = delete;
    TLibroExcel &operator=(const TLibroExcel &) = delete;

    //! Refuses, before anything is written, a sheet of `filas` rows and `columnas` columns the format cannot hold.
    static void ComprobarTamano(const QString &archivo, qint64 filas, qint64 columnas);
    //! "C5": the cell's name as Excel shows it (row and column from 0).
    static QString NombreCelda(qint64 fila, qint64 columna);

    lxw_worksheet *AgregarHoja(const QByteArray &nombre = {});
    lxw_format *AgregarFormato();
    //! A format of bold type (the heading rows).
    lxw_format *FormatoNegrita();
    //! A format that shows numbers with Excel's `patron` ("dd/mm/yyyy", "0.0", "hh:mm:ss").
    lxw_format *FormatoNumero(const char *patron);
    void Texto(lxw_worksheet *hoja, qint64 fila, qint64 columna, const QString &texto, lxw_format *formato = nullptr);
    void Numero(lxw_worksheet *hoja, qint64 fila, qint64 columna, double valor, lxw_format *formato = nullptr);
    //! A date-time (days from 30/12/1899) as the count of days Excel keeps, in a cell of `formato`. Excel
    //! counts from 1/1/1900 and knows a 29/2/1900 that never was, so January and February 1900 are one day
    //! less; an earlier date, which Excel cannot show, goes as the text dd/mm/yyyy (and hh:mm:ss when
    //! `conHora` and the value has a time).
    void Fecha(lxw_worksheet *hoja, qint64 fila, qint64 columna, double valor, lxw_format *formato, bool conHora = false);
    void Logico(lxw_worksheet *hoja, qint64 fila, qint64 columna, bool valor, lxw_format *formato = nullptr);
    void AnchoColumna(lxw_worksheet *hoja, qint64 columna, double ancho);
    //! Closes the workbook and puts it in place of the target.
    void Guardar();

private:
    void comprobar(lxw_error resultado, qint64 fila = -1, qint64 columna = -1) const;
    void comprobarCelda(qint64 fila, qint64 columna) const;

    QString m_archivo;
    QTemporaryDir m_carpeta;
    QString m_temporal;
    QByteArray m_carpetaTemporal;  // libxlsxwriter's own temporary files, while the workbook is open
    lxw_workbook *m_libro = nullptr;
};

} // namespace zelto
