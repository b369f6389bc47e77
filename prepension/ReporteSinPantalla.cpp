#include "prepension/ReporteSinPantalla.h"

#include "framework/Ugnnorma.h"
#include "library/GnLibre.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/MotivosSistema.h"
#include "platform/data/ClientDataSet.h"
#include "platform/io/ArranquePrograma.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/report/ReportExport.h"
#include "platform/report/QueuedReportSource.h"
#include "platform/report/ReportSpreadsheet.h"
#include "prepension/DNmDipre.h"
#include "prepension/DisenoReporteNmDipre.h"
#include "prepension/ReporteNmDipreEjecucion.h"
#include "prepension/ReporteProyeccionNmDipre.h"
#include "prepension/SesionSinPantalla.h"
#include "suite/host/ArranqueMenu.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <exception>
#include <thread>

namespace zelto {

namespace {

QString nombreReporte(TTipoReporteNmDipre tipo)
{
    switch (tipo) {
    case TTipoReporteNmDipre::Estandar:
        return QStringLiteral("Informe Estandar");
    case TTipoReporteNmDipre::Prepension:
        return QStringLiteral("Informe Pre - Pensionados");
    case TTipoReporteNmDipre::Proyeccion:
        return QStringLiteral("Proyección de Cumplimiento");
    case TTipoReporteNmDipre::PenCompartido:
        // Leaves the switch for the return below it, which also gives the function a result on
        // every path.
        break;
    }
    return QStringLiteral("Informe Pre - Pensionados Compartidos");
}

QbeCriterio leerCriterio(const QString &texto)
{
    const qsizetype a = texto.indexOf(QLatin1Char(':'));
    const qsizetype b = a < 0 ? -1 : texto.indexOf(QLatin1Char(':'), a + 1);
    if (a <= 0 || b < 0)
        throw Exception(QStringLiteral("El filtro \"%1\" no tiene la forma CAMPO:operador:valor.").arg(ValorParaMensaje(texto)));
    QbeCriterio c;
    c.campo = texto.left(a).trimmed().toUpper();
    c.etiqueta = c.campo;
    c.operador = texto.mid(a + 1, b - a - 1).trimmed().toLower();
    c.valor = texto.mid(b + 1);
    if (!QbeOperadores().contains(c.operador))
        throw Exception(QStringLiteral("El operador \"%1\" del filtro no es uno de: %2.")
                            .arg(c.operador, QbeOperadores().join(QStringLiteral(", "))));
    return c;
}

//! Reports 1 and 2: this thread reads and computes the rows a block at a time (the datasets and the
//! session stay on it) while another thread runs `escribir`, which lays out the pages and writes the
//! file: all of it on that thread, whose fonts are its own. Each block goes over as values. An error
//! on either side stops both and passes through.
std::unique_ptr<TPreparedReport> escribirMientrasSeLeen(TReport &report, TLectorReporteNmDipre &lector, SClientDataSet &rpt,
                                                        const std::function<std::unique_ptr<TPreparedReport>()> &escribir)
{
    const std::unique_ptr<IReportDataSource> campos = lector.Fuente();
    TReportRowQueue cola(*campos);
    report.SetDataSource(FuentesReporteNmDipre::Reporte, cola.Source());
    std::unique_ptr<TPreparedReport> paginas;
    std::exception_ptr errorMaqueta;
    std::thread maqueta([&] {
        try {
            paginas = escribir();
        } catch (...) {
            errorMaqueta = std::current_exception();
        }
        cola.Close();
    });
    // The layout is waited for whatever happens here; told to stop when the rows were neither all
    // handed over nor failed.
    struct Esperar
    {
        TReportRowQueue &cola;
        std::thread &hilo;
        bool entregadas = false;
        ~Esperar()
        {
            if (!entregadas)
                cola.Close();
            hilo.join();
        }
    };
    std::exception_ptr errorFilas;
    {
        Esperar esperar{cola, maqueta};
        try {
            const int columnas = rpt.Fields.Count();
            for (bool otro = lector.Cargar(true);; otro = lector.Cargar(false)) {
                QVector<QVector<Variant>> filas;
                filas.reserve(rpt.RowCount());
                for (int fila = 0; fila < rpt.RowCount(); ++fila) {
                    QVector<Variant> valores(columnas);
                    for (int campo = 0; campo < columnas; ++campo)
                        valores[campo] = rpt.RowValue(fila, campo);
                    filas.append(std::move(valores));
                }
                if (!cola.Push(std::move(filas)) || !otro)
                    break;
            }
            cola.Finish();
        } catch (...) {
            errorFilas = std::current_exception();
            cola.Fail(errorFilas);
        }
        esperar.entregadas = true;
    }
    if (errorFilas)
        std::rethrow_exception(errorFilas);
    if (errorMaqueta)
        std::rethrow_exception(errorMaqueta);
    return paginas;
}

} // namespace

TOpcionesReporteSinPantalla LeerOpcionesReporte(const QStringList &argumentos)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Informe de pre-pensionados sin pantalla."));
    const QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Ingresa con el usuario de demostración (demo.ini)."));
    const QCommandLineOption base(QStringLiteral("base"), QStringLiteral("Archivo SQLite de la base de datos."), QStringLiteral("archivo"));
    const QCommandLineOption equipo(QStringLiteral("equipo"),
                                    QStringLiteral("Servidor de aplicaciones en red (\"equipo\" o \"equipo:puerto\"; varios separados por "
                                                   "comas: se usa el primero que responda). Sin esta opción el informe corre sobre "
                                                   "un archivo SQLite."),
                                    QStringLiteral("equipo"));
    const QCommandLineOption usuario(QStringLiteral("usuario"), QStringLiteral("Usuario (la clave en la variable ZELTO_CLAVE)."), QStringLiteral("usuario"));
    const QCommandLineOption empresa(QStringLiteral("empresa"), QStringLiteral("Código de la empresa."), QStringLiteral("codigo"));
    const QCommandLineOption reporte(QStringLiteral("report"), QStringLiteral("Informe: 0 estándar, 1 pre-pensionados, 2 compartidos, 3 proyección de cumplimiento."), QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption horizonte(QStringLiteral("horizonte"), QStringLiteral("Informe 3: años del horizonte de protección (1 a 10; por omisión 3)."), QStringLiteral("anos"), QStringLiteral("3"));
    const QCommandLineOption corte(QStringLiteral("corte"), QStringLiteral("Fecha de corte (por omisión, hoy)."), QStringLiteral("fecha"));
    const QCommandLineOption actualizar(QStringLiteral("actualizar"), QStringLiteral("Registra la consulta de cada empleado a la fecha de corte."));
    const QCommandLineOption filtro(QStringLiteral("filtro"), QStringLiteral("Criterio CAMPO:operador:valor (se puede repetir)."), QStringLiteral("criterio"));
    const QCommandLineOption salida(QStringLiteral("output"), QStringLiteral("Archivo PDF (o libro de Excel, .xlsx) a escribir."), QStringLiteral("archivo"));
    const QCommandLineOption excelPaginas(QStringLiteral("excel-paginas"),
                                          QStringLiteral("El libro de Excel como se imprimen las páginas, en lugar de una hoja de datos con una fila por registro."));
    parser.addOptions({demo, base, equipo, usuario, empresa, reporte, horizonte, corte, actualizar, filtro, salida, excelPaginas});
    TOpcionesReporteSinPantalla o;
    o.ayuda = LeerOpcionesPrograma(parser, argumentos);
    if (!o.ayuda.isEmpty())
        return o;

    o.demo = parser.isSet(demo);
    if (o.demo) {
        const TDatosDemo d = LeerDatosDemo();
        o.baseDatos = d.BaseDatos;
        o.usuario = d.Usuario;
        o.clave = d.Clave;
        o.empresa = d.Empresa;
    }
    o.equipo = LeerEquipo(parser, equipo, base);
    if (parser.isSet(base))
        o.baseDatos = LeerBase(parser.value(base));
    if (parser.isSet(usuario)) {
        o.usuario = parser.value(usuario).trimmed().toUpper();
        o.clave = QProcessEnvironment::systemEnvironment().value(QStringLiteral("ZELTO_CLAVE"));
    }
    if (o.usuario.isEmpty())
        throw Exception(QStringLiteral("Indique --demo o --usuario."));
    if (o.clave.isEmpty())
        throw Exception(QStringLiteral("Falta la clave del usuario %1 (variable ZELTO_CLAVE).").arg(ValorParaMensaje(o.usuario)));
    if (parser.isSet(empresa)) {
        bool ok = false;
        o.empresa = parser.value(empresa).trimmed().toInt(&ok);
        if (!ok || o.empresa < 0 || o.empresa > 32767)
            throw Exception(QStringLiteral("La empresa \"%1\" no es un número válido.").arg(ValorParaMensaje(parser.value(empresa))));
    }
    const QString n = parser.value(reporte).trimmed();
    if (n != QLatin1String("0") && n != QLatin1String("1") && n != QLatin1String("2") && n != QLatin1String("3"))
        throw Exception(QStringLiteral("El informe \"%1\" no existe: use 0, 1, 2 o 3.").arg(ValorParaMensaje(n)));
    o.reporte = static_cast<TTipoReporteNmDipre>(n.toInt());
    o.horizonte = LeerHorizonte(parser.value(horizonte));
    o.corte = Date();
    if (parser.isSet(corte))
        o.corte = LeerFechaCorte(parser.value(corte));
    o.actualizar = parser.isSet(actualizar);
    for (const QString &criterio : parser.values(filtro))
        o.filtro.append(leerCriterio(criterio));
    o.salida = parser.value(salida).trimmed();
    o.excelPaginas = parser.isSet(excelPaginas);
    return o;
}

// Joins the criteria in use with " AND "; with none in use the text is empty and the caller adds
// nothing. The " AND " added here comes after the check on each condition, so the report's
// rewriting finds it just where a new column name starts.
QString CondicionFiltroReporte(const QList<QbeCriterio> &filtro, const QString &formatoFecha)
{
    QStringList partes;
    for (const QbeCriterio &c : filtro) {
        if (!c.EnUso())
            continue;
        const QString condicion = QbeCondicion(c, formatoFecha, QString());
        // The report turns every "AND " into "AND D." and "NM_DIPRE" into "D": a condition those would
        // change would filter the report otherwise than the register.
        if (condicion.startsWith(QLatin1Char('(')) || condicion.contains(QLatin1String("AND "))
            || condicion.contains(QLatin1String("NM_DIPRE")))
            throw Exception(QStringLiteral("El filtro sobre %1 (%2) no se puede aplicar al informe; use otro operador o valor.")
                                .arg(c.campo, c.operador));
        partes.append(condicion);
    }
    return partes.join(QStringLiteral(" AND "));
}

TResumenReporte EjecutarReporteSinPantalla(const TOpcionesReporteSinPantalla &o)
{
    SDCOMConnection conexion;
    const Variant resultado = IngresarSinPantalla(conexion, o.baseDatos, o.equipo, o.usuario, o.clave, o.empresa);
    TResumenReporte resumen;
    resumen.reporte = o.reporte;
    resumen.empresa = EmpresaDelIngreso(resultado, o.empresa);
    resumen.corte = o.corte;

    TModuloSinPantalla modulo(conexion, resumen.empresa, o.usuario, o.corte, o.actualizar);
    TDtmNmDipre &dtm = modulo.dtm;

    QList<QbeCriterio> filtro = o.filtro;
    for (QbeCriterio &c : filtro) {
        const TField *campo = dtm.QryNmDipre->FindField(c.campo);
        if (!campo || campo->FieldKind() != fkData)
            throw Exception(QStringLiteral("\"%1\" no es una columna del registro de pre-pensionados.").arg(ValorParaMensaje(c.campo)));
        c.tipo = campo->DataType();
    }
    const QString condicion = CondicionFiltroReporte(filtro, resultado[13].DisplayText());
    QString comando = QStringLiteral("SELECT * FROM NM_DIPRE WHERE COD_EMPR = %1").arg(resumen.empresa);
    if (!condicion.isEmpty())
        comando += QStringLiteral(" AND ") + condicion;
    dtm.QryNmDipre->SetCommandText(comando);
    // Reports 1 and 2 take only the register's condition (its command text) to their own query: the
    // register's rows are not read, and do not fill the memory.
    if (o.reporte == TTipoReporteNmDipre::Estandar || o.reporte == TTipoReporteNmDipre::Proyeccion)
        dtm.QryNmDipre->Open();

    std::unique_ptr<TReport> report;
    // Reports 1 and 2 read their rows a block at a time as the pages are laid out: neither the rows nor
    // their lookups fill the memory.
    std::unique_ptr<TLectorReporteNmDipre> lector;
    if (o.reporte == TTipoReporteNmDipre::Proyeccion) {
        const TProyeccionNmDipre proyeccion = CalcularProyeccionNmDipre(dtm, o.corte, o.horizonte);
        resumen.filas = proyeccion.filas.size();
        resumen.dentroHorizonte = proyeccion.dentroHorizonte;
        report = CrearReporteProyeccionNmDipre(dtm, proyeccion, CaptionFabricante());
    } else {
        report = CrearReporteNmDipre(dtm, o.reporte, CaptionFabricante());
        if (o.reporte != TTipoReporteNmDipre::Estandar)
            lector = std::make_unique<TLectorReporteNmDipre>(
                dtm, o.reporte, o.filasPorBloque > 0 ? o.filasPorBloque : TLectorReporteNmDipre::kFilasPorBloque);
    }
    resumen.archivo = o.salida.isEmpty() ? QDir(ZeltoPaths::Root()).filePath(QStringLiteral("Reportes/prepensionados%1.pdf").arg(int(o.reporte)))
                                         : o.salida;
    resumen.archivo = QFileInfo(resumen.archivo).absoluteFilePath();
    QDir().mkpath(QFileInfo(resumen.archivo).absolutePath());
    // Each writer puts the file in place only once it is whole (ArchivoSeguro); the old one stays otherwise.
    const auto escribir = [&]() -> std::unique_ptr<TPreparedReport> {
        std::unique_ptr<TPreparedReport> paginas;
        if (QFileInfo(resumen.archivo).suffix().compare(QLatin1String("xlsx"), Qt::CaseInsensitive) == 0) {
            if (o.excelPaginas) {
                paginas = report->Prepare();
                TReportSpreadsheet::ToXlsxPages(*paginas, resumen.archivo);
            } else {
                // A data sheet: each page's rows go to the workbook as the page is laid out.
                TReportDataSheet hoja(resumen.archivo, report->Definition());
                paginas = report->Prepare([&hoja](const TPreparedReport &r, const TPreparedPage &p) { hoja.Add(r, p); });
                hoja.Finish(*paginas);
            }
        } else {
            // Each page goes to the file as it is laid out: memory does not grow with the pages.
            TPdfPageWriter pdf(resumen.archivo, o.escritorPdf);
            paginas = report->Prepare([&pdf](const TPreparedReport &r, const TPreparedPage &p) { pdf.Add(r, p); });
            pdf.Finish(*paginas);
        }
        return paginas;
    };
    const std::unique_ptr<TPreparedReport> paginas =
        lector ? escribirMientrasSeLeen(*report, *lector, *dtm.QryNmDipreRpt, escribir) : escribir();
    // Every row is computed: the lookups held for them are let go.
    dtm.SoltarBusquedasReporte();
    if (o.reporte == TTipoReporteNmDipre::Proyeccion) {
        // counted by the projection
    } else if (o.reporte == TTipoReporteNmDipre::Estandar) {
        resumen.filas = dtm.QryNmDipre->RecordCount();
    } else {
        resumen.filas = lector->Filas();
        resumen.cumplen = lector->Cumplen();
        resumen.sinCalcular = dtm.gSlSinCalcular;
    }
    resumen.paginas = paginas->PageCount();
    return resumen;
}

// A count of -1 means that it does not apply and its line is left out, while 0 is printed as a
// result. The standard report shows no cut-off date.
QString TextoResumen(const TResumenReporte &r)
{
    QStringList lineas;
    lineas << QStringLiteral("%1 - empresa %2").arg(nombreReporte(r.reporte)).arg(r.empresa);
    if (r.reporte != TTipoReporteNmDipre::Estandar)
        lineas << QStringLiteral("Fecha de corte: %1").arg(FormatDateTime(QStringLiteral("dd/mm/yyyy"), r.corte));
    lineas << QStringLiteral("Registros: %1").arg(r.filas);
    if (r.cumplen >= 0)
        lineas << QStringLiteral("Cumplen requisitos: %1").arg(r.cumplen);
    if (r.dentroHorizonte >= 0)
        lineas << QStringLiteral("Dentro del horizonte: %1").arg(r.dentroHorizonte);
    if (!r.sinCalcular.isEmpty())
        lineas << TextoSinCalcular(r.sinCalcular);
    lineas << QStringLiteral("Páginas: %1").arg(r.paginas);
    lineas << QStringLiteral("Archivo: %1").arg(r.archivo);
    return lineas.join(QLatin1Char('\n'));
}

} // namespace zelto
