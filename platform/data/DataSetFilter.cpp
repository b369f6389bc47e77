/*
 * Turns a filter text into a tree of nodes once, then tests rows against that tree without reading
 * the text again. Parser looks one token ahead, resolves field names to indexes through TFields
 * and appends nodes to the Impl it is given; the index of the top node becomes Impl::root.
 * Evaluate walks down from that root with eval, which hands comparisons to compareNode and
 * compare. Logic is two-valued: comparing a Null field with a value gives false, not unknown, so
 * NOT over it gives true.
 */
#include "platform/data/DataSetFilter.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"

#include <QRegularExpression>
#include <optional>

namespace zelto {

namespace {

// Keywords have no kind of their own: AND, LIKE or NULL arrive as Name and are recognized by
// isKeyword where the grammar expects them.
enum class Tok { End, Name, Number, Text, LParen, RParen, Comma, Op };

struct Token
{
    Tok kind = Tok::End;
    QString text;   // name, text value, operator, or the number as written
    int pos = 0;
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

bool isNameChar(QChar c)
{
    // The dot belongs to names, so T.COD_EMPR is one token. Digits count too, but advance tests
    // for a number first, so a name starting with a digit has to go in brackets.
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('.');
}

} // namespace

// Nodes refer to each other by index, since appending to the vector can move them and would break
// pointers. A child is added before its parent, so its index is lower and the recursion in eval
// ends.
struct TFilterExpression::Impl
{
    // A Field uses field and type, a Literal uses value; a default Operand is the literal Null.
    struct Operand
    {
        enum Kind { Field, Literal } kind = Literal;
        int field = -1;
        // Needed while parsing, to accept a lone Boolean field as a condition; evaluation goes by
        // the type of the row's value.
        TFieldType type = TFieldType::ftUnknown;
        Variant value = Variant::Null();
    };

    struct Node
    {
        enum Kind { And, Or, Not, Compare, IsNull, Like, In, Constant } kind = Constant;
        int left = -1, right = -1;   // children (And, Or: both; Not: left)
        CmpOp op = CmpOp::Eq;
        bool negate = false;         // IS NOT NULL, NOT LIKE, NOT IN
        Operand a, b;
        QVector<Operand> list;       // IN
        QRegularExpression like;
        bool constant = true;
    };

    QVector<Node> nodes;
    // -1 stands for a blank filter, which Evaluate answers before eval could index nodes with it.
    int root = -1;
    TFilterOptions options;

    // ---- evaluation -----------------------------------------------------------------------------------

    static const Variant &valueOf(const Operand &o, const QVector<Variant> &row)
    {
        // Static because a reference to it is returned and must outlive the call.
        static const Variant null = Variant::Null();
        if (o.kind == Operand::Literal)
            return o.value;
        // A row shorter than the field's index reads as Null instead of going out of bounds.
        return o.field >= 0 && o.field < row.size() ? row[o.field] : null;
    }

    //! A text read as the type of the other side (a date or number field); nullopt when it does not read.
    static std::optional<Variant> coerceText(const QString &text, const Variant &other)
    {
        // The session's format goes first, so a text that both forms can read takes the session's
        // meaning.
        if (other.IsDate()) {
            TDateTime d = 0;
            if (TryStrToDateTime(text.trimmed(), d))
                return Variant::FromDate(d);
            // Also the ISO form, whatever the session's format.
            const QDate iso = QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
            if (iso.isValid())
                return Variant::FromDate(FromQDate(iso));
            return std::nullopt;
        }
        if (other.IsNumeric()) {
            double d = 0;
            if (TryStrToFloat(text, d))
                return Variant(d);
            bool ok = false;
            d = text.trimmed().toDouble(&ok);
            if (ok)
                return Variant(d);
            return std::nullopt;
        }
        if (other.IsBoolean()) {
            const QString t = text.trimmed().toLower();
            if (t == QLatin1String("true") || t == QLatin1String("1"))
                return Variant(true);
            if (t == QLatin1String("false") || t == QLatin1String("0"))
                return Variant(false);
            return std::nullopt;
        }
        return Variant(text);
    }

