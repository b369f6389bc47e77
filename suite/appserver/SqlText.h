#pragma once
// Reading the command texts clients send: one statement only, and ":NAME" parameters turned into
// positional markers so every value is bound, never written into the text.

#include <QString>
#include <QStringList>

namespace zelto {

struct PreparedText
{
    QString text;              //!< the statement with each ":NAME" replaced by "?"
    QString numberedText;      //!< the same with "$1", "$2", ... (PostgreSQL's markers)
    QStringList parameters;    //!< the parameter names in the order of their markers (repeats kept)
    QStringList distinctNames() const;  //!< names in order of first appearance, case-insensitive
};

//! How a text is read before the engine sees it.
enum class TextCheck {
    //! A ";" outside quotes and comments may only be followed by blanks and comments, and quotes and
    //! comments are closed (the quoting SQLite knows): a clearer message before SQLite's own parser.
    OneStatement,
    //! Only the named parameters are replaced; the engine's parser decides what the text is
    //! (PostgreSQL, whose quoting has more forms than this reading knows).
    EngineDecides,
};

//! Checks the text as `check` says, drops a trailing ";" (OneStatement), and replaces the named
//! parameters. Fails with EDatabaseError for an empty text and, with OneStatement, for a second
//! statement or an unterminated quote or comment.
PreparedText PrepareCommandText(const QString &commandText, TextCheck check = TextCheck::OneStatement);

//! The first keyword of the statement, upper case ("SELECT", "WITH", "DELETE", ...), skipping blanks,
//! comments and opening parentheses.
QString FirstKeyword(const QString &statement);

//! The first table named after the first FROM of a statement (upper case, schema prefix dropped), or
//! empty when there is none. Used to find the table a free query's rows are stored to.
QString FirstTableOf(const QString &statement);

//! Every table the statement reads or writes (after FROM, JOIN, INTO and UPDATE, and the further
//! tables of a comma list after FROM), upper case, schema prefix dropped, in order, without repeats.
QStringList TablesOf(const QString &statement);

//! Every identifier outside quotes and comments, upper case (to find the tables a statement names).
QStringList IdentifiersOf(const QString &statement);

//! Whether the statement changes rows: an INSERT, UPDATE or DELETE, also inside a WITH (PostgreSQL
//! runs those in a query's common table expressions).
bool ChangesData(const QString &statement);

//! Whether a text is a plain SQL identifier (letters, digits and "_", not starting with a digit).
bool IsPlainIdentifier(const QString &name);

} // namespace zelto
