#include "suite/appserver/SqlText.h"

#include "platform/core/Exceptions.h"

#include <QRegularExpression>
#include <QSet>

namespace zelto {

namespace {

// Unicode letters count, so a parameter such as ":AÑO" is read as one whole name.
bool isIdentStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isIdentChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Walks the text once; calls `onCode` for every character outside quotes and comments with its index
// (it returns the index to go on from), and `onQuoted` with the first and last index of each quoted text.
// Returns false when a quote or a block comment is left open.
template <typename F, typename Q> bool scanCode(const QString &s, F onCode, Q onQuoted)
{
    const int n = static_cast<int>(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside a quoted text stands for the quote itself.
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    return false;
                if (s.at(j) == c) {
                    if (j + 1 < n && s.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            onQuoted(i, j);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s.at(i + 1) == QLatin1Char('-')) {
            while (i < n && s.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s.at(i + 1) == QLatin1Char('*')) {
            const int end = static_cast<int>(s.indexOf(QLatin1String("*/"), i + 2));
            if (end < 0)
                return false;
            i = end + 2;
            continue;
        }
        const int next = onCode(i);
        // Moving on by at least one character keeps the walk from standing still, whatever onCode
        // returns.
        i = next > i ? next : i + 1;
    }
    return true;
}

// The text with comments and quoted texts blanked out, for keyword searches.
QString codeOnly(const QString &s)
{
    // The copy has the length of the input, so positions match and words on both sides of a
    // comment stay apart. The result of scanCode is ignored: from an unclosed quote onwards the
    // copy is simply blank.
    QString out(s.size(), QLatin1Char(' '));
    scanCode(
        s,
        [&](int i) {
            out[i] = s.at(i);
            return i + 1;
        },
        [](int, int) {});
    return out;
}

} // namespace

QStringList PreparedText::distinctNames() const
{
    QStringList out;
    QSet<QString> seen;
    for (const QString &name : parameters) {
        // Only the comparison is in upper case; the first spelling is what is returned, so Id,
        // name, ID gives Id, name.
        const QString key = name.toUpper();
        if (!seen.contains(key)) {
            seen.insert(key);
            out << name;
        }
    }
    return out;
}

PreparedText PrepareCommandText(const QString &commandText, TextCheck check)
{
    const bool oneStatement = check == TextCheck::OneStatement;
    const QString &s = commandText;
    PreparedText result;
    int endOfStatement = -1;
    bool secondStatement = false;
    int copied = 0;
    QString text;
    QString numbered;
    const bool closed = scanCode(s, [&](int i) -> int {
        const QChar c = s.at(i);
        if (endOfStatement >= 0 && oneStatement) {
            if (!c.isSpace())
                secondStatement = true;
            return i + 1;
        }
        if (c == QLatin1Char(';') && endOfStatement < 0) {
            endOfStatement = i;
            return i + 1;
        }
        if (c == QLatin1Char(':')) {
            // "::" is a PostgreSQL cast, not a parameter.
            if (i + 1 < s.size() && s.at(i + 1) == QLatin1Char(':'))
                return i + 2;
            if (i > 0 && (isIdentChar(s.at(i - 1)) || s.at(i - 1) == QLatin1Char(':')))
                return i + 1;
            if (i + 1 < s.size() && isIdentStart(s.at(i + 1))) {
                int j = i + 1;
                while (j < s.size() && isIdentChar(s.at(j)))
                    ++j;
                text += s.mid(copied, i - copied) + QLatin1Char('?');
                result.parameters << s.mid(i + 1, j - i - 1);
                numbered += s.mid(copied, i - copied) + QLatin1Char('$') + QString::number(result.parameters.size());
                copied = j;
                return j;
            }
        }
        return i + 1;
    },
    [&](int, int) {
        if (endOfStatement >= 0)
            secondStatement = true;
    });
    if (!oneStatement) {
        // The whole text, as the engine will read it; only the markers change.
        text += s.mid(copied);
        numbered += s.mid(copied);
        result.text = text.trimmed();
        result.numberedText = numbered.trimmed();
        if (result.text.isEmpty())
            throw EDatabaseError(QStringLiteral("La sentencia SQL está vacía."));
        return result;
    }
    if (!closed)
        throw EDatabaseError(QStringLiteral("La sentencia SQL tiene una comilla o un comentario sin cerrar."));
    if (secondStatement)
        throw EDatabaseError(QStringLiteral("La sentencia SQL contiene más de una instrucción; solo se permite una por llamada."));
    const int end = endOfStatement >= 0 ? endOfStatement : static_cast<int>(s.size());
    text += s.mid(copied, end - copied);
    numbered += s.mid(copied, end - copied);
    result.text = text.trimmed();
    result.numberedText = numbered.trimmed();
    if (codeOnly(result.text).trimmed().isEmpty())
        throw EDatabaseError(QStringLiteral("La sentencia SQL está vacía."));
    return result;
}

QString FirstKeyword(const QString &statement)
{
    const QString code = codeOnly(statement);
    int i = 0;
    while (i < code.size() && (code.at(i).isSpace() || code.at(i) == QLatin1Char('(')))
        ++i;
    int j = i;
    while (j < code.size() && isIdentChar(code.at(j)))
        ++j;
    return code.mid(i, j - i).toUpper();
}

QString FirstTableOf(const QString &statement)
{
    // A FROM followed by a parenthesis does not match, so the search goes on into the subquery:
    // "FROM (SELECT a FROM s.items) q" gives ITEMS.
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+(?:\\w+\\.)?(\\w+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = from.match(codeOnly(statement));
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// Two passes fill the list, first the tables right after a keyword, then those after commas, so
// "FROM a x, b y JOIN c" gives A, C, B.
QStringList TablesOf(const QString &statement)
{
    static const QRegularExpression named(QStringLiteral("\\b(?:FROM|JOIN|INTO|UPDATE)\\s+(?:\\w+\\.)?(\\w+)"),
                                          QRegularExpression::CaseInsensitiveOption);
    // "FROM a x, b y": the tables after the commas of a FROM list, up to the clause that ends it.
    static const QRegularExpression fromList(QStringLiteral("\\bFROM\\s+(.*?)(?=\\bWHERE\\b|\\bGROUP\\b|\\bORDER\\b|\\bHAVING\\b|"
                                                            "\\bUNION\\b|\\bLIMIT\\b|\\bJOIN\\b|\\bLEFT\\b|\\bINNER\\b|\\)|$)"),
                                             QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression listed(QStringLiteral(",\\s*(?:\\w+\\.)?(\\w+)"));
    const QString code = codeOnly(statement);
    QStringList out;
    const auto add = [&](const QString &name) {
        const QString upper = name.toUpper();
        if (!out.contains(upper) && upper != QLatin1String("SELECT"))
            out << upper;
    };
    for (auto it = named.globalMatch(code); it.hasNext();)
        add(it.next().captured(1));
    for (auto it = fromList.globalMatch(code); it.hasNext();) {
        const QString list = it.next().captured(1);
        for (auto t = listed.globalMatch(list); t.hasNext();)
            add(t.next().captured(1));
    }
    return out;
}

// Keywords and parameter names come out too, with repeats; ChangesData relies on the keywords
// being there.
QStringList IdentifiersOf(const QString &statement)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    QStringList out;
    for (auto it = word.globalMatch(codeOnly(statement)); it.hasNext();)
        out << it.next().captured(0).toUpper();
    return out;
}

// Compares whole words anywhere in the code, so a DELETE inside a WITH is found, the literal
// 'delete' is not, and SELECT ... FOR UPDATE also counts as a change.
bool ChangesData(const QString &statement)
{
    static const QStringList verbs = {"INSERT", "UPDATE", "DELETE", "MERGE"};
    for (const QString &word : IdentifiersOf(statement))
        if (verbs.contains(word))
            return true;
    return false;
}

bool IsPlainIdentifier(const QString &name)
{
    if (name.isEmpty() || !isIdentStart(name.at(0)))
        return false;
    // The ASCII limit is added here because isLetterOrNumber alone would accept "Año".
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 127)
            return false;
    return true;
}

} // namespace zelto
