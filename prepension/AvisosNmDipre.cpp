#include "prepension/AvisosNmDipre.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/io/LibroExcel.h"
#include "platform/report/MemoryReportDataSource.h"
#include "prepension/DNmDipre.h"
#include "prepension/DisenoReporteNmDipre.h"
#include "prepension/ReporteNmDipreEjecucion.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace zelto {

namespace {

QString clave(double codEmpl, const QString &nroCont)
{
    return QString::number(codEmpl, 'f', 0) + QLatin1Char('|') + nroCont.trimmed();
}

QString textoFecha(TDateTime fecha) { return ToQDate(fecha).toString(QStringLiteral("dd/MM/yyyy")); }

std::optional<TDateTime> fechaDe(const TField &campo)
{
    if (campo.IsNull())
        return std::nullopt;
    return DateOf(campo.GetAsDateTime());
}

Variant valorFecha(const std::optional<TDateTime> &f) { return f ? Variant::FromDate(*f) : Variant::Null(); }

int ordenTipo(TTipoAvisoNmDipre tipo)
{
    switch (tipo) {
    case TTipoAvisoNmDipre::Cumple:
        return 0;
    case TTipoAvisoNmDipre::Entra:
        return 1;
    case TTipoAvisoNmDipre::Sale:
        return 2;
    case TTipoAvisoNmDipre::FechaMovida:
        return 3;
    case TTipoAvisoNmDipre::SinCalcular:
        break;
    }
    return 4;
}

const TTipoAvisoNmDipre kTipos[] = {TTipoAvisoNmDipre::Cumple, TTipoAvisoNmDipre::Entra, TTipoAvisoNmDipre::Sale,
                                    TTipoAvisoNmDipre::FechaMovida, TTipoAvisoNmDipre::SinCalcular};

} // namespace

QString MotivoFueraDelRegistro() { return QStringLiteral("Ya no figura en el registro con un contrato activo"); }

