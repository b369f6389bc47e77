/*
 * Identifies the current record as text, writes values as SQL or as readable lines, and asks the
 * application server for its date-time. CamposLlave picks the fields, and its list is what
 * TextoLlave and LineasValores expect. Those two read the fields' values at the moment of the
 * call, so the dataset must already be on the wanted record.
 */
#include "platform/ui/maker/LlaveRegistro.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/DataSet.h"
#include "platform/remote/RemoteServer.h"

#include <QLocale>
#include <QWidget>

namespace zelto {

QList<TField *> CamposLlave(TDataSet &dataSet, const QString &campos)
{
    QList<TField *> out;
    for (const QString &name : campos.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            out << &dataSet.FieldByName(name.trimmed());
    // Names holding only blanks or semicolons, such as " ; ", leave the list empty and fall
    // through to the provider's key fields.
    if (!out.isEmpty())
        return out;
    TField *first = nullptr;
    for (TField *f : dataSet.Fields) {
        if (f->IsComputed())
            continue;
        if (!first)
            first = f;
        if (f->GetProviderFlags().testFlag(ProviderFlag::pfInKey))
            out << f;
    }
    // The list still ends up empty when every field is computed.
    if (out.isEmpty() && first)
        out << first;
    return out;
}

QString TextoLlave(const QList<TField *> &campos)
{
    QStringList parts;
    for (const TField *f : campos)
        parts << f->FieldName().toUpper() + QLatin1Char('=') + f->GetAsString().trimmed();
    return parts.join(QLatin1Char(';'));
}

QString LiteralSql(const Variant &value)
{
    if (value.IsClear())
        return QStringLiteral("NULL");
    if (value.IsBoolean())
        return value.ToInt() ? QStringLiteral("1") : QStringLiteral("0");
    if (value.IsOrdinal())
        return QString::number(value.ToInt64());
    // The C locale keeps the decimal separator a point whatever the user's settings.
    if (value.IsNumeric())
        return QLocale::c().toString(value.ToDouble(), 'g', 15);
    if (value.IsDate())
        return LiteralFechaSql(value.ToDateTime());
    return QuotedStr(value.ToString());
}

QString LineasValores(const QList<TField *> &campos, bool valoresAnteriores)
{
    QStringList lines;
    for (const TField *f : campos) {
        const Variant v = valoresAnteriores ? f->OldValue() : f->GetValue();
        lines << f->FieldName().toUpper() + QLatin1Char('=') + (v.IsClear() ? QString() : f->DisplayTextOf(v));
    }
    return lines.join(QLatin1Char('\n'));
}

QString NombreForma(const QWidget *control)
{
    // The search starts at the control itself, so passing a form returns its own name.
    for (const QWidget *w = control; w; w = w->parentWidget())
        if (w->objectName().startsWith(QLatin1String("frm"), Qt::CaseInsensitive))
            return w->objectName();
    return control ? control->window()->objectName() : QString();
}

TDateTime FechaServidor(IRemoteServer *server)
{
    if (!server)
        throw EDatabaseError(QStringLiteral("Falta la conexión remota"));
    QVector<Variant> args;
    const Variant v = server->AppServerInterface()->call(QStringLiteral("BuscarFechaServidor"), args);
    // A Null answer is refused here, before it could be converted into a date.
    if (v.IsClear())
        throw EDatabaseError(QStringLiteral("El servidor de aplicaciones no entregó su fecha."));
    return v.ToDateTime();
}

} // namespace zelto