    //! <0, 0, >0; nullopt when either side is Null or they cannot be compared.
    std::optional<int> compare(const Variant &x0, const Variant &y0) const
    {
        if (x0.IsClear() || y0.IsClear())
            return std::nullopt;
        Variant x = x0, y = y0;
        // Only a text facing a non-text is converted. Against the number 10, '9' becomes 9 and
        // sorts below it; as texts, '9' would sort above '10'. A text that cannot be converted
        // gives nullopt.
        if (x.IsString() && !y.IsString()) {
            auto c = coerceText(x.ToString(), y);
            if (!c)
                return std::nullopt;
            x = *c;
        } else if (y.IsString() && !x.IsString()) {
            auto c = coerceText(y.ToString(), x);
            if (!c)
                return std::nullopt;
            y = *c;
        }
        if (x.IsString() && y.IsString()) {
            const int c = x.ToString().compare(y.ToString(), options.testFlag(foCaseInsensitive)
                                                                 ? Qt::CaseInsensitive : Qt::CaseSensitive);
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        const bool xn = x.IsNumeric() || x.IsDate() || x.IsBoolean();
        const bool yn = y.IsNumeric() || y.IsDate() || y.IsBoolean();
        if (!xn || !yn)
            return std::nullopt;
        // Booleans become 0 or 1, so a true value equals the number 1. The last argument concerns
        // texts only, and two texts have already returned above.
        return CompareVariantsForOrder(x.IsBoolean() ? Variant(int(x.ToBool())) : x,
                                       y.IsBoolean() ? Variant(int(y.ToBool())) : y, false);
    }

    // Drops the last character of the pattern, the '*' that compareNode has checked for: 'GAR*'
    // tests for 'GAR', and '*' alone accepts any value that is not Null.
    bool prefixMatch(const Variant &fieldValue, const QString &pattern) const
    {
        if (fieldValue.IsClear())
            return false;
        const QString text = fieldValue.IsString() ? fieldValue.ToString() : fieldValue.DisplayText();
        return text.startsWith(pattern.chopped(1), options.testFlag(foCaseInsensitive) ? Qt::CaseInsensitive
                                                                                       : Qt::CaseSensitive);
    }

    bool compareNode(const Node &n, const QVector<Variant> &row) const
    {
        const Variant &x = valueOf(n.a, row);
        const Variant &y = valueOf(n.b, row);
        if ((n.op == CmpOp::Eq || n.op == CmpOp::Ne) && !options.testFlag(foNoPartialCompare)) {
            // 'ABC*' matches by prefix
            const Operand *lit = n.b.kind == Operand::Literal ? &n.b : (n.a.kind == Operand::Literal ? &n.a : nullptr);
            // The right-hand literal is preferred, so a pattern on the left counts only when the
            // right side is a field.
            if (lit && lit->value.IsString() && lit->value.ToString().endsWith(QLatin1Char('*'))) {
                const Variant &other = lit == &n.b ? x : y;
                // Null has to leave before the negation below, or FIELD <> 'ABC*' would accept
                // rows where the field is Null.
                if (other.IsClear())
                    return false;
                const bool m = prefixMatch(other, lit->value.ToString());
                return n.op == CmpOp::Eq ? m : !m;
            }
        }
        const std::optional<int> c = compare(x, y);
        // Sides without an order make the test false whatever the operator, so a Null field fails
        // both = 5 and <> 5.
        if (!c)
            return false;
        switch (n.op) {
        case CmpOp::Eq: return *c == 0;
        case CmpOp::Ne: return *c != 0;
        case CmpOp::Lt: return *c < 0;
        case CmpOp::Gt: return *c > 0;
        case CmpOp::Le: return *c <= 0;
        case CmpOp::Ge: return *c >= 0;
        }
        return false;
    }

    // Needs a valid index, hence the root test in Evaluate. The && and || skip the right branch
    // when the left one decides.
    bool eval(int index, const QVector<Variant> &row) const
    {
        const Node &n = nodes[index];
        switch (n.kind) {
        case Node::And: return eval(n.left, row) && eval(n.right, row);
        case Node::Or: return eval(n.left, row) || eval(n.right, row);
        case Node::Not: return !eval(n.left, row);
        case Node::Constant: return n.constant;
        case Node::Compare: return compareNode(n, row);
        // For IS NOT NULL negate is true, so a filled field gives false != true and is accepted.
        case Node::IsNull: return valueOf(n.a, row).IsClear() != n.negate;
        case Node::Like: {
            const Variant &v = valueOf(n.a, row);
            // Null fails LIKE and NOT LIKE alike; without this exit its display text would be
            // matched.
            if (v.IsClear())
                return false;
            const QString text = v.IsString() ? v.ToString() : v.DisplayText();
            return n.like.match(text).hasMatch() != n.negate;
        }
        case Node::In: {
            // Items go through compare, so 'ABC*' has no prefix meaning in a list. A Null value
            // equals no item: IN is false for it and NOT IN true.
            const Variant &v = valueOf(n.a, row);
            bool found = false;
            for (const Operand &o : n.list) {
                const std::optional<int> c = compare(v, valueOf(o, row));
                if (c && *c == 0) {
                    found = true;
                    break;
                }
            }
            return found != n.negate;
        }
        }
        return false;
    }
};

// ---- parsing ------------------------------------------------------------------------------------------

namespace {

// Recursive descent, with OR binding loosest, then AND, then NOT, then a comparison. Each parse
// method starts with its first token in m_tok and leaves there the token after its last. A = 1 OR
// B = 2 AND C = 3 adds the comparisons as nodes 0, 1 and 2, the And of 1 and 2 as node 3 and the
// Or of 0 and 3 as node 4, the root.
class Parser
{
public:
    using Impl = TFilterExpression::Impl;