QVector<TAvisoNmDipre> CompararAvisosNmDipre(const TProyeccionNmDipre &p, const QVector<TEstadoAvisoNmDipre> &anterior,
                                             int diasCambio)
{
    QHash<QString, const TEstadoAvisoNmDipre *> previos;
    for (const TEstadoAvisoNmDipre &e : anterior)
        previos.insert(clave(e.codEmpl, e.nroCont), &e);
    const TDateTime corte = DateOf(p.corte);

    QVector<TAvisoNmDipre> avisos;
    for (const TFilaProyeccionNmDipre &f : p.filas) {
        TAvisoNmDipre a;
        a.apellidos = f.apellidos;
        a.nombres = f.nombres;
        TEstadoAvisoNmDipre &n = a.estado;
        n.codEmpl = f.codEmpl.IsClear() ? 0 : f.codEmpl.ToDouble();
        n.nroCont = f.nroCont.trimmed();
        n.fechaCumple = f.proyeccion.fechaCumple;
        n.cumple = n.fechaCumple && DateOf(*n.fechaCumple) <= corte;
        n.dentro = f.dentroHorizonte;
        n.motivo = f.proyeccion.motivo;
        const TEstadoAvisoNmDipre *o = previos.take(clave(n.codEmpl, n.nroCont));
        n.desde = n.dentro ? (o && o->dentro && o->desde ? o->desde : std::optional<TDateTime>(corte)) : std::nullopt;

        // One who meets the requirements already is projected to the cut-off itself, a date that moves
        // every day: once he was told, his date does not move any more.
        const bool movida = o && o->fechaCumple && n.fechaCumple && !(o->cumple && n.cumple)
                            && DateOf(*o->fechaCumple) != DateOf(*n.fechaCumple)
                            && (std::fabs(DateOf(*n.fechaCumple) - DateOf(*o->fechaCumple)) > diasCambio || o->cumple != n.cumple);
        if (n.cumple && !(o && o->cumple))
            a.tipo = TTipoAvisoNmDipre::Cumple;
        else if (n.dentro && !(o && o->dentro))
            a.tipo = TTipoAvisoNmDipre::Entra;
        else if (!n.dentro && o && o->dentro)
            a.tipo = TTipoAvisoNmDipre::Sale;
        else if (movida)
            a.tipo = TTipoAvisoNmDipre::FechaMovida;
        else if (!n.motivo.isEmpty() && (!o || o->motivo != n.motivo))
            a.tipo = TTipoAvisoNmDipre::SinCalcular;
        else
            continue;
        if (o)
            a.fechaAnterior = o->fechaCumple;
        // The day he began to meet them is the date told before, when it has come: the projection at
        // the cut-off only says "by now". That day is what is kept.
        if (n.cumple && o && o->cumple)
            n.fechaCumple = o->fechaCumple;
        else if (a.tipo == TTipoAvisoNmDipre::Cumple && a.fechaAnterior && DateOf(*a.fechaAnterior) <= corte)
            n.fechaCumple = DateOf(*a.fechaAnterior);
        avisos.append(std::move(a));
    }
    // Those told about that the projection no longer lists: out of the register or without an active
    // contract. Only one who was inside the horizon is news.
    for (const TEstadoAvisoNmDipre &e : anterior) {
        if (!previos.contains(clave(e.codEmpl, e.nroCont)) || !e.dentro)
            continue;
        TAvisoNmDipre a;
        a.tipo = TTipoAvisoNmDipre::Sale;
        a.fechaAnterior = e.fechaCumple;
        a.estado.codEmpl = e.codEmpl;
        a.estado.nroCont = e.nroCont.trimmed();
        a.estado.motivo = MotivoFueraDelRegistro();
        avisos.append(std::move(a));
    }
    std::stable_sort(avisos.begin(), avisos.end(),
                     [](const TAvisoNmDipre &x, const TAvisoNmDipre &y) { return ordenTipo(x.tipo) < ordenTipo(y.tipo); });
    return avisos;
}

QString TituloTipoAviso(TTipoAvisoNmDipre tipo)
{
    switch (tipo) {
    case TTipoAvisoNmDipre::Cumple:
        return QStringLiteral("Cumplen los requisitos");
    case TTipoAvisoNmDipre::Entra:
        return QStringLiteral("Entran al horizonte de protección");
    case TTipoAvisoNmDipre::Sale:
        return QStringLiteral("Salen del horizonte de protección");
    case TTipoAvisoNmDipre::FechaMovida:
        return QStringLiteral("Cambió la fecha de cumplimiento");
    case TTipoAvisoNmDipre::SinCalcular:
        break;
    }
    return QStringLiteral("No se puede calcular la proyección");
}

