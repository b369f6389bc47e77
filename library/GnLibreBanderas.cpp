// The process flags log: each flag a line of the flags file and a numbered row of GN_DLOGF in the
// current error-log context.

#include "library/GnLibre.h"
#include "library/GnLibreInterno.h"

#include "platform/core/Exceptions.h"
#include "platform/data/direct/SDatabase.h"
#include "platform/data/direct/SQuery.h"
#include "platform/io/ZeltoPaths.h"

#include <QDir>
#include <QFileInfo>

namespace zelto {

// Records each flag twice, first in a text file and then in the database, using state that
// InicBanderas prepares and the other methods share. InicBanderas must run before GenerarBandera,
// which throws without an open file and a query. Each line is written and flushed before its row
// is inserted, so a failed insert leaves the line in the file with no matching row. After
// CerrarBanderas, the next flag needs a new InicBanderas.
void TDtmGnLibre::InicBanderas(const QString &pStArchivoBanderas, SDatabase *pDataBase, const QString &pStCodUsua,
                               TDateTime pDtFecProc)
{
    if (!pDataBase)
        throw EDatabaseError(QStringLiteral("No se indicó la conexión a la base de datos para las banderas."));
    const QString ruta = ZeltoPaths::Resolve(pStArchivoBanderas);
    if (!QDir().mkpath(QFileInfo(ruta).absolutePath()))
        throw EInOutError(QStringLiteral("No fue posible crear la carpeta del archivo de banderas %1").arg(ruta));
    // A file left open by an earlier run must be closed first: QFile cannot be renamed or opened
    // again while open.
    if (gTxArcBand.isOpen())
        gTxArcBand.close();
    gTxArcBand.setFileName(ruta);
    // A second run of the same process keeps the flags of the first.
    if (!gTxArcBand.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
        throw EInOutError(
            QStringLiteral("No fue posible abrir el archivo de banderas %1: %2").arg(ruta, gTxArcBand.errorString()));
    // Reached only after a successful open. When a reopening fails the flag keeps its earlier
    // value, so GenerarBandera tests isOpen as well.
    gBoBanderasAbierto = true;

    for (SQuery *qry : findChildren<SQuery *>(QString(), Qt::FindDirectChildrenOnly))
        qry->SetDatabase(pDataBase);

    // Without this, a second InicBanderas with no CerrarBanderas between would leave two children
    // named gQrTemporalB.
    delete gQrTemporalB.data();
    gQrTemporalB = new SQuery(this);
    gQrTemporalB->SetName(QStringLiteral("gQrTemporalB"));
    gQrTemporalB->SetDatabase(DBGnLibre);

    // A program or user code set beforehand is kept; the process date is replaced on every call.
    if (gStCodProg.isEmpty())
        gStCodProg = gnlibre::NombreProgramaEjecutable();
    if (gStCodUsua.isEmpty())
        gStCodUsua = pStCodUsua;
    gDtFecProc = pDtFecProc;
    // GenerarBandera hands this key to GenerarRMT for each row. The company code is copied here,
    // so it has to be set before this call.
    gDataIB = Variant(QVector<Variant>{Variant::FromSmallint(gSmCodigoEmpresa), "GN_DLOGF", "RMT_FLAG"});
}

void TDtmGnLibre::GenerarBandera(const QString &pStMenBand)
{
    if (!gBoBanderasAbierto || !gTxArcBand.isOpen() || !gQrTemporalB)
        throw EInOutError(QStringLiteral("El archivo de banderas no está abierto: falta InicBanderas."));
    const QByteArray linea = (pStMenBand + u'\n').toUtf8();
    if (gTxArcBand.write(linea) != linea.size() || !gTxArcBand.flush())
        throw EInOutError(QStringLiteral("No fue posible escribir en el archivo de banderas %1: %2")
                              .arg(gTxArcBand.fileName(), gTxArcBand.errorString()));

    SQuery &qry = *gQrTemporalB;
    qry.SetSQL(QStringLiteral(
        "INSERT INTO GN_DLOGF(ACT_USUA, ACT_HORA, ACT_ESTA,                      COD_EMPR, RMT_LOGP, COD_USUA, "
        "COD_PROG,                      FEC_PROC, RMT_FLAG, TXT_FLAG )               VALUES(:PSTACT_USUA, "
        ":PDTACT_HORA,                      :PSTACT_ESTA, :PSMCOD_EMPR,                      :PINRMT_LOGP,      "
        "                              :PSTCOD_USUA, :PSTCOD_PROG,                      :PDTFEC_PROC, "
        ":PINRMT_FLAG,                      :PSTTXT_FLAG ) "));
    qry.ParamByName(QStringLiteral("PSTACT_USUA")).AsString = gStCodUsua;
    qry.ParamByName(QStringLiteral("PDTACT_HORA")).AsDateTime = Now();
    qry.ParamByName(QStringLiteral("PSTACT_ESTA")).AsString = QStringLiteral("A");
    qry.ParamByName(QStringLiteral("PSMCOD_EMPR")).AsSmallInt = gSmCodigoEmpresa;
    qry.ParamByName(QStringLiteral("PINRMT_LOGP")).AsInteger = gInRmtLogP;
    qry.ParamByName(QStringLiteral("PSTCOD_USUA")).AsString = gStCodUsua;
    qry.ParamByName(QStringLiteral("PSTCOD_PROG")).AsString = gStCodProg;
    qry.ParamByName(QStringLiteral("PDTFEC_PROC")).AsDateTime = gDtFecProc;
    qry.ParamByName(QStringLiteral("PINRMT_FLAG")).AsInteger = GenerarRMT(gDataIB);
    qry.ParamByName(QStringLiteral("PSTTXT_FLAG")).AsString = pStMenBand;
    qry.ExecSQL();
}

void TDtmGnLibre::CerrarBanderas(TDateTime /*pDtHorInic*/, TDateTime /*pDtHorFina*/)
{
    if (gBoBanderasAbierto) {
        gTxArcBand.close();
        gBoBanderasAbierto = false;
    }
    // Outside the test, so the query is released even when the file was never opened.
    delete gQrTemporalB.data();
}

} // namespace zelto
