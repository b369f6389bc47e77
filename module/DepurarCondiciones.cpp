#include "module/DepurarCondiciones.h"

#include "platform/core/Formatting.h"

namespace zelto {

QStringList TerminosCondiciones(const QString &condiciones)
{
    const QChar blank(u' ');
    const QChar quote(u'"');
    QStringList terms;
    QString s = condiciones;
    while (!Trim(s).isEmpty()) {
        QString t;
        bool taken = false;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const QChar c = s.at(i);
            if (c != blank && c != quote)
                t += c;
            if (c == blank || Trim(t) == Trim(s)) {
                // T is always the front of S: a word, or nothing when S starts with a blank.
                terms << Trim(t);
                s = Trim(s.mid(t.size()));
                taken = true;
                break;
            }
            if (c == quote) {
                s.remove(0, 1);
                const qsizetype close = s.indexOf(quote);
                if (close >= 0) {
                    terms << Trim(s.left(close));
                    s = Trim(s.mid(close + 1));
                } else {
                    terms << QString();
                }
                taken = true;
                break;
            }
        }
        if (!taken) {
            // Cannot happen (the last word always matches); kept so that no text can loop forever.
            terms << Trim(s);
            s.clear();
        }
    }
    return terms;
}

QString DepurarCondiciones(const QString &condiciones)
{
    QStringList terms = TerminosCondiciones(condiciones);
    QString s;
    for (qsizetype i = terms.size() - 1; i >= 0; --i) {
        if (terms.at(i).toUpper().startsWith(QLatin1String("AND")))
            s = terms.takeAt(i);
    }
    return s;
}

} // namespace zelto
