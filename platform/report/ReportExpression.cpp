#include "platform/report/ReportExpression.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/core/MotivosSistema.h"

#include <QLocale>
#include <QVector>
#include <algorithm>
#include <cmath>

namespace zelto {

struct TReportExpression::Node
{
    enum class Kind { Literal, Field, Identifier, Call, Negate, Binary };
    Kind kind = Kind::Literal;
    Variant literal;
    QString name;      // identifier, function, operator, or the data set of a field
    QString field;     // field name
    QVector<std::shared_ptr<Node>> children;
    int depth = 1;  // levels of the tree below and including this node
    // Id given by the binder, -1 while unbound. evaluate() sends a call that has an id to
    // AggregateValue and treats the others as IIF or an ordinary function.
    mutable int aggregateId = -1;
};

namespace {

using Node = TReportExpression::Node;
using NodePtr = std::shared_ptr<Node>;

struct Token
{
    enum class Kind { End, Identifier, Number, Text, QuotedName, Symbol };
    Kind kind = Kind::End;
    QString text;
    int position = 0;
};

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
// The "#" lets PAGE# be read as one name; it cannot begin one.
bool isNamePart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#'); }

// The parser, the evaluation and the aggregate binding walk the expression by recursion: its nesting
// and the depth of its tree are capped (a long chain "a + b + c ..." is as deep as it has terms), and so
// is its length, so that no text can exhaust the stack.
constexpr int kMaxAnidamiento = 100;
constexpr int kMaxProfundidad = 200;
constexpr qsizetype kMaxLargo = 32 * 1024;

class Parser
{
public:
    explicit Parser(const QString &text) : m_text(text)
    {
        if (m_text.size() > kMaxLargo)
            fail(QStringLiteral("tiene %1 caracteres y el máximo es %2")
                     .arg(QLocale(QLocale::Spanish, QLocale::Colombia).toString(qlonglong(m_text.size())),
                          QLocale(QLocale::Spanish, QLocale::Colombia).toString(qlonglong(kMaxLargo))));
        advance();
    }

    NodePtr parseAll()
    {
        // A complete expression must use up the text: in "1 2" the 2 is left over and is an error.
        NodePtr root = parseComparison();
        if (m_token.kind != Token::Kind::End)
            fail(QStringLiteral("sobra \"%1\"").arg(m_token.text));
        return root;
    }

private:
    [[noreturn]] void fail(const QString &detail) const
    {
        throw EConvertError(QStringLiteral("Expresión no válida en el informe: \"%1\" (%2, posición %3)")
                                .arg(ValorParaMensaje(m_text, 120), detail)
                                .arg(m_token.position + 1));
    }

    // Reads the next token into m_token and leaves m_pos just after it; at the end of the text the
    // kind stays End. The position is set before the token is read, so that fail() can point at
    // its start.
    void advance()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_token = Token{};
        m_token.position = static_cast<int>(m_pos);
        if (m_pos >= m_text.size())
            return;
        const QChar c = m_text[m_pos];
        if (isNameStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isNamePart(m_text[m_pos]))
                ++m_pos;
            m_token.kind = Token::Kind::Identifier;
            m_token.text = m_text.mid(start, m_pos - start);
        } else if (c.isDigit()) {
            const qsizetype start = m_pos;
            // Takes digits and points freely; parsePrimary() rejects a badly formed number such as
            // "1.2.3" when it converts it.
            while (m_pos < m_text.size() && (m_text[m_pos].isDigit() || m_text[m_pos] == QLatin1Char('.')))
                ++m_pos;
            m_token.kind = Token::Kind::Number;
            m_token.text = m_text.mid(start, m_pos - start);
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // 'text' is a literal; "NAME" is a field name after a dot. Both double their quote inside.
            m_token.kind = c == QLatin1Char('\'') ? Token::Kind::Text : Token::Kind::QuotedName;
            // This branch does not move m_pos itself: it relies on ExtractQuotedStr to leave it
            // after the closing quote.
            const std::optional<QString> value = ExtractQuotedStr(m_text, m_pos);
            if (!value)
                fail(QStringLiteral("falta cerrar las comillas"));
            m_token.text = *value;
        } else {
            static const QStringList twoChar = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
            const QString two = m_text.mid(m_pos, 2);
            m_token.kind = Token::Kind::Symbol;
            // Two-character operators are tried first; otherwise "<=" would come out as "<"
            // followed by "=".
            if (twoChar.contains(two)) {
                m_token.text = two;
                m_pos += 2;
            } else if (QStringLiteral("+-*/()=<>,.").contains(c)) {
                m_token.text = c;
                ++m_pos;
            } else {
                m_token.text = c;
                fail(QStringLiteral("carácter inesperado \"%1\"").arg(c));
            }
        }
    }

