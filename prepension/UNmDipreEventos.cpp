// The handlers of the pre-pensioner screen: start-up binding, company change (with the information
// on the identification labels), the employee and contract lookup, the consultation-date calendar of
// the detail grid and the reports.
#include "prepension/UNmDipre.h"

#include <QScopeGuard>

#include <QSet>

#include "dialogs/DLLUFORM.h"
#include "framework/Ugnnorma.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/TZInfoAyuda.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZeltoDBgrid.h"
#include "platform/ui/maker/TZsFecha.h"
#include "prepension/DNmDipre.h"

#include <QLabel>

namespace zelto {

QStringList TFrmNmDipre::ConsultaEmpleados(const QString &codigoEmpresa)
{
    return {QStringLiteral(" select c.cod_empl, c.nro_cont, b.nom_empl, b.ape_empl, b.cod_inte "),
            QStringLiteral(" from nm_contr c, bi_emple b "),
            QStringLiteral(" where c.cod_empr = b.cod_empr and c.cod_empl = b.cod_empl "),
            QStringLiteral("  and (c.ind_acti = UPPER('A') or c.ind_acti = UPPER('P') or c.ind_acti = UPPER('J') "
                           "or c.ind_acti = UPPER('B'))"),
            QStringLiteral("  and  c.cod_empr = ") + QuotedStr(codigoEmpresa)};
}

QString TFrmNmDipre::ProgramasInformacion() { return QStringLiteral("\"ZBiEmple\",\"ZNmContr\""); }

QString TFrmNmDipre::CredencialesInformacion(const QString &usuario, const QString &clave, const QString &empresa,
                                             const QString &tipo)
{
    return usuario + QLatin1Char(' ') + clave + QLatin1Char(' ') + empresa + tipo;
}

Variant TFrmNmDipre::EntradasInformacion(const Variant &resultado)
{
    QString texto;
    if (resultado.IsArray() && !resultado.Items().isEmpty())
        texto = resultado.Items().first().DisplayText();
    QVector<Variant> entradas;
    if (!texto.isEmpty())
        for (const QString &entrada : texto.split(QLatin1Char(',')))
            entradas << Variant(entrada);
    return Variant(entradas);
}

void TFrmNmDipre::FormShow() { FormCreate(); }

void TFrmNmDipre::FormCreate()
{
    if (!m_datos)
        throw Exception(QStringLiteral("La forma de pre-pensionados no tiene su módulo de datos."));
    dtsFrm->SetDataSet(m_datos->QryNmDipre);
    DBQbe1->SetDataset(m_datos->QryNmDipre);
    gStCodiProg = QStringLiteral("ZNmDipre");
    TfrmFormaMaestro::FormCreate();
    // An auditor reads who changed each row and when: the audit columns this grid keeps hidden are
    // added again at its end, visible.
    if (gBoAuditor && EstadoArranque() == TEstadoArranque::Listo) {
        TDBGridColumns &cols = DBGFrm->Columns();
        for (const char *campo : {"ACT_USUA", "ACT_HORA", "ACT_ESTA"}) {
            const QString nombre = QString::fromLatin1(campo);
            bool visible = false;
            for (int i = 0; i < cols.Count(); ++i)
                visible = visible || (cols[i].Visible() && cols[i].FieldName().compare(nombre, Qt::CaseInsensitive) == 0);
            if (!visible)
                cols.Add(nombre);
        }
    }
}

QString TFrmNmDipre::CodiUsua() const { return gStCodiUsua; }

QStringList TFrmNmDipre::RegistrosConHistoria()
{
    QStringList conHistoria;
    TDataSet *maestro = m_datos ? static_cast<TDataSet *>(m_datos->QryNmDipre) : nullptr;
    if (!maestro || !maestro->Active() || maestro->IsEmpty())
        return conHistoria;
    const auto llave = [](TDataSet &ds) {
        return ds.FieldByName(QStringLiteral("COD_EMPL")).GetAsString().trimmed() + QLatin1Char('\x1f')
            + ds.FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed();
    };
    // Asked through the master's own connection, the one its rows came by.
    QSet<QString> conConsultas;
    SClientDataSet consultas;
    consultas.SetRemoteServer(m_datos->QryNmDipre->RemoteServer());
    consultas.SetProviderName(CdsTemporal->ProviderName());
    consultas.SetCommandText(QStringLiteral("SELECT DISTINCT COD_EMPL, NRO_CONT FROM NM_DDIPR WHERE COD_EMPR = %1")
                                 .arg(StrToInt(gStCodEmpr)));
    consultas.Open();
    for (consultas.First(); !consultas.Eof(); consultas.Next())
        conConsultas << llave(consultas);

    const TBookmark donde = maestro->GetBookmark();
    maestro->DisableControls();
    const auto volver = qScopeGuard([&] {
        maestro->GotoBookmark(donde);
        maestro->EnableControls();
    });
    for (maestro->First(); !maestro->Eof(); maestro->Next())
        if (conConsultas.contains(llave(*maestro)))
            conHistoria << QStringLiteral("Identificación %1, contrato %2")
                               .arg(maestro->FieldByName(QStringLiteral("COD_EMPL")).DisplayText().trimmed(),
                                    maestro->FieldByName(QStringLiteral("NRO_CONT")).GetAsString().trimmed());
    return conHistoria;
}

QList<TDataSet *> TFrmNmDipre::DatosEditables() const
{
    QList<TDataSet *> datos = TfrmFormaMaestro::DatosEditables();
    if (m_datos) {
        // The master row is stored before its history (a new consultation needs its master row).
        for (TDataSet *ds : {static_cast<TDataSet *>(m_datos->QryNmDipre), static_cast<TDataSet *>(m_datos->QryNmDdipr)})
            if (ds && !datos.contains(ds))
                datos << ds;
    }
    return datos;
}

void TFrmNmDipre::cmbEmpresaChange()
{
    TfrmFormaMaestro::cmbEmpresaChange();
    const int empresa = Application().Tag;
    gStCodEmpr = IntToStr(empresa);
    if (m_datos)
        m_datos->ReConsultar(m_datos->QryGnEmpre, {Variant(empresa)});
    informacionEtiquetas();
}

void TFrmNmDipre::informacionEtiquetas()
{
    QString credenciales = CredencialesInformacion(gStCodiUsua, gStClaveUsua, gStCodiEmprLanzamiento, gStTipoUsua);
    QVector<Variant> args{Variant(QVector<Variant>{Variant(ProgramasInformacion())}), Variant(credenciales),
                          Variant(gStTipoUsua), Variant(gStCodiUsua), Variant()};
    // The password travels only in the call: no copy of it stays behind.
    const auto borrar = [&] {
        credenciales.fill(QChar(u'\0'));
        args[1] = Variant();
    };
    try {
        DCOMCnction->AppServer().Call(QStringLiteral("BuscarPathProgramaArreglo"), args);
    } catch (...) {
        borrar();
        throw;
    }
    borrar();
    ZInfoAyuda1->AsignarEventosMouseDown({LblIdentificacion, LblNroContrato}, EntradasInformacion(args[4]));
    ZInfoAyuda1->CrearLlavesInformacion(LblIdentificacion, QStringLiteral("cod_empl"), QStringLiteral("COD_EMPL"));
    ZInfoAyuda1->CrearLlavesInformacion(LblNroContrato, QStringLiteral("cod_empl;nro_cont"),
                                        QStringLiteral("COD_EMPL;NRO_CONT"));
}

void TFrmNmDipre::historiaDelActual(TDataSet *maestro)
{
    if (!m_datos || !maestro->Active() || maestro->IsEmpty())
        return;
    // A consultation being typed stays: it already belongs to this master row.
    const TDataSetState historia = m_datos->QryNmDdipr->State();
    if (historia == dsEdit || historia == dsInsert)
        return;
    m_datos->QryNmDipreAfterScroll(maestro);
}

void TFrmNmDipre::ZPFCOD_EMPLClick()
{
    TDataSet *maestro = m_datos ? m_datos->QryNmDipre : nullptr;
    if (!maestro || (maestro->State() != dsEdit && maestro->State() != dsInsert))
        return;
    ZPFCOD_EMPL->SetSQL(ConsultaEmpleados(gStCodEmpr));
    // The dialog writes cod_empl first (its rules bring in the first contract), then the contract the
    // user picked, which replaces it, then the internal code.
    Captura()->EjecutarCaptura(ZPFCOD_EMPL);
}

void TFrmNmDipre::DBGDetalleEditButtonClick()
{
    TField *campo = DBGDetalle->SelectedField();
    if (!campo || campo->FieldName().compare(QLatin1String("FEC_CONS"), Qt::CaseInsensitive) != 0)
        return;
    ZsFEC_CONS->Click();
}

void TFrmNmDipre::spbPreviewClick()
{
    if (!m_datos)
        throw Exception(QStringLiteral("Los reportes de pre-pensionados no están disponibles en esta forma."));
    m_datos->GenerarReporte();
}

} // namespace zelto