QString DetalleAviso(const TAvisoNmDipre &a, TDateTime corte)
{
    const TEstadoAvisoNmDipre &e = a.estado;
    const auto cumpleEl = [&] {
        return QStringLiteral("cumple los requisitos el %1 (faltan %2 años)")
            .arg(textoFecha(*e.fechaCumple), QString::number(AnosFaltantes(corte, *e.fechaCumple), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')));
    };
    switch (a.tipo) {
    case TTipoAvisoNmDipre::Cumple:
        // A projection that already holds gives the cut-off itself: he meets them as of that day, unless
        // the date told before has come (then that is the day).
        if (DateOf(*e.fechaCumple) < DateOf(corte))
            return QStringLiteral("Cumple los requisitos desde el %1").arg(textoFecha(*e.fechaCumple));
        return QStringLiteral("Cumple los requisitos al %1").arg(textoFecha(*e.fechaCumple));
    case TTipoAvisoNmDipre::Entra:
        return QStringLiteral("Entra al horizonte de protección: ") + cumpleEl();
    case TTipoAvisoNmDipre::Sale:
        return QStringLiteral("Sale del horizonte de protección: ") + (e.fechaCumple ? cumpleEl() : e.motivo);
    case TTipoAvisoNmDipre::FechaMovida:
        if (a.fechaAnterior && !e.cumple && DateOf(*a.fechaAnterior) <= DateOf(corte))
            return QStringLiteral("Ya no cumple los requisitos: la fecha pasó del %1 al %2")
                .arg(textoFecha(*a.fechaAnterior), textoFecha(*e.fechaCumple));
        return QStringLiteral("La fecha de cumplimiento pasó del %1 al %2")
            .arg(a.fechaAnterior ? textoFecha(*a.fechaAnterior) : QString(), textoFecha(*e.fechaCumple));
    case TTipoAvisoNmDipre::SinCalcular:
        break;
    }
    return QStringLiteral("No se puede calcular: ") + e.motivo;
}

QString AsuntoAvisos(const QString &nombreEmpresa, TDateTime corte)
{
    return QStringLiteral("Avisos de pre-pensionados - %1 - %2").arg(nombreEmpresa.trimmed(), textoFecha(corte));
}

QString CuerpoAvisos(const QString &nombreEmpresa, int empresa, TDateTime corte, int horizonte,
                     const QVector<TAvisoNmDipre> &avisos, const QString &adjunto)
{
    QStringList lineas;
    lineas << QStringLiteral("Avisos de pre-pensionados de %1 (empresa %2) a la fecha de corte %3.")
                  .arg(nombreEmpresa.trimmed())
                  .arg(empresa)
                  .arg(textoFecha(corte));
    lineas << QStringLiteral("Horizonte de protección: %1 años.").arg(horizonte);
    for (TTipoAvisoNmDipre tipo : kTipos) {
        QStringList filas;
        for (const TAvisoNmDipre &a : avisos)
            if (a.tipo == tipo) {
                QString nombre = a.apellidos;
                if (!a.nombres.isEmpty())
                    nombre += (nombre.isEmpty() ? QString() : QStringLiteral(", ")) + a.nombres;
                filas << QStringLiteral("  %1 - %2 %3: %4")
                             .arg(QString::number(a.estado.codEmpl, 'f', 0), a.estado.nroCont,
                                  nombre.isEmpty() ? QStringLiteral("(sin nombre)") : nombre, DetalleAviso(a, corte));
            }
        if (filas.isEmpty())
            continue;
        lineas << QString() << QStringLiteral("%1 (%2):").arg(TituloTipoAviso(tipo)).arg(filas.size());
        lineas << filas;
    }
    lineas << QString() << QStringLiteral("La misma lista va adjunta como hoja de cálculo (%1).").arg(adjunto);
    lineas << QStringLiteral("Mensaje enviado por zelto-avisos.");
    return lineas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

void EscribirLibroAvisos(const QString &archivo, const QVector<TAvisoNmDipre> &avisos, TDateTime corte)
{
    static const QStringList encabezados = {"Aviso", "Empleado", "Contrato", "Apellidos", "Nombres", "Fecha cumplimiento",
                                            "Fecha anterior", "Años faltantes", "En horizonte desde", "Detalle"};
    TLibroExcel::ComprobarTamano(archivo, avisos.size() + 1, encabezados.size());
    TLibroExcel libro(archivo);
    lxw_worksheet *hoja = libro.AgregarHoja(QByteArrayLiteral("Avisos"));
    lxw_format *negrita = libro.FormatoNegrita();
    lxw_format *fecha = libro.FormatoNumero("dd/mm/yyyy");
    lxw_format *decimal = libro.FormatoNumero("0.0");
    for (int c = 0; c < encabezados.size(); ++c)
        libro.Texto(hoja, 0, c, encabezados.at(c), negrita);
    const auto celdaFecha = [&](qint64 fila, qint64 columna, const std::optional<TDateTime> &f) {
        if (f)
            libro.Numero(hoja, fila, columna, DateOf(*f), fecha);
    };
    qint64 fila = 1;
    for (const TAvisoNmDipre &a : avisos) {
        const TEstadoAvisoNmDipre &e = a.estado;
        libro.Texto(hoja, fila, 0, TituloTipoAviso(a.tipo));
        libro.Numero(hoja, fila, 1, e.codEmpl);
        libro.Texto(hoja, fila, 2, e.nroCont);
        libro.Texto(hoja, fila, 3, a.apellidos);
        libro.Texto(hoja, fila, 4, a.nombres);
        celdaFecha(fila, 5, e.fechaCumple);
        celdaFecha(fila, 6, a.fechaAnterior);
        if (e.fechaCumple)
            libro.Numero(hoja, fila, 7, AnosFaltantes(corte, *e.fechaCumple), decimal);
        celdaFecha(fila, 8, e.desde);
        libro.Texto(hoja, fila, 9, DetalleAviso(a, corte));
        ++fila;
    }
    for (int c : {3, 4})
        libro.AnchoColumna(hoja, c, 24);
    for (int c : {0, 5, 6, 8})
        libro.AnchoColumna(hoja, c, 18);
    libro.AnchoColumna(hoja, 9, 60);
    libro.Guardar();
}

std::optional<TTipoAvisoNmDipre> TipoAvisoDeLetra(const QString &letra)
{
    for (TTipoAvisoNmDipre tipo : kTipos)
        if (letra.trimmed() == QString(QChar::fromLatin1(char(tipo))))
            return tipo;
    return std::nullopt;
}

std::unique_ptr<TReport> CrearReporteAvisosNmDipre(TDtmNmDipre &dtm, const QString &captionFabricante)
{
    const int empresa = dtm.CodigoEmpresa();
    TClientDataSet avisos;
    avisos.SetRemoteServer(dtm.Conexion());
    avisos.SetProviderName(ProveedorAvisos());
    avisos.SetCommandText(QStringLiteral("SELECT * FROM NM_AVISO WHERE COD_EMPR = :COD_EMPR AND FEC_AVIS = "
                                         "(SELECT MAX(FEC_AVIS) FROM NM_AVISO WHERE COD_EMPR = :EMPRESA)"));
    avisos.ParamByName(QStringLiteral("COD_EMPR")).SetValue(Variant(empresa));
    avisos.ParamByName(QStringLiteral("EMPRESA")).SetValue(Variant(empresa));
    avisos.Open();
    if (avisos.IsEmpty())
        throw Exception(QStringLiteral("El trabajo de avisos todavía no ha enviado avisos de la empresa %1.").arg(empresa));

    struct Fila
    {
        int orden;
        double codigo;
        QVector<Variant> valores;
    };
    QVector<Fila> filas;
    TDateTime corte = 0, hora = 0;
    for (avisos.First(); !avisos.Eof(); avisos.Next()) {
        const std::optional<TTipoAvisoNmDipre> tipo = TipoAvisoDeLetra(avisos.FieldByName(QStringLiteral("TIP_AVIS")).AsString());
        const Variant codigo = avisos.FieldByName(QStringLiteral("COD_EMPL")).Value();
        QString apellidos, nombres;
        dtm.ReConsultar(dtm.QryBiEmple, {Variant(empresa), codigo});
        if (!dtm.QryBiEmple->IsEmpty()) {
            apellidos = dtm.QryBiEmple->FieldByName(QStringLiteral("ape_empl")).AsString().trimmed();
            nombres = dtm.QryBiEmple->FieldByName(QStringLiteral("nom_empl")).AsString().trimmed();
        }
        const auto fechaValor = [&](const char *columna) { return valorFecha(fechaDe(avisos.FieldByName(QLatin1String(columna)))); };
        corte = avisos.FieldByName(QStringLiteral("FEC_CORT")).GetAsDateTime();
        hora = avisos.FieldByName(QStringLiteral("FEC_AVIS")).GetAsDateTime();
        filas.append({tipo ? ordenTipo(*tipo) : 5, codigo.ToDouble(),
                      {Variant(tipo ? TituloTipoAviso(*tipo) : QString()), codigo, Variant(apellidos), Variant(nombres),
                       fechaValor("FEC_CUMP"), fechaValor("FEC_ANTE"), fechaValor("FEC_HORI"),
                       Variant(avisos.FieldByName(QStringLiteral("TXT_AVIS")).AsString().trimmed())}});
    }
    std::stable_sort(filas.begin(), filas.end(),
                     [](const Fila &a, const Fila &b) { return a.orden != b.orden ? a.orden < b.orden : a.codigo < b.codigo; });
    auto fuente = std::make_unique<TMemoryReportDataSource>(
        QStringList{"DtfAviso", "COD_EMPL", "DtfApellidos", "DtfNombrePen", "FEC_CUMP", "FEC_ANTE", "FEC_HORI", "TXT_AVIS"});
    for (const Fila &f : std::as_const(filas))
        fuente->AppendRow(f.valores);

    auto report = std::make_unique<TReport>(DisenoAvisosNmDipre(captionFabricante));
    report->SetDataSource(FuentesReporteNmDipre::Avisos, std::move(fuente));
    report->SetDataSource(FuentesReporteNmDipre::Empresa, FuenteEmpresaNmDipre(dtm));
    const QString usuario = dtm.CodigoUsuario();
    const int total = filas.size();
    const QString momento = ToQDateTime(hora).toString(QStringLiteral("dd/MM/yyyy HH:mm"));
    report->OnGetValue = [usuario, corte, total, momento](const QString &name, Variant &value) {
        if (name.compare(QLatin1String("Usuario"), Qt::CaseInsensitive) == 0)
            value = Variant(usuario);
        else if (name.compare(QLatin1String("FechaCorte"), Qt::CaseInsensitive) == 0)
            value = Variant::FromDate(DateOf(corte));
        else if (name.compare(QLatin1String("FechaAvisos"), Qt::CaseInsensitive) == 0)
            value = Variant(momento);
        else if (name.compare(QLatin1String("TotalAvisos"), Qt::CaseInsensitive) == 0)
            value = Variant(total);
    };
    return report;
}

QString ProveedorAvisos() { return QStringLiteral("DtsPNmAviso"); }

QString ConsultaAvisos() { return QStringLiteral("SELECT * FROM NM_AVISO WHERE COD_EMPR = :COD_EMPR"); }

QVector<TEstadoAvisoNmDipre> LeerEstadosAvisos(TClientDataSet &datos, IRemoteServer *conexion, int empresa)
{
    datos.Close();
    datos.SetRemoteServer(conexion);
    datos.SetProviderName(ProveedorAvisos());
    datos.SetAutoApply(false);
    datos.SetCommandText(ConsultaAvisos());
    datos.ParamByName(QStringLiteral("COD_EMPR")).SetValue(Variant(empresa));
    datos.Open();
    QVector<TEstadoAvisoNmDipre> estados;
    for (datos.First(); !datos.Eof(); datos.Next()) {
        TEstadoAvisoNmDipre e;
        e.codEmpl = datos.FieldByName(QStringLiteral("COD_EMPL")).Value().ToDouble();
        e.nroCont = datos.FieldByName(QStringLiteral("NRO_CONT")).AsString().trimmed();
        e.dentro = datos.FieldByName(QStringLiteral("IND_HORI")).AsString().trimmed() == QLatin1String("S");
        e.desde = fechaDe(datos.FieldByName(QStringLiteral("FEC_HORI")));
        e.fechaCumple = fechaDe(datos.FieldByName(QStringLiteral("FEC_CUMP")));
        e.cumple = datos.FieldByName(QStringLiteral("IND_CUMP")).AsString().trimmed() == QLatin1String("S");
        e.motivo = datos.FieldByName(QStringLiteral("TXT_MOTI")).AsString().trimmed();
        estados.append(std::move(e));
    }
    return estados;
}

void GuardarAvisos(TClientDataSet &datos, int empresa, const QVector<TAvisoNmDipre> &avisos, TDateTime corte, TDateTime hora,
                   const QString &usuario)
{
    const auto texto = [](const QString &s, int largo) { return s.left(largo); };
    // The run's time tells its rows from those of every run before, also one within the same second
    // (the engines keep whole seconds).
    hora = FromQDateTime(ToQDateTime(hora).addMSecs(-ToQDateTime(hora).time().msec()));
    QHash<QString, TBookmark> filas;
    for (datos.First(); !datos.Eof(); datos.Next()) {
        const TField &anterior = datos.FieldByName(QStringLiteral("FEC_AVIS"));
        if (!anterior.IsNull() && anterior.GetAsDateTime() >= hora - 0.5 / 86400)
            hora = FromQDateTime(ToQDateTime(anterior.GetAsDateTime()).addSecs(1));
        filas.insert(clave(datos.FieldByName(QStringLiteral("COD_EMPL")).Value().ToDouble(),
                           datos.FieldByName(QStringLiteral("NRO_CONT")).AsString()),
                     datos.GetBookmark());
    }
    for (const TAvisoNmDipre &a : avisos) {
        const TEstadoAvisoNmDipre &e = a.estado;
        const auto fila = filas.constFind(clave(e.codEmpl, e.nroCont));
        if (fila != filas.constEnd()) {
            datos.GotoBookmark(*fila);
            datos.Edit();
        } else {
            datos.Append();
            datos.FieldByName(QStringLiteral("COD_EMPR")).SetValue(Variant(empresa));
            datos.FieldByName(QStringLiteral("COD_EMPL")).SetValue(Variant(e.codEmpl));
            datos.FieldByName(QStringLiteral("NRO_CONT")).SetValue(Variant(e.nroCont));
        }
        datos.FieldByName(QStringLiteral("IND_HORI")).SetValue(Variant(e.dentro ? QStringLiteral("S") : QStringLiteral("N")));
        datos.FieldByName(QStringLiteral("FEC_HORI")).SetValue(valorFecha(e.desde));
        datos.FieldByName(QStringLiteral("FEC_CUMP")).SetValue(valorFecha(e.fechaCumple));
        datos.FieldByName(QStringLiteral("FEC_ANTE")).SetValue(valorFecha(a.fechaAnterior));
        datos.FieldByName(QStringLiteral("IND_CUMP")).SetValue(Variant(e.cumple ? QStringLiteral("S") : QStringLiteral("N")));
        datos.FieldByName(QStringLiteral("TXT_MOTI")).SetValue(e.motivo.isEmpty() ? Variant::Null() : Variant(texto(e.motivo, 200)));
        datos.FieldByName(QStringLiteral("FEC_CORT")).SetValue(Variant::FromDate(DateOf(corte)));
        datos.FieldByName(QStringLiteral("FEC_AVIS")).SetValue(Variant::FromDate(hora));
        datos.FieldByName(QStringLiteral("TIP_AVIS")).SetValue(Variant(QString(QChar::fromLatin1(char(a.tipo)))));
        datos.FieldByName(QStringLiteral("TXT_AVIS")).SetValue(Variant(texto(DetalleAviso(a, corte), 400)));
        datos.FieldByName(QStringLiteral("ACT_USUA")).SetValue(Variant(usuario.left(8)));
        datos.FieldByName(QStringLiteral("ACT_HORA")).SetValue(Variant::FromDate(hora));
        datos.FieldByName(QStringLiteral("ACT_ESTA")).SetValue(Variant(QStringLiteral("A")));
        datos.Post();
    }
    if (datos.ApplyUpdates(0) != 0)
        throw EDatabaseError(QStringLiteral("El servidor no guardó los avisos de la empresa %1.").arg(empresa));
}

} // namespace zelto