    bool isSymbol(const char *symbol) const
    {
        return m_token.kind == Token::Kind::Symbol && m_token.text == QLatin1String(symbol);
    }

    void expect(const char *symbol)
    {
        if (!isSymbol(symbol))
            fail(QStringLiteral("se esperaba \"%1\"").arg(QLatin1String(symbol)));
        advance();
    }

    //! Sets the node's depth from its children; too deep a tree fails.
    NodePtr deep(NodePtr node) const
    {
        for (const NodePtr &child : node->children)
            node->depth = std::max(node->depth, child->depth + 1);
        if (node->depth > kMaxProfundidad)
            fail(QStringLiteral("anida más de %1 operaciones").arg(kMaxProfundidad));
        return node;
    }

    NodePtr binary(const QString &op, NodePtr left, NodePtr right) const
    {
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Binary;
        node->name = op;
        node->children = {std::move(left), std::move(right)};
        return deep(std::move(node));
    }

    // Lowest precedence: both sides are whole sums, so 1 + 2 < 4 compares 3 with 4. A chain such
    // as a = b = c compares the result of a = b with c.
    NodePtr parseComparison()
    {
        NodePtr left = parseSum();
        while (isSymbol("=") || isSymbol("<>") || isSymbol("<") || isSymbol(">") || isSymbol("<=") || isSymbol(">=")) {
            const QString op = m_token.text;
            advance();
            left = binary(op, left, parseSum());
        }
        return left;
    }

    NodePtr parseSum()
    {
        NodePtr left = parseProduct();
        while (isSymbol("+") || isSymbol("-")) {
            const QString op = m_token.text;
            advance();
            // The tree so far becomes the left operand, so operators of one level group from the
            // left: 10 - 4 - 3 is (10 - 4) - 3 = 3, not 9.
            left = binary(op, left, parseProduct());
        }
        return left;
    }

    NodePtr parseProduct()
    {
        NodePtr left = parseUnary();
        while (isSymbol("*") || isSymbol("/")) {
            const QString op = m_token.text;
            advance();
            left = binary(op, left, parseUnary());
        }
        return left;
    }

    NodePtr parseUnary()
    {
        // Every nesting (a bracket, a call's argument, a sign) passes here.
        struct Nivel
        {
            int &n;
            explicit Nivel(int &contador) : n(++contador) {}
            ~Nivel() { --n; }
        } nivel(m_nivel);
        if (m_nivel > kMaxAnidamiento)
            fail(QStringLiteral("anida más de %1 niveles de paréntesis, funciones o signos").arg(kMaxAnidamiento));
        if (isSymbol("-")) {
            advance();
            auto node = std::make_shared<Node>();
            node->kind = Node::Kind::Negate;
            node->children = {parseUnary()};
            return deep(std::move(node));
        }
        return parsePrimary();
    }

    NodePtr parsePrimary()
    {
        auto node = std::make_shared<Node>();
        switch (m_token.kind) {
        case Token::Kind::End:
            fail(QStringLiteral("falta un valor"));
        case Token::Kind::Number: {
            bool ok = false;
            if (m_token.text.contains(QLatin1Char('.')))
                node->literal = Variant(m_token.text.toDouble(&ok));
            else {
                const qlonglong v = m_token.text.toLongLong(&ok);
                node->literal = v >= INT32_MIN && v <= INT32_MAX ? Variant(static_cast<int>(v)) : Variant(static_cast<std::int64_t>(v));
            }
            if (!ok)
                fail(QStringLiteral("número mal escrito \"%1\"").arg(m_token.text));
            advance();
            return node;
        }
        case Token::Kind::Text:
            node->literal = Variant(m_token.text);
            advance();
            return node;
        case Token::Kind::QuotedName:
            fail(QStringLiteral("un nombre entre comillas dobles va tras el conjunto de datos y un punto"));
        case Token::Kind::Symbol:
            if (isSymbol("(")) {
                advance();
                NodePtr inner = parseComparison();
                expect(")");
                return inner;
            }
            fail(QStringLiteral("\"%1\" inesperado").arg(m_token.text));
        case Token::Kind::Identifier:
            break;
        }
        node->name = m_token.text;
        advance();
        if (isSymbol(".")) {
            advance();
            if (m_token.kind != Token::Kind::Identifier && m_token.kind != Token::Kind::QuotedName)
                fail(QStringLiteral("falta el nombre del campo tras \"%1.\"").arg(node->name));
            node->kind = Node::Kind::Field;
            node->field = m_token.text;
            advance();
            return node;
        }
        if (isSymbol("(")) {
            advance();
            node->kind = Node::Kind::Call;
            if (!isSymbol(")")) {
                node->children.append(parseComparison());
                while (isSymbol(",")) {
                    advance();
                    node->children.append(parseComparison());
                }
            }
            expect(")");
            return deep(std::move(node));
        }
        node->kind = Node::Kind::Identifier;
        return node;
    }

