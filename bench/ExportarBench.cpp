// The master form's exports over the selection of a large company: 50,000 rows of 17 columns (text,
// numbers, dates) in an in-memory dataset, written by ExportarLibroExcel beside libxlsxwriter writing
// the same cells straight from memory (the floor: no dataset, no fields), and the text and XML
// exports timed the same way. Prints each figure beside its target; asserts nothing.
//
// Run: build/bin/bench_exportar [rows] (50000 unless told). Files go to a private temporary folder.

#include "platform/ui/SinDialogos.h"
#include "framework/FormaMaestroExportar.h"
#include "platform/core/DateTime.h"
#include "platform/data/ClientDataSet.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>
#include <xlsxwriter.h>

using namespace zelto;

namespace {

// The 17 columns, in the order text, numbers, dates. The field definitions, the appended records
// and libroDirecto all follow that order, so a new kind of column has to be added in each.
constexpr int kTextos = 8;
constexpr int kNumeros = 6;
constexpr int kFechas = 3;

// The outer index is the row and is the same in the three members. Text is already UTF-8, so the
// floor pays for no conversion, and dates are plain day numbers.
struct Celdas
{
    std::vector<std::vector<QByteArray>> textos;
    std::vector<std::vector<double>> numeros;
    std::vector<std::vector<double>> fechas;
};

double segundos(const QElapsedTimer &reloj) { return reloj.nsecsElapsed() / 1e9; }

//! The floor: the same cells written by libxlsxwriter from plain arrays.
double libroDirecto(const Celdas &c, const QStringList &titulos, const QString &archivo)
{
    // Covers creating the workbook, writing the cells and saving the file, as the timing of the
    // exports also includes their files.
    QElapsedTimer reloj;
    reloj.start();
    lxw_workbook *libro = workbook_new(QFile::encodeName(archivo).constData());
    lxw_worksheet *hoja = workbook_add_worksheet(libro, nullptr);
    // Formats belong to the workbook and are freed with it by workbook_close.
    lxw_format *negrilla = workbook_add_format(libro);
    format_set_bold(negrilla);
    lxw_format *fecha = workbook_add_format(libro);
    // Dates go in as numbers, and without this format they would show as such: 1 January 1960 is
    // 21916 in Excel.
    format_set_num_format(fecha, "dd/mm/yyyy");
    for (int k = 0; k < titulos.size(); ++k)
        worksheet_write_string(hoja, 0, lxw_col_t(k), titulos[k].toUtf8().constData(), negrilla);
    for (size_t r = 0; r < c.textos.size(); ++r) {
        // Row 0 holds the titles, so record r goes to sheet row r + 1.
        const auto fila = lxw_row_t(r + 1);
        // Runs on through the three loops below, which places numbers after the text and dates
        // after the numbers.
        lxw_col_t col = 0;
        for (const QByteArray &t : c.textos[r])
            worksheet_write_string(hoja, fila, col++, t.constData(), nullptr);
        for (double n : c.numeros[r])
            worksheet_write_number(hoja, fila, col++, n, nullptr);
        for (double d : c.fechas[r])
            worksheet_write_number(hoja, fila, col++, d, fecha);
    }
    // libxlsxwriter assembles and writes the file here, so the clock must be read after it.
    workbook_close(libro);
    return segundos(reloj);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    zelto::NoEsperarDialogos("bench_exportar");
    const int filas = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 50000;
    QTemporaryDir carpeta;
    if (!carpeta.isValid())
        return 1;

    TClientDataSet ds;
    ds.SetName(QStringLiteral("QryNmDipre"));
    QStringList nombres;
    for (int k = 0; k < kTextos; ++k)
        ds.FieldDefs.Add(nombres.emplace_back(QStringLiteral("TXT_%1").arg(k)), TFieldType::ftString, 40);
    for (int k = 0; k < kNumeros; ++k)
        ds.FieldDefs.Add(nombres.emplace_back(QStringLiteral("NUM_%1").arg(k)), TFieldType::ftFloat);
    for (int k = 0; k < kFechas; ++k)
        ds.FieldDefs.Add(nombres.emplace_back(QStringLiteral("FEC_%1").arg(k)), TFieldType::ftDate);
    ds.CreateFieldsFromDefs();
    ds.CreateDataSet();

    Celdas celdas;
    ds.DisableControls();
    for (int r = 0; r < filas; ++r) {
        QVector<Variant> valores;
        std::vector<QByteArray> textos;
        std::vector<double> numeros;
        std::vector<double> fechas;
        for (int k = 0; k < kTextos; ++k) {
            const QString t = QStringLiteral("GARCÍA TORRES %1-%2").arg(r).arg(k);
            valores.append(Variant(t));
            textos.push_back(t.toUtf8());
        }
        for (int k = 0; k < kNumeros; ++k) {
            const double n = r * 10.0 + k + 0.5;
            valores.append(Variant(n));
            numeros.push_back(n);
        }
        for (int k = 0; k < kFechas; ++k) {
            const double d = EncodeDate(1960 + r % 40, 1 + k, 1 + r % 28);
            valores.append(Variant::FromDate(d));
            fechas.push_back(d);
        }
        ds.AppendRecord(valores);
        celdas.textos.push_back(std::move(textos));
        celdas.numeros.push_back(std::move(numeros));
        celdas.fechas.push_back(std::move(fechas));
    }
    ds.First();
    ds.EnableControls();

    try {
        QStringList titulos;
        for (const QString &n : nombres)
            titulos << ds.FieldByName(n).DisplayLabel();
        const double piso = libroDirecto(celdas, titulos, carpeta.filePath(QStringLiteral("directo.xlsx")));

        QElapsedTimer reloj;
        reloj.start();
        ExportarLibroExcel(ds, nombres, carpeta.filePath(QStringLiteral("exportado.xlsx")));
        const double excel = segundos(reloj);

        reloj.restart();
        ExportarTexto(ds, false, carpeta.filePath(QStringLiteral("exportado.txt")));
        const double texto = segundos(reloj);

        reloj.restart();
        ExportarXml(ds, carpeta.filePath(QStringLiteral("exportado.xml")));
        const double xml = segundos(reloj);

        std::printf("Exportación de %d filas × %d columnas:\n", filas, int(nombres.size()));
        std::printf("  libxlsxwriter desde memoria (piso): %.3f s\n", piso);
        std::printf("  Excel (ExportarLibroExcel):          %.3f s, %.2f × el piso (meta: 1.2 o menos)\n", excel, excel / piso);
        std::printf("  texto (ExportarTexto):               %.3f s, %.2f × el piso del libro\n", texto, texto / piso);
        std::printf("  XML (ExportarXml):                   %.3f s, %.2f × el piso del libro\n", xml, xml / piso);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_exportar: %s\n", e.what());
        return 1;
    }
    return 0;
}
