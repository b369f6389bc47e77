#include "prepension/ReporteNmDipre.h"

#include <QRegularExpression>

namespace zelto {

namespace {

// The master's sort (a query by example may add one) names its columns bare; in the report query, which
// joins three tables holding the same key columns, each bare column is the master's own (D.).
//! Where the columns of the condition's last ORDER BY outside quotes start; -1 when it has none.
qsizetype InicioOrden(const QString &condicion)
{
    static const QRegularExpression orden(QStringLiteral("\\sORDER\\s+BY\\s"), QRegularExpression::CaseInsensitiveOption);
    qsizetype inicio = -1;
    bool comillas = false;
    for (qsizetype i = 0; i < condicion.size(); ++i) {
        if (condicion.at(i) == QLatin1Char('\''))
            comillas = !comillas;
        else if (!comillas) {
            const QRegularExpressionMatch m = orden.match(condicion, i, QRegularExpression::NormalMatch,
                                                          QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch())
                inicio = m.capturedEnd();
        }
    }
    return inicio;
}

QString OrdenCalificado(const QString &condicion)
{
    const qsizetype inicio = InicioOrden(condicion);
    if (inicio < 0)
        return condicion;
    static const QRegularExpression columna(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\s+(ASC|DESC))?$"),
                                            QRegularExpression::CaseInsensitiveOption);
    QStringList columnas = condicion.mid(inicio).split(QLatin1Char(','));
    for (QString &c : columnas) {
        const QString limpia = c.trimmed();
        if (columna.match(limpia).hasMatch())
            c.insert(c.indexOf(limpia), QStringLiteral("D."));
    }
    return condicion.left(inicio) + columnas.join(QLatin1Char(','));
}

} // namespace

bool CondicionOrdena(const QString &condicion) { return InicioOrden(condicion) >= 0; }

QString CondicionReporte(const QString &commandText, int codigoEmpresa)
{
    // Searched without regard to case in the text itself: upper-casing first could change the length
    // of the text and so the place where the condition starts.
    const qsizetype where = commandText.indexOf(QLatin1String("WHERE"), 0, Qt::CaseInsensitive);
    if (where < 0)
        return QStringLiteral("AND D.COD_EMPR = %1").arg(codigoEmpresa);
    QString condicion = QStringLiteral("AND ") + commandText.mid(where + 6);
    // A number after "AND " is a literal, never a column: the " AND 1=0" that keeps the master empty
    // after a company change stays valid SQL instead of becoming "D.1=0".
    static const QRegularExpression andColumna(QStringLiteral("AND (?![0-9])"));
    condicion.replace(andColumna, QStringLiteral("AND D."));
    condicion.replace(QLatin1String("NM_DIPRE"), QLatin1String("D"));
    return OrdenCalificado(condicion);
}

QString TextoBaseReporte(bool compartido)
{
    static const QString comun = QStringLiteral(
        "  SELECT D.COD_EMPL, D.NRO_CONT, D.COD_INTE, D.REG_AFIL, D.SEM_COTO, E.COD_REGI,c.ind_acti,c.cod_carg, "
        "c.fec_ingr  FROM NM_DIPRE D, NM_EMREG E, nm_contr C  WHERE D.COD_EMPR = E.COD_EMPR AND D.COD_EMPL = "
        "E.COD_EMPL AND D.NRO_CONT = E.NRO_CONT    AND D.COD_EMPR = C.COD_EMPR AND D.COD_EMPL = C.COD_EMPL AND "
        "D.NRO_CONT = C.NRO_CONT    AND E.COD_EMPR = C.COD_EMPR AND E.COD_EMPL = C.COD_EMPL AND E.NRO_CONT = "
        "C.NRO_CONT    AND E.NRO_CONT = C.NRO_CONT  AND C.ind_acti ");
    return comun + (compartido ? QStringLiteral("in (") : QStringLiteral("= "));
}

QString TextoConsultaReporte(TTipoReporteNmDipre tipo, const QString &condicion)
{
    if (tipo == TTipoReporteNmDipre::PenCompartido)
        return TextoBaseReporte(true) + QStringLiteral("'P'") + QStringLiteral(",") + QStringLiteral("'J'")
             + QStringLiteral(",") + QStringLiteral("'B'") + QStringLiteral(")") + condicion;
    return TextoBaseReporte(false) + QStringLiteral("'A'") + condicion;
}

QString CumpleRequisitos(const std::optional<TRequisitosRegimen> &regimen, const QString &sexo,
                         const Variant &edad, Currency totalSemanas)
{
    const QString no = QStringLiteral("NO");
    if (!regimen || Currency::FromInt(regimen->semanasRequeridas) > totalSemanas)
        return no;
    const int anos = edad.IsClear() ? 0 : edad.ToInt();
    int minima = 0;
    if (sexo == QLatin1String("F"))
        minima = regimen->edadMinimaMujer;
    else if (sexo == QLatin1String("M"))
        minima = regimen->edadMinimaHombre;
    else
        return no;
    return anos >= minima ? QStringLiteral("SI") : no;
}

} // namespace zelto