    const QString &m_text;
    qsizetype m_pos = 0;
    Token m_token;
    int m_nivel = 0;
};

bool isBuiltIn(const QString &name, const char *builtIn) { return name.compare(QLatin1String(builtIn), Qt::CaseInsensitive) == 0; }

Variant evaluate(const Node &node, IReportExpressionContext &context)
{
    switch (node.kind) {
    case Node::Kind::Literal:
        return node.literal;
    case Node::Kind::Field:
        return context.FieldValue(node.name, node.field);
    case Node::Kind::Identifier:
        return context.IdentifierValue(node.name);
    case Node::Kind::Negate: {
        const Variant v = evaluate(*node.children[0], context);
        // A null stays null when negated instead of being read as a number.
        if (v.IsNull())
            return v;
        if (v.IsOrdinal())
            return Variant(static_cast<std::int64_t>(-v.ToInt64()));
        return Variant(-v.ToDouble());
    }
    case Node::Kind::Binary:
        return ReportBinaryOperation(node.name, evaluate(*node.children[0], context), evaluate(*node.children[1], context));
    case Node::Kind::Call: {
        if (node.aggregateId >= 0)
            return context.AggregateValue(node.aggregateId);
        // Handled before CallFunction, whose arguments are all computed beforehand. A registered
        // function named IIF is therefore not called.
        if (isBuiltIn(node.name, "IIF")) {
            // Only the branch taken is evaluated, so that the other may divide by zero or read a missing row.
            if (node.children.size() != 3)
                throw EConvertError(QStringLiteral("IIF necesita tres argumentos"));
            const Variant condition = evaluate(*node.children[0], context);
            // A clear condition counts as false and takes the third argument.
            return evaluate(*node.children[!condition.IsClear() && condition.ToBool() ? 1 : 2], context);
        }
        QVector<Variant> arguments;
        for (const auto &child : node.children)
            arguments.append(evaluate(*child, context));
        return context.CallFunction(node.name, arguments);
    }
    }
    return {};
}

// Binds inner calls before the outer one, so an aggregate inside another's argument has its id by
// the time the outer one reaches the binder. wrap builds an expression around a node, since that
// constructor is private to TReportExpression.
void bindAggregates(const NodePtr &node, const TReportExpression::AggregateBinder &binder,
                    const std::function<TReportExpression(NodePtr)> &wrap)
{
    for (const auto &child : node->children)
        bindAggregates(child, binder, wrap);
    if (node->kind != Node::Kind::Call || !TReportExpression::IsAggregateName(node->name))
        return;
    const QString function = node->name.toUpper();
    // A copy, so that taking the band name off leaves the node's own children as they were parsed.
    QVector<NodePtr> arguments = node->children;
    QString bandName;
    // The band is named last, as a bare name: COUNT(MasterData1), SUM(Qry."X", MasterData1).
    const qsizetype valueArguments = function == QLatin1String("COUNT") ? 0 : 1;
    // A bare name counts as a band only when it goes beyond the value the function needs: in
    // SUM(Total) Total is the value, in SUM(Total, Band1) Band1 is the band.
    if (arguments.size() > valueArguments && arguments.last()->kind == Node::Kind::Identifier) {
        bandName = arguments.last()->name;
        arguments.removeLast();
    }
    if (arguments.size() != valueArguments)
        throw EConvertError(function == QLatin1String("COUNT")
                                ? QStringLiteral("COUNT lleva como argumento solo el nombre de una banda")
                                : QStringLiteral("%1 necesita un valor y, si se quiere, el nombre de una banda").arg(function));
    if (valueArguments == 0) {
        node->aggregateId = binder(function, nullptr, bandName);
    } else {
        const TReportExpression argument = wrap(arguments.first());
        node->aggregateId = binder(function, &argument, bandName);
    }
}