    Parser(const QString &text, const TFields &fields, Impl &out) : m_text(text), m_fields(fields), m_out(out)
    {
        advance();
    }

    int parse()
    {
        const int root = parseOr();
        // Leftover tokens make the text invalid: A = 1 B = 2 stops at B and is rejected.
        if (m_tok.kind != Tok::End)
            fail();
        return root;
    }

private:
    [[noreturn]] void fail() const
    {
        throw EDatabaseError(QStringLiteral("Expresión de filtro no válida: %1").arg(m_text));
    }

    static bool isKeyword(const Token &t, const char *word)
    {
        return t.kind == Tok::Name && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    // Replaces m_tok with the next token and moves m_pos past it. At the end of the text it gives
    // Tok::End however often it is called, so callers need not check the position.
    void advance()
    {
        const int n = int(m_text.size());
        m_bracketed = false;
        while (m_pos < n && m_text[m_pos].isSpace())
            ++m_pos;
        m_tok = Token();
        m_tok.pos = m_pos;
        if (m_pos >= n)
            return;
        const QChar c = m_text[m_pos];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Goes in at the opening quote and comes back after the text, where the scan
            // continues.
            qsizetype pos = m_pos;
            const std::optional<QString> value = ExtractQuotedStr(m_text, pos);
            if (!value)
                fail();   // unterminated text
            m_pos = int(pos);
            m_tok.kind = Tok::Text;
            m_tok.text = *value;
            return;
        }
        if (c == QLatin1Char('[')) {
            // The first ']' ends the name, so a name cannot contain one. Blanks just inside the
            // brackets are dropped.
            const int close = int(m_text.indexOf(QLatin1Char(']'), m_pos + 1));
            if (close < 0)
                fail();
            m_tok.kind = Tok::Name;
            m_tok.text = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
            m_bracketed = true;
            m_pos = close + 1;
            return;
        }
        // The scan is loose and takes 1.2.3 as one token; parseOperand rejects it when the
        // conversion fails.
        if (c.isDigit() || (c == QLatin1Char('.') && m_pos + 1 < n && m_text[m_pos + 1].isDigit())) {
            const int start = m_pos;
            while (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            if (m_pos < n && (m_text[m_pos] == QLatin1Char('e') || m_text[m_pos] == QLatin1Char('E'))) {
                ++m_pos;
                if (m_pos < n && (m_text[m_pos] == QLatin1Char('+') || m_text[m_pos] == QLatin1Char('-')))
                    ++m_pos;
                while (m_pos < n && m_text[m_pos].isDigit())
                    ++m_pos;
            }
            m_tok.kind = Tok::Number;
            m_tok.text = m_text.mid(start, m_pos - start);
            return;
        }
        if (isNameChar(c)) {
            const int start = m_pos;
            while (m_pos < n && isNameChar(m_text[m_pos]))
                ++m_pos;
            m_tok.kind = Tok::Name;
            m_tok.text = m_text.mid(start, m_pos - start);
            return;
        }
        ++m_pos;
        switch (c.unicode()) {
        case '(': m_tok.kind = Tok::LParen; return;
        case ')': m_tok.kind = Tok::RParen; return;
        case ',': m_tok.kind = Tok::Comma; return;
        case '=': m_tok.kind = Tok::Op; m_tok.text = QStringLiteral("="); return;
        case '<':
        case '>':
        case '!': {
            QString op(c);
            if (m_pos < n && (m_text[m_pos] == QLatin1Char('=') || (c == QLatin1Char('<') && m_text[m_pos] == QLatin1Char('>'))))
                op += m_text[m_pos++];
            if (op == QLatin1String("!"))
                fail();
            m_tok.kind = Tok::Op;
            m_tok.text = op;
            return;
        }
        case '-':
            // a negative number
            if (m_pos < n && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.'))) {
                // The nested call reads the digits right after the sign, and the minus is then put
                // in front of them. A blank between the two, as in - 5, is not accepted.
                advance();
                if (m_tok.kind != Tok::Number)
                    fail();
                m_tok.text.prepend(QLatin1Char('-'));
                return;
            }
            fail();
        default:
            fail();
        }
    }

    int add(Impl::Node node)
    {
        m_out.nodes.append(std::move(node));
        return int(m_out.nodes.size()) - 1;
    }

    int parseOr()
    {
        int left = parseAnd();
        // Each turn makes the tree so far the left child, so A OR B OR C becomes (A OR B) OR C.
        // The bracket test keeps a field written [OR] from acting as the operator.
        while (isKeyword(m_tok, "OR") && !m_bracketed) {
            advance();
            Impl::Node n;
            n.kind = Impl::Node::Or;
            n.left = left;
            n.right = parseAnd();
            left = add(std::move(n));
        }
        return left;
    }

    int parseAnd()
    {
        int left = parseNot();
        while (isKeyword(m_tok, "AND") && !m_bracketed) {
            advance();
            Impl::Node n;
            n.kind = Impl::Node::And;
            n.left = left;
            n.right = parseNot();
            left = add(std::move(n));
        }
        return left;
    }

    // Calls itself, so NOT NOT X parses, and takes in a whole comparison: NOT ESTADO IN ('A')
    // negates the IN, not the field.
    int parseNot()
    {
        if (isKeyword(m_tok, "NOT") && !m_bracketed) {
            advance();
            Impl::Node n;
            n.kind = Impl::Node::Not;
            n.left = parseNot();
            return add(std::move(n));
        }
        return parsePrimary();
    }

    int parsePrimary()
    {
        // A parenthesis here opens a condition, not an operand, so (COD_EMPR) = 5 is rejected.
        if (m_tok.kind == Tok::LParen) {
            advance();
            const int inner = parseOr();
            if (m_tok.kind != Tok::RParen)
                fail();
            advance();
            return inner;
        }
        Impl::Node n;
        n.a = parseOperand();
        if (isKeyword(m_tok, "IS")) {
            advance();
            n.kind = Impl::Node::IsNull;
            if (isKeyword(m_tok, "NOT")) {
                n.negate = true;
                advance();
            }
            if (!isKeyword(m_tok, "NULL"))
                fail();
            advance();
            requireField(n.a);
            return add(std::move(n));
        }
        bool negate = false;
        // After an operand, NOT belongs to LIKE or IN only; A NOT = 5 fails here.
        if (isKeyword(m_tok, "NOT")) {
            negate = true;
            advance();
            if (!isKeyword(m_tok, "LIKE") && !isKeyword(m_tok, "IN"))
                fail();
        }
        if (isKeyword(m_tok, "LIKE")) {
            advance();
            // The pattern has to be a quoted text because it is compiled now, and a field's value
            // is unknown until a row is evaluated.
            if (m_tok.kind != Tok::Text)
                fail();
            n.kind = Impl::Node::Like;
            n.negate = negate;
            n.like = likePattern(m_tok.text);
            advance();
            requireField(n.a);
            return add(std::move(n));
        }
        if (isKeyword(m_tok, "IN")) {
            advance();
            if (m_tok.kind != Tok::LParen)
                fail();
            advance();
            n.kind = Impl::Node::In;
            n.negate = negate;
            // parseOperand fails on ')', which rejects both IN () and a comma before the closing
            // parenthesis. Items may be fields as well as literals.
            for (;;) {
                n.list.append(parseOperand());
                if (m_tok.kind == Tok::Comma) {
                    advance();
                    continue;
                }
                if (m_tok.kind != Tok::RParen)
                    fail();
                advance();
                break;
            }
            return add(std::move(n));
        }
        if (m_tok.kind != Tok::Op) {
            // A lone Boolean field or TRUE/FALSE.
            if (n.a.kind == Impl::Operand::Literal && n.a.value.IsBoolean()) {
                n.kind = Impl::Node::Constant;
                n.constant = n.a.value.ToBool();
                return add(std::move(n));
            }
            if (n.a.kind == Impl::Operand::Field && n.a.type == TFieldType::ftBoolean) {
                n.kind = Impl::Node::Compare;
                n.op = CmpOp::Eq;
                // b is still a default Operand, hence a literal, so ACTIVO alone reads as ACTIVO =
                // TRUE and a Null in the field makes it false.
                n.b.value = Variant(true);
                return add(std::move(n));
            }
            fail();
        }
        const QString op = m_tok.text;
        advance();
        n.kind = Impl::Node::Compare;
        if (op == QLatin1String("="))
            n.op = CmpOp::Eq;
        else if (op == QLatin1String("<>") || op == QLatin1String("!="))
            n.op = CmpOp::Ne;
        else if (op == QLatin1String("<"))
            n.op = CmpOp::Lt;
        else if (op == QLatin1String(">"))
            n.op = CmpOp::Gt;
        else if (op == QLatin1String("<="))
            n.op = CmpOp::Le;
        else if (op == QLatin1String(">="))
            n.op = CmpOp::Ge;
        else
            fail();
        // Has to be read before parseOperand moves past the token.
        const bool nullLiteral = isKeyword(m_tok, "NULL");
        n.b = parseOperand();
        if (nullLiteral && (n.op == CmpOp::Eq || n.op == CmpOp::Ne)) {
            // FIELD = NULL reads as IS NULL, as users write it
            n.kind = Impl::Node::IsNull;
            // With <, >, <= or >= the node stays a Compare, which the Null side makes false for
            // each row.
            n.negate = n.op == CmpOp::Ne;
        }
        return add(std::move(n));
    }

    void requireField(const Impl::Operand &o) const
    {
        if (o.kind != Impl::Operand::Field)
            fail();
    }

    Impl::Operand parseOperand()
    {
        Impl::Operand o;
        switch (m_tok.kind) {
        case Tok::Number: {
            bool ok = false;
            const QString t = m_tok.text;
            // Whole numbers stay 64-bit integers. One too large, such as 9223372036854775808,
            // fails toLongLong and becomes a double below, losing exact digits.
            if (!t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
                const qlonglong v = t.toLongLong(&ok);
                if (ok)
                    o.value = Variant(std::int64_t(v));
            }
            if (!ok) {
                const double d = t.toDouble(&ok);
                if (!ok)
                    fail();
                o.value = Variant(d);
            }
            break;
        }
        case Tok::Text:
            o.value = Variant(m_tok.text);
            break;
        case Tok::Name:
            if (!m_bracketed && isKeyword(m_tok, "NULL")) {
                o.value = Variant::Null();
            } else if (!m_bracketed && isKeyword(m_tok, "TRUE")) {
                o.value = Variant(true);
            } else if (!m_bracketed && isKeyword(m_tok, "FALSE")) {
                o.value = Variant(false);
            } else {
                // Names are resolved while parsing, so an unknown field fails in Parse and not on
                // the first row.
                TField *f = m_fields.FindField(m_tok.text);
                if (!f)
                    throw EDatabaseError(QStringLiteral("Campo '%1' no encontrado").arg(m_tok.text));
                o.kind = Impl::Operand::Field;
                // The index is kept, not the TField, so the text must be parsed again if the
                // fields change position.
                o.field = f->Index();
                o.type = f->DataType();
            }
            break;
        default:
            fail();
        }
        advance();
        return o;
    }

    // Escaping the other characters keeps regular expression signs literal: 'A.B%' does not match
    // 'AXB1'.
    QRegularExpression likePattern(const QString &pattern) const
    {
        QString rx;
        for (const QChar c : pattern) {
            if (c == QLatin1Char('%'))
                rx += QStringLiteral(".*");
            else if (c == QLatin1Char('_'))
                rx += QLatin1Char('.');
            else
                rx += QRegularExpression::escape(QString(c));
        }
        // By default a dot stops at a line break, and % has to match across lines.
        QRegularExpression::PatternOptions opts = QRegularExpression::DotMatchesEverythingOption;
        if (m_out.options.testFlag(foCaseInsensitive))
            opts |= QRegularExpression::CaseInsensitiveOption;
        // The whole text has to match; without the anchors 'GAR%' would accept 'EDGAR'.
        return QRegularExpression(QRegularExpression::anchoredPattern(rx), opts);
    }

    // The text, the fields and the Impl are held by reference and must outlive the parser, which
    // is why Parse keeps it local.
    const QString &m_text;
    const TFields &m_fields;
    Impl &m_out;
    int m_pos = 0;
    Token m_tok;
    // Lets parseOperand look up [TRUE] as a field instead of reading the Boolean.
    bool m_bracketed = false;   // the current Name token was written between brackets
};

} // namespace

// Defined here with the destructor and moves because unique_ptr needs the complete Impl to destroy
// it, and the header only declares it.
TFilterExpression::TFilterExpression() : d(std::make_unique<Impl>()) {}
TFilterExpression::~TFilterExpression() = default;
TFilterExpression::TFilterExpression(TFilterExpression &&) noexcept = default;
TFilterExpression &TFilterExpression::operator=(TFilterExpression &&) noexcept = default;

TFilterExpression TFilterExpression::Parse(const QString &text, const TFields &fields, TFilterOptions options)
{
    TFilterExpression e;
    // Must come before parse(), as likePattern fixes the case option inside the compiled pattern.
    e.d->options = options;
    if (text.trimmed().isEmpty())
        return e;
    Parser parser(text, fields, *e.d);
    // If parsing throws, e is destroyed on the way out and the caller never gets a half-built
    // tree.
    e.d->root = parser.parse();
    return e;
}

bool TFilterExpression::Evaluate(const QVector<Variant> &row) const
{
    // d is null after a move; such an expression accepts every row, as a blank one does.
    return !d || d->root < 0 || d->eval(d->root, row);
}

bool TFilterExpression::IsEmpty() const { return !d || d->root < 0; }

} // namespace zelto
