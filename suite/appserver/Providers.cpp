#include "suite/appserver/Providers.h"

#include "platform/core/Exceptions.h"

#include <QLocale>

namespace zelto {

const QVector<ProviderDef> &ProviderDefinitions()
{
    static const QStringList dipreKey = {"COD_EMPR", "COD_EMPL", "NRO_CONT"};
    static const QStringList ddiprKey = {"COD_EMPR", "COD_EMPL", "NRO_CONT", "RMT_EMPL"};
    static const QVector<ProviderDef> list = {
        // Pre-pensioners: the master and its history are written, everything else is looked up.
        {"DtsPNmDipre", "NM_DIPRE", dipreKey, false, true},
        {"DtsPNmDdipr", "NM_DDIPR", ddiprKey, false, true},
        {"DtsPNmDdiprIns", "NM_DDIPR", ddiprKey, false, false, "RMT_EMPL", "FEC_CONS"},
        {"DtsPNmContr", "NM_CONTR", dipreKey, true},
        {"DtsPNmContrNro", "NM_CONTR", dipreKey, true},
        {"DtsPNmCuent", "NM_CUENT", {}, true},
        {"DtsPNmEntid", "NM_ENTID", {}, true},
        {"DtsPBiEmple", "BI_EMPLE", {"COD_EMPR", "COD_EMPL"}, true},
        {"DtsPBiCargo", "BI_CARGO", {"COD_EMPR", "COD_CARG"}, true},
        {"DtsPGnEmprel", "GN_EMPRE", {"COD_EMPR"}, true},
        {"DtsPQryNmRereg", "NM_REREG", {"COD_EMPR", "COD_REGI"}, true},
        {"DtsPNmSemre", "NM_SEMRE", {"COD_EMPR", "COD_REGI", "ANO_VIGE", "SEX_APLI"}, true},
        {"DtsPNmEmreg", "NM_EMREG", {"COD_EMPR", "COD_EMPL", "NRO_CONT"}, true},
        {"DtsPNmDipreRpt", "NM_DIPRE", dipreKey, true},
        // What the notification job told about each pre-pensioner (written by the job, read by the form).
        {"DtsPNmAviso", "NM_AVISO", dipreKey, false},
        // Framework and tools.
        {"DtsGnEmpre", "GN_EMPRE", {"COD_EMPR"}, true},
        {"DtsPGnUempr", "GN_UEMPR", {"COD_USUA", "COD_EMPR"}, true},
        {"DtsPExpExcel", "", {}, true},
        {"DtsPCWord", "GN_CWORD", {"FOR_CWOR", "RMT_CWOR"}, false},
        {"DtsPDRepo", "GN_DREPO", {"FOR_DREP", "RMT_DREP"}, false},
        {"DtsPGnDloge", "GN_DLOGE", {}, true},
        {"DtsPTemporal", "", {}, false},
        // The maker's notes and change-log components.
        {"DtsPGnNotas", "GN_NOTAS", {"RMT_NOTA"}, false},
        {"DtsPGnLogds", "GN_LOGDS", {"RMT_LOGD"}, false},
    };
    return list;
}

const ProviderDef *FindProvider(const QString &name)
{
    // The result points into the static list, so it stays valid and must not be deleted.
    for (const ProviderDef &p : ProviderDefinitions())
        if (p.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

bool IsRightsCheckedTable(const QString &upperName)
{
    // One checking provider is enough: NM_DDIPR counts as checked through DtsPNmDdipr although
    // DtsPNmDdiprIns leaves the flag off.
    for (const ProviderDef &p : ProviderDefinitions())
        if (p.checksRights && p.table == upperName)
            return true;
    return false;
}

bool IsUnreadableTable(const QString &upperName)
{
    return upperName == QLatin1String("GN_USUAR") || upperName == QLatin1String("GN_SESIO");
}

bool IsUnwritableTable(const QString &upperName)
{
    // Wider than the read ban: GN_UEMPR, for one, is refused here but not there, and DtsPGnUempr
    // publishes it as a read-only lookup.
    static const QStringList tables = {"GN_USUAR", "GN_SESIO", "GN_UEMPR", "GN_PERMI", "GN_INGRE"};
    return tables.contains(upperName);
}

qint64 ResultMeter::PayloadOf(const QVariant &v)
{
    if (v.metaType().id() == QMetaType::QString)
        return static_cast<qint64>(static_cast<const QString *>(v.constData())->size()) * 2;
    if (v.metaType().id() == QMetaType::QByteArray)
        return static_cast<const QByteArray *>(v.constData())->size();
    return 0;
}

void ResultMeter::add(const QVector<QVariant> &row)
{
    qint64 payload = 0;
    for (const QVariant &v : row)
        payload += PayloadOf(v);
    addRow(row.size(), payload);
}

void ResultMeter::addRow(qsizetype columns, qint64 payload)
{
    // What the row holds in memory: a value's own size, and the characters or bytes of a text or blob.
    const qint64 size = static_cast<qint64>(sizeof(QVector<QVariant>)) + columns * static_cast<qint64>(sizeof(QVariant)) + payload;
    ++m_rows;
    m_bytes += size;
    if (m_maxRows > 0 && m_rows > m_maxRows)
        throw EDatabaseError(QStringLiteral("%1 trae más de %2 filas, más de las que el servidor de aplicaciones "
                                            "envía de una vez. Acote la consulta con más condiciones.")
                                 .arg(m_query, QLocale(QLocale::Spanish).toString(m_maxRows)));
    if (m_maxBytes > 0 && m_bytes > m_maxBytes)
        throw EDatabaseError(QStringLiteral("%1 trae más de %2 MB de datos, más de los que el servidor de "
                                            "aplicaciones envía de una vez (se leyeron %3 filas). Acote la consulta con más condiciones.")
                                 .arg(m_query, QString::number(m_maxBytes / (1024 * 1024)), QLocale(QLocale::Spanish).toString(m_rows)));
}

} // namespace zelto
