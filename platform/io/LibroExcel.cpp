#include "platform/io/LibroExcel.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/MotivosSistema.h"
#include "platform/io/ArchivoSeguro.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <cerrno>
#include <cmath>

namespace zelto {

namespace {

// Groups digits with dots: 1048576 becomes "1.048.576".
QString miles(qint64 n) { return QLocale(QLocale::Spanish, QLocale::Colombia).toString(n); }

//! libxlsxwriter's reasons in Spanish (it words them in English only); the rare others as it words them.
QString motivoLibro(lxw_error resultado)
{
    switch (resultado) {
    case LXW_ERROR_MEMORY_MALLOC_FAILED: return QStringLiteral("no hay memoria suficiente");
    case LXW_ERROR_CREATING_XLSX_FILE: return QStringLiteral("no se pudo crear el archivo temporal del libro");
    case LXW_ERROR_CREATING_TMPFILE: return QStringLiteral("no se pudo crear un archivo temporal mientras se armaba el libro");
    case LXW_ERROR_READING_TMPFILE: return QStringLiteral("no se pudo leer un archivo temporal mientras se armaba el libro");
    case LXW_ERROR_ZIP_FILE_OPERATION:
    case LXW_ERROR_ZIP_FILE_ADD:
    case LXW_ERROR_ZIP_CLOSE:
        // Almost always the temporary folder's disk: the system's reason when there is one.
        return errno != 0 ? QStringLiteral("no se pudo escribir el paquete del libro (%1)").arg(MotivoDeErrno(errno))
                          : QStringLiteral("no se pudo escribir el paquete del libro");
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED: return QStringLiteral("el nombre de la hoja pasa de 31 caracteres");
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER: return QStringLiteral("el nombre de la hoja tiene un carácter no permitido");
    case LXW_ERROR_SHEETNAME_ALREADY_USED: return QStringLiteral("el nombre de la hoja ya está en uso");
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: return QStringLiteral("un texto pasa de 32.767 caracteres");
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE: return QStringLiteral("una celda está fuera de la hoja");
    default: return QString::fromUtf8(lxw_strerror(resultado));
    }
}

QString mensajeLibro(const QString &archivo, const QString &motivo)
{
    return QStringLiteral("No se pudo escribir el libro de Excel \"%1\": %2.").arg(QDir::toNativeSeparators(archivo), motivo);
}

} // namespace

TLibroExcel::TLibroExcel(const QString &archivo, bool filaPorFila) : m_archivo(archivo)
{
    ComprobarDestinoArchivo(archivo);
    // libxlsxwriter writes to a file name only: it builds the workbook in a private folder, and the
    // bytes go to the target through the safe writer (ArchivoSeguro).
    if (!m_carpeta.isValid())
        throw EInOutError(mensajeLibro(archivo, MotivoDentroDeFrase(m_carpeta.errorString())));
    m_temporal = m_carpeta.filePath(QStringLiteral("libro.xlsx"));
    if (filaPorFila) {
        m_carpetaTemporal = QFile::encodeName(m_carpeta.path());
        lxw_workbook_options opciones{};
        opciones.constant_memory = LXW_TRUE;
        opciones.tmpdir = m_carpetaTemporal.data();
        m_libro = workbook_new_opt(QFile::encodeName(m_temporal).constData(), &opciones);
    } else {
        m_libro = workbook_new(QFile::encodeName(m_temporal).constData());
    }
    if (!m_libro)
        throw EInOutError(mensajeLibro(archivo, QStringLiteral("no se pudo crear el libro")));
}

TLibroExcel::~TLibroExcel()
{
    // Closing also frees the workbook's memory. The file it writes falls in the private folder,
    // which still exists here because members are destroyed after this body.
    if (m_libro)
        workbook_close(m_libro);
}

void TLibroExcel::ComprobarTamano(const QString &archivo, qint64 filas, qint64 columnas)
{
    if (filas > kMaxFilas)
        throw EInOutError(mensajeLibro(archivo, QStringLiteral("tiene %1 filas y una hoja de Excel admite a lo sumo %2")
                                                    .arg(miles(filas), miles(kMaxFilas))));
    if (columnas > kMaxColumnas)
        throw EInOutError(mensajeLibro(archivo, QStringLiteral("tiene %1 columnas y una hoja de Excel admite a lo sumo %2")
                                                    .arg(miles(columnas), miles(kMaxColumnas))));
}

QString TLibroExcel::NombreCelda(qint64 fila, qint64 columna)
{
    QString letras;
    // Letters have no zero, hence the c - 1 at each step. Column 27 starts as c = 28: 27 % 26 = 1
    // gives B, then c = 27 / 26 = 1 gives A, so "AB".
    for (qint64 c = columna + 1; c > 0; c = (c - 1) / 26)
        letras.prepend(QLatin1Char(char('A' + (c - 1) % 26)));
    return letras + QString::number(fila + 1);
}

void TLibroExcel::comprobarCelda(qint64 fila, qint64 columna) const
{
    // Comes before the casts to lxw_row_t and lxw_col_t: column 65,536 would otherwise wrap to 0
    // in the 16-bit type and land in column A.
    if (fila < 0 || fila >= kMaxFilas || columna < 0 || columna >= kMaxColumnas)
        throw EInOutError(mensajeLibro(m_archivo, QStringLiteral("la fila %1, columna %2 está fuera de una hoja de Excel (%3 filas, %4 columnas)")
                                                      .arg(miles(fila + 1), miles(columna + 1), miles(kMaxFilas), miles(kMaxColumnas))));
}

void TLibroExcel::comprobar(lxw_error resultado, qint64 fila, qint64 columna) const
{
    if (resultado == LXW_NO_ERROR)
        return;
    QString motivo = motivoLibro(resultado);
    if (fila >= 0)
        motivo = QStringLiteral("celda %1: %2").arg(NombreCelda(fila, columna), motivo);
    throw EInOutError(mensajeLibro(m_archivo, motivo));
}

lxw_worksheet *TLibroExcel::AgregarHoja(const QByteArray &nombre)
{
    // With a null name the library chooses one, such as Sheet1.
    lxw_worksheet *hoja = workbook_add_worksheet(m_libro, nombre.isEmpty() ? nullptr : nombre.constData());
    if (!hoja)
        throw EInOutError(mensajeLibro(m_archivo, QStringLiteral("no se pudo crear la hoja \"%1\"").arg(QString::fromUtf8(nombre))));
    return hoja;
}

lxw_format *TLibroExcel::AgregarFormato()
{
    lxw_format *formato = workbook_add_format(m_libro);
    if (!formato)
        throw EInOutError(mensajeLibro(m_archivo, QStringLiteral("no se pudo crear un formato")));
    return formato;
}

lxw_format *TLibroExcel::FormatoNegrita()
{
    lxw_format *formato = AgregarFormato();
    format_set_bold(formato);
    return formato;
}

lxw_format *TLibroExcel::FormatoNumero(const char *patron)
{
    lxw_format *formato = AgregarFormato();
    format_set_num_format(formato, patron);
    return formato;
}

void TLibroExcel::Texto(lxw_worksheet *hoja, qint64 fila, qint64 columna, const QString &texto, lxw_format *formato)
{
    comprobarCelda(fila, columna);
    // size() counts UTF-16 units, so a character outside the basic plane counts as two.
    if (texto.size() > kMaxTexto)
        throw EInOutError(mensajeLibro(m_archivo, QStringLiteral("el texto de la celda %1 tiene %2 caracteres y una celda de Excel admite a lo sumo %3")
                                                      .arg(NombreCelda(fila, columna), miles(texto.size()), miles(kMaxTexto))));
    comprobar(worksheet_write_string(hoja, lxw_row_t(fila), lxw_col_t(columna), texto.toUtf8().constData(), formato), fila, columna);
}

void TLibroExcel::Numero(lxw_worksheet *hoja, qint64 fila, qint64 columna, double valor, lxw_format *formato)
{
    comprobarCelda(fila, columna);
    comprobar(worksheet_write_number(hoja, lxw_row_t(fila), lxw_col_t(columna), valor, formato), fila, columna);
}

void TLibroExcel::Fecha(lxw_worksheet *hoja, qint64 fila, qint64 columna, double valor, lxw_format *formato, bool conHora)
{
    constexpr double kPrimeroMarzo1900 = 61.0;   // from here on both counts agree
    constexpr double kPrimeroEnero1900 = 2.0;
    if (valor >= kPrimeroMarzo1900) {
        Numero(hoja, fila, columna, valor, formato);
    } else if (valor >= kPrimeroEnero1900) {
        Numero(hoja, fila, columna, valor - 1.0, formato);
    } else {
        const bool hora = conHora && valor != std::floor(valor);
        Texto(hoja, fila, columna, FormatDateTime(hora ? QStringLiteral("dd/mm/yyyy hh:nn:ss") : QStringLiteral("dd/mm/yyyy"), valor));
    }
}

void TLibroExcel::Logico(lxw_worksheet *hoja, qint64 fila, qint64 columna, bool valor, lxw_format *formato)
{
    comprobarCelda(fila, columna);
    comprobar(worksheet_write_boolean(hoja, lxw_row_t(fila), lxw_col_t(columna), valor ? 1 : 0, formato), fila, columna);
}

void TLibroExcel::AnchoColumna(lxw_worksheet *hoja, qint64 columna, double ancho)
{
    // Row 0 is within range, so this tests the column alone.
    comprobarCelda(0, columna);
    comprobar(worksheet_set_column(hoja, lxw_col_t(columna), lxw_col_t(columna), ancho, nullptr));
}

void TLibroExcel::Guardar()
{
    lxw_workbook *libro = m_libro;
    m_libro = nullptr;
    errno = 0;
    comprobar(workbook_close(libro));
    QFile hecho(m_temporal);
    if (!hecho.open(QIODevice::ReadOnly))
        throw EInOutError(mensajeLibro(m_archivo, hecho.errorString()));
    const QByteArray bytes = hecho.readAll();
    if (hecho.error() != QFileDevice::NoError)
        throw EInOutError(mensajeLibro(m_archivo, hecho.errorString()));
    EscribirArchivoCompleto(m_archivo, bytes);
}

} // namespace zelto