// Only the sign of the result matters: below zero when left comes first. Numbers and dates compare
// by value, in any mix; anything else by display text, where "10" comes before "9".
double compareValues(const Variant &left, const Variant &right)
{
    if ((left.IsNumeric() || left.IsDate()) && (right.IsNumeric() || right.IsDate()))
        return left.ToDouble() - right.ToDouble();
    return QString::compare(left.DisplayText(), right.DisplayText(), Qt::CaseSensitive);
}

} // namespace

TReportExpression::TReportExpression(QString text, std::shared_ptr<Node> root)
    : m_text(std::move(text)), m_root(std::move(root))
{
}

TReportExpression TReportExpression::Parse(const QString &text)
{
    Parser parser(text);
    return TReportExpression(text, parser.parseAll());
}

Variant TReportExpression::Evaluate(IReportExpressionContext &context) const
{
    return evaluate(*m_root, context);
}

bool TReportExpression::IsAggregateName(const QString &name)
{
    static const QStringList names = {QStringLiteral("SUM"), QStringLiteral("COUNT"), QStringLiteral("AVG"),
                                      QStringLiteral("MIN"), QStringLiteral("MAX")};
    return names.contains(name, Qt::CaseInsensitive);
}

void TReportExpression::BindAggregates(const AggregateBinder &binder) const
{
    // The argument's expression shares the nodes of the whole one and keeps the full text, not
    // just that of the argument.
    bindAggregates(m_root, binder, [this](NodePtr node) { return TReportExpression(m_text, std::move(node)); });
}

// The equality operators use Variant's own comparison, the ordering ones compareValues().
// Arithmetic with a null gives null, except where "+" joins display texts, which is decided first.
Variant ReportBinaryOperation(const QString &op, const Variant &left, const Variant &right)
{
    if (op == QLatin1String("="))
        return Variant(left == right);
    if (op == QLatin1String("<>"))
        return Variant(left != right);
    if (op == QLatin1String("<"))
        return Variant(compareValues(left, right) < 0);
    if (op == QLatin1String(">"))
        return Variant(compareValues(left, right) > 0);
    if (op == QLatin1String("<="))
        return Variant(compareValues(left, right) <= 0);
    if (op == QLatin1String(">="))
        return Variant(compareValues(left, right) >= 0);

    // A clear operand goes along with a number, so "+" takes the arithmetic path. Two clear
    // operands, or one that is neither clear nor numeric, make "+" join texts.
    const bool numbers = (left.IsNumeric() || left.IsClear()) && (right.IsNumeric() || right.IsClear())
        && !(left.IsClear() && right.IsClear());
    if (op == QLatin1String("+") && !numbers)
        return Variant(left.DisplayText() + right.DisplayText());
    if (left.IsNull() || right.IsNull())
        return Variant::Null();
    const double a = left.ToDouble();
    const double b = right.ToDouble();
    const bool ordinal = (left.IsOrdinal() || left.IsEmpty()) && (right.IsOrdinal() || right.IsEmpty());
    // Whole numbers stay whole unless the result leaves 64 bits: then it is the real result.
    const auto entero = [&](bool (*calcular)(std::int64_t, std::int64_t, std::int64_t *), double real) {
        std::int64_t r = 0;
        // calcular returns true on overflow. 9223372036854775807 + 1 does not fit, so the real
        // sum, about 9.22e18, is returned; 2 + 3 stays the whole number 5.
        return calcular(left.ToInt64(), right.ToInt64(), &r) ? Variant(real) : Variant(r);
    };
    if (op == QLatin1String("+"))
        return ordinal ? entero([](std::int64_t x, std::int64_t y, std::int64_t *r) { return __builtin_add_overflow(x, y, r); }, a + b)
                       : Variant(a + b);
    if (op == QLatin1String("-"))
        return ordinal ? entero([](std::int64_t x, std::int64_t y, std::int64_t *r) { return __builtin_sub_overflow(x, y, r); }, a - b)
                       : Variant(a - b);
    if (op == QLatin1String("*"))
        return ordinal ? entero([](std::int64_t x, std::int64_t y, std::int64_t *r) { return __builtin_mul_overflow(x, y, r); }, a * b)
                       : Variant(a * b);
    // Division is what remains once the other operators are ruled out, and its result is real even
    // for whole operands: 7 / 2 is 3.5. The null test above comes first, so a null divided by zero
    // is null and not an error.
    if (b == 0.0)
        throw EConvertError(QStringLiteral("División por cero en una expresión del informe"));
    return Variant(a / b);
}

} // namespace zelto
