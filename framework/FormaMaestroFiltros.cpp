// Filters of the master form: the saved queries of the filter button (".zqb" files in the form's folder
// of queries) and the audit-date filter panel. Both rebuild the master query from the base text of the
// last company change, never from the current one, so filters replace each other instead of piling up.
#include "framework/FormaMaestro.h"
#include "framework/FormaMaestroFiltros.h"

#include "platform/core/DateTime.h"
#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/IniFile.h"
#include "platform/io/ZeltoPaths.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/maker/TZeltoDBgrid.h"

#include <QAction>
#include <QDir>
#include <QTimer>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollArea>
#include <QToolButton>

namespace zelto {

namespace {

// The folder of the last press of the filter button; the saved-query handler reads from it.
QString gStCarpetaConsultas;

// Accepts one column name, perhaps with one qualifier before a dot: "COD_EMPR" and "A.COD_EMPR"
// match, while "A.B.C", "1X" and a name with a space in it do not.
const QRegularExpression &reColumna()
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re;
}

// Throws in every case. MyPopupHandler catches the EConvertError and puts the name of the saved
// query in front of this text.
[[noreturn]] void condicionInvalida(const QString &clave)
{
    throw EConvertError(QStringLiteral("la condición de la columna \"%1\" no es válida.").arg(clave));
}

//! The text between single quotes as a SQL string: its inner quotes must come doubled.
QString entreComillas(const QString &clave, const QString &valor)
{
    // Doubled quotes are taken out of a copy first, so a quote that remains has no partner and
    // would end the SQL string early. O''Brien passes and goes out as 'O''Brien'; O'Brien is
    // refused.
    QString resto = valor;
    resto.remove(QStringLiteral("''"));
    if (resto.contains(QLatin1Char('\'')))
        condicionInvalida(clave);
    return QLatin1Char('\'') + valor + QLatin1Char('\'');
}

//! The raw piece, when it is safe.
QString seguro(const QString &clave, const QString &sql, const TCamposMaestro &campos)
{
    if (!FragmentoSqlSeguro(sql, campos))
        condicionInvalida(clave);
    return sql;
}

// Decides in CondicionConsultaGuardada whether a value is quoted as a date. ftTime is not among
// these types, so a time column falls through to the number check there.
bool esFecha(TFieldType t)
{
    return t == TFieldType::ftDate || t == TFieldType::ftDateTime || t == TFieldType::ftTimeStamp;
}

//! The parameter values of the master, kept across the change of its command text.
struct TParamsGuardado
{
    Variant VAL_PARA;
    quint16 TIP_DATO = varVariant;
};

// Picks the kind a saved parameter value is turned back into by comoTipo. Dates and times map to a
// double, the day count of a TDateTime, and types without a case of their own keep the value as it
// is.
quint16 codigoVariante(TFieldType t)
{
    if (IsStringFieldType(t))
        return varString;
    switch (t) {
    case TFieldType::ftSmallint: return varSmallint;
    case TFieldType::ftInteger: return varInteger;
    case TFieldType::ftBoolean: return varBoolean;
    case TFieldType::ftFloat:
    case TFieldType::ftDate:
    case TFieldType::ftTime:
    case TFieldType::ftDateTime: return varDouble;
    default: return varVariant;
    }
}

// An empty value is returned before any conversion, so a parameter that had no value does not come
// back as 0, False or an empty text.
Variant comoTipo(const Variant &v, quint16 tipo)
{
    if (v.IsClear())
        return v;
    switch (tipo) {
    case varString: return Variant(v.ToString());
    case varSmallint: return Variant::FromSmallint(std::int16_t(v.ToInt()));
    case varInteger: return Variant(v.ToInt());
    case varBoolean: return Variant(v.ToBool());
    case varDouble: return Variant(v.ToDouble());
    default: return v;
    }
}

//! A date typed in the session's short date format (EConvertError otherwise).
bool leerFecha(const QLineEdit *edit, TDateTime &valor) { return TryStrToDate(edit->text().trimmed(), valor); }

//! Key filter and exit check of the two date edits.
class FiltroEdicionFecha : public QObject
{
public:
    // The edit is the parent of its filter and deletes it, which is why CrearFiltroFecha can
    // create one without keeping the pointer.
    FiltroEdicionFecha(TfrmFormaMaestro *forma, QLineEdit *edit) : QObject(edit), m_forma(forma), m_edit(edit)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_edit && event->type() == QEvent::KeyPress) {
            auto *k = static_cast<QKeyEvent *>(event);
            // Navigation and edit keys carry no character; they go through as they are, and so do the
            // edit's shortcuts (Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+Z): what they leave is checked on exit.
            if (k->text().isEmpty() || (k->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
                return false;
            // The key goes by reference: EdtFecFiltKeyPress sets it to the null character when it
            // refuses it, and returning true then stops the event before the edit sees it.
            QChar key = k->text().at(0);
            TfrmFormaMaestro::EdtFecFiltKeyPress(key);
            return key.isNull();
        }
        // Entering the box selects its date, so that typing replaces it even when the box is full.
        if (watched == m_edit && event->type() == QEvent::FocusIn)
            QTimer::singleShot(0, m_edit, [edit = m_edit] { edit->selectAll(); });
        // Leaving for another window (the error message itself) is no exit from the edit.
        if (watched == m_edit && event->type() == QEvent::FocusOut && m_forma->isVisible() &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::ActiveWindowFocusReason &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            // EdtFecFiltExit throws on a bad date, and an exception must not travel out of a Qt
            // event handler, so the call goes through guarded.
            guarded([this] { m_forma->EdtFecFiltExit(m_edit); }, m_edit)();
        }
        // Focus events are only watched here; the edit must still receive them to draw its cursor
        // and selection properly.
        return false;
    }

private:
    TfrmFormaMaestro *m_forma;
    QLineEdit *m_edit;
};

} // namespace

// ---- Text rules -----------------------------------------------------------------------------------

bool FragmentoSqlSeguro(const QString &sql, const TCamposMaestro &campos)
{
    // These are the only bare words allowed besides the column names in campos. A word such as OR
    // or SELECT is therefore refused unless the master has a field of that name.
    static const QStringList palabras{QStringLiteral("AND"), QStringLiteral("NOT"), QStringLiteral("NULL"),
                                      QStringLiteral("IS"), QStringLiteral("IN"), QStringLiteral("LIKE"),
                                      QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE"), QStringLiteral("UPPER")};
    const auto letra = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    const auto palabra = [&](QChar c) { return letra(c) || c.isDigit(); };
    int parentesis = 0;
    const int n = int(sql.size());
    for (int i = 0; i < n;) {
        const QChar c = sql.at(i);
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            // A string ends at a quote that is not doubled.
            ++i;
            // Walks to the closing quote. In 'O''Brien' the pair in the middle is skipped as two
            // characters and the last quote ends the string; text that runs out before a closing
            // quote is refused.
            for (;;) {
                if (i >= n)
                    return false;
                if (sql.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && sql.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && sql.at(i + 1).isDigit())) {
            // \G ties the match to position i; without it the search could find a number further
            // on and skip unchecked text. In "12.5e-3" the whole number is taken at once, and a
            // letter straight after a number, as in "12AB", is refused below.
            static const QRegularExpression numero(QStringLiteral("\\G\\d*\\.?\\d+([eE][+-]?\\d+)?|\\G\\d+\\.?"));
            const QRegularExpressionMatch m = numero.match(sql, i);
            if (!m.hasMatch())
                return false;
            i += int(m.capturedLength());
            if (i < n && palabra(sql.at(i)))
                return false;
        } else if (letra(c)) {
            int j = i;
            while (j < n && palabra(sql.at(j)))
                ++j;
            QString nombre = sql.mid(i, j - i).toUpper();
            bool calificado = false;
            // For "A.COD_CLIE" the name looked up is COD_CLIE, the part after the dot. A qualified
            // name must be a column: calificado keeps "A.AND" from passing as the keyword AND.
            if (j + 1 < n && sql.at(j) == QLatin1Char('.') && letra(sql.at(j + 1))) {
                int k = j + 1;
                while (k < n && palabra(sql.at(k)))
                    ++k;
                nombre = sql.mid(j + 1, k - j - 1).toUpper();
                calificado = true;
                j = k;
            }
            if ((calificado || !palabras.contains(nombre)) && !campos.contains(nombre))
                return false;
            i = j;
        } else if (c == QLatin1Char('(')) {
            ++parentesis;
            ++i;
        } else if (c == QLatin1Char(')')) {
            // The depth is checked at each closing parenthesis because ")(" would also end at
            // zero. The final test catches the opposite case, one left open.
            if (--parentesis < 0)
                return false;
            ++i;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('!')) {
            // Lets through <, >, <=, >=, <> and !=. A "!" without "=" after it is refused.
            ++i;
            if (i < n && (sql.at(i) == QLatin1Char('=') || (c == QLatin1Char('<') && sql.at(i) == QLatin1Char('>'))))
                ++i;
            else if (c == QLatin1Char('!'))
                return false;
        } else if (c == QLatin1Char('=') || c == QLatin1Char(',')) {
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && (sql.at(i + 1).isDigit() || sql.at(i + 1) == QLatin1Char('.'))) {
            ++i;   // the sign of a number ("--" starts no comment here: a digit must follow)
        } else {
            // Whatever no branch above knows ends the check, among others the semicolon, the colon
            // of a parameter, double quotes, brackets and the signs *, / and +. A new kind of
            // token needs its own branch.
            return false;
        }
    }
    return parentesis == 0;
}

// Turns one line of the SQL section into a condition. The order of the tests matters: unfilled
// date masks first, then comparisons, which need no field type, and only then the cases that
// depend on the column's type. An empty result means no condition, and MyPopupHandler leaves it
// out.
QString CondicionConsultaGuardada(const QString &clave, const QString &valor, const QString &alias,
                                  const TCamposMaestro &campos)
{
    // A date mask still holding its "yyyy" or "yy" letters was never filled in, so the line is
    // dropped rather than reported. The test looks at lower case only and comes before the key is
    // checked.
    if (valor == QLatin1String("yyyy/mm/dd") || valor.contains(QLatin1String("yyyy")) ||
        valor.contains(QLatin1String("/yy")) || valor.contains(QLatin1String("yy/")))
        return QString();
    // The key goes into the SQL text as it stands: it must be a column, perhaps with its table's alias.
    if (!reColumna().match(clave).hasMatch())
        condicionInvalida(clave);
    // The value brings its own operator: key PRECIO with value ">=10" gives "PRECIO>=10". The
    // joined text is checked as a whole, so the key must also be a known column here.
    if (valor.startsWith(QLatin1Char('<')) || valor.startsWith(QLatin1Char('>')))
        return seguro(clave, clave + valor, campos);

    QString nombre = clave.toUpper();
    // The keys of campos are upper-case names without alias, so with alias "a" the key
    // "a.Cod_Clie" is looked up as COD_CLIE.
    if (!alias.isEmpty()) {
        const int p = int(nombre.indexOf(alias.toUpper() + QLatin1Char('.')));
        if (p >= 0)
            nombre.remove(p, alias.size() + 1);
    }
    const auto campo = campos.constFind(nombre);
    if (campo == campos.cend())
        throw EConvertError(QStringLiteral("la columna \"%1\" no existe en esta forma.").arg(clave));
    const TFieldType tipo = campo.value();
    const bool between = valor.contains(QLatin1String("BETWEEN"), Qt::CaseInsensitive);
    // A date column takes either a range, "FEC_ALTA" with "BETWEEN '2020/01/01' AND '2020/01/31'",
    // whose quotes come with the value, or a single date, which is quoted here and compared with
    // "=".
    if (esFecha(tipo))
        return between ? seguro(clave, clave + QLatin1Char(' ') + valor, campos)
                       : clave + QLatin1Char('=') + entreComillas(clave, valor);
    // The first four characters are cut off and the rest is the entire condition; the key is not
    // added to it. "EXPR UPPER(NOMBRE) LIKE 'A%'" becomes " UPPER(NOMBRE) LIKE 'A%'", provided
    // NOMBRE is a column of the master.
    if (valor.contains(QLatin1String("EXPR"), Qt::CaseInsensitive))
        return seguro(clave, valor.mid(4), campos);
    if (between)
        return seguro(clave, clave + QLatin1Char(' ') + valor, campos);
    if (IsStringFieldType(tipo)) {
        if (valor.contains(QLatin1Char('%')))
            return clave + QStringLiteral(" like ") + entreComillas(clave, valor);
        return nombre + QLatin1Char('=') + entreComillas(clave, valor);
    }
    // Numbers and the other kinds: the value as the line has it, when it is one number.
    static const QRegularExpression numero(QStringLiteral("^\\s*-?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    // The value goes into the SQL without quotes, so it must be exactly one number: "-12.5", ".5"
    // and "1e3" pass, while "1,5", "True" and an empty value are refused.
    if (!numero.match(valor).hasMatch())
        condicionInvalida(clave);
    return clave + QLatin1Char('=') + valor;
}

// With alias A, company 3 and the conditions X=1 and Y=2 the result is "WHERE A.COD_EMPR = 3 AND
// X=1 and Y=2". The company condition is present even when the list is empty.
QString ClausulaWhereConsulta(const QStringList &condiciones, const QString &alias, int empresa)
{
    QString where = QStringLiteral("WHERE ") + (alias.isEmpty() ? QString() : alias + QLatin1Char('.')) +
                    QStringLiteral("COD_EMPR = ") + QString::number(empresa);
    for (int i = 0; i < condiciones.size(); ++i)
        where += (i == 0 ? QStringLiteral(" AND ") : QStringLiteral(" and ")) + condiciones[i];
    return where;
}

QString ClausulaOrdenConsulta(const QStringList &valores)
{
    static const QRegularExpression direccion(QStringLiteral("^\\s*(ASC|DESC)?\\s*$"), QRegularExpression::CaseInsensitiveOption);
    QString orden;
    for (const QString &v : valores) {
        // The line has fixed positions: eight characters of column, three of separator that are
        // dropped, then the direction. "COD_CLIE - DESC" gives "ORDER BY COD_CLIE DESC". A line
        // that ends before the direction leaves resto empty, which is accepted and means the
        // database's default order.
        const QString columna = v.left(8), resto = v.mid(11);
        if (!reColumna().match(columna.trimmed()).hasMatch() || !direccion.match(resto).hasMatch())
            throw EConvertError(QStringLiteral("el orden \"%1\" no es válido.").arg(v));
        orden += (orden.isEmpty() ? QStringLiteral("ORDER BY ") : QStringLiteral(",")) + columna + QLatin1Char(' ') + resto;
    }
    return orden;
}

// Returns the part of the base text to keep and adapts `where` in place so that the two can be
// joined with a space. Callers must therefore read `where` only after this call. A base without
// WHERE comes back whole, with `where` untouched.
QString CortarTextoBase(const QString &base, const QString &alias, int empresa, QString &where)
{
    const int pWhere = int(base.toUpper().indexOf(QLatin1String("WHERE")));
    if (pWhere < 0)
        return base;
    const QString n = QString::number(empresa);
    QString resto = base.mid(pWhere + 5);
    // Puts a space after the equals sign, so that a base written "COD_EMPR =3" is still found by
    // the search for "COD_EMPR = 3".
    resto.replace(QLatin1Char('=') + n, QStringLiteral("= ") + n);
    const QString condicion = (alias.isEmpty() ? QString() : alias.toUpper() + QLatin1Char('.')) + QStringLiteral("COD_EMPR = ") + n;
    // When the base's clause begins with the company condition, everything from WHERE on is
    // dropped, because `where` brings that condition again along with the new ones.
    if (resto.trimmed().toUpper().startsWith(condicion))
        return base.left(pWhere);
    // The base's own WHERE clause goes first; the new conditions take the place of its company condition.
    static const QRegularExpression palabraWhere(QStringLiteral("WHERE"), QRegularExpression::CaseInsensitiveOption);
    const QString normal = base.left(pWhere + 5) + resto;
    // For company 3, "... WHERE EST = 1 AND COD_EMPR = 3 ORDER BY X" is cut to "... WHERE EST = 1
    // AND ". The caller's `where` loses its own WHERE below and continues that text with its
    // company condition.
    const int pEmpresa = int(normal.toUpper().indexOf(condicion));
    if (pEmpresa < 0) {
        // A base without the company condition keeps its whole WHERE clause and the new one is added to it.
        where.replace(palabraWhere, QStringLiteral("AND"));
        return normal;
    }
    where.remove(palabraWhere);
    return normal.left(pEmpresa);
}

// ---- Saved queries ----------------------------------------------------------------------------------

void TfrmFormaMaestro::TBtnFiltroClick()
{
    gStCarpetaConsultas = ZeltoPaths::Map(QStringLiteral("C:\\Zelto\\Consultas\\T") + objectName());
    // The actions belong to the form, not to the menu, so clear() takes them out without deleting
    // them. They are listed beforehand and deleted here, or each refill would leave the old ones
    // behind.
    const QList<QAction *> anteriores = PpFiltro->actions();
    PpFiltro->clear();
    qDeleteAll(anteriores);
    const QDir carpeta(gStCarpetaConsultas);
    if (!carpeta.exists())
        return;
    for (const QString &archivo : carpeta.entryList({QStringLiteral("*.zqb")}, QDir::Files, QDir::Name)) {
        // The text without ".zqb" is more than a label: MyPopupHandler rebuilds the file name from
        // it.
        auto *item = new QAction(archivo.left(archivo.size() - 4), this);
        PpFiltro->addAction(item);
    }
}

void TfrmFormaMaestro::PpFiltroPopup()
{
    for (QAction *item : PpFiltro->actions()) {
        // The old connection goes first, since a second popup over the same actions would
        // otherwise run the query twice per click.
        disconnect(item, &QAction::triggered, this, nullptr);
        connect(item, &QAction::triggered, this, guarded([this, item] { MyPopupHandler(item); }, item));
    }
}

void TfrmFormaMaestro::MyPopupHandler(QAction *sender)
{
    TDataSet *maestro = Maestro();
    if (!maestro || !sender)
        return;
    const QString alias = BuscarAliasTabla();
    QString nombre = sender->text();
    // In Qt menu texts "&" marks the shortcut letter and is not part of the file name: "&Ventas"
    // must open "Ventas.zqb".
    const int amp = int(nombre.indexOf(QLatin1Char('&')));
    if (amp >= 0)
        nombre.remove(amp, 1);
    // The names come from the folder's own files: a name that leaves the folder is none of them.
    if (nombre.contains(QLatin1Char('/')) || nombre.contains(QLatin1Char('\\')) || nombre.startsWith(QLatin1String("..")))
        throw EConvertError(QStringLiteral("La consulta guardada \"%1\" no es válida.").arg(nombre));
    const int empresa = Application().Tag;

    // The whole file is read and checked before the master is touched: a file that cannot be used
    // leaves the query as it was.
    QString texto;
    try {
        const TIniFile ini(QDir(gStCarpetaConsultas).filePath(nombre + QStringLiteral(".zqb")));
        TCamposMaestro campos;
        // Upper-case keys are what FragmentoSqlSeguro and CondicionConsultaGuardada look up.
        for (const QString &campo : maestro->GetFieldNames())
            campos.insert(campo.toUpper(), maestro->FieldByName(campo).DataType());
        QStringList condiciones;
        for (const QString &clave : ini.ReadSection(QStringLiteral("SQL"))) {
            const QString c = CondicionConsultaGuardada(clave, ini.ReadString(QStringLiteral("SQL"), clave, QString()), alias, campos);
            if (!c.isEmpty())
                condiciones << c;
        }
        QStringList orden;
        for (const QString &clave : ini.ReadSection(QStringLiteral("ORDER")))
            orden << ini.ReadString(QStringLiteral("ORDER"), clave, QString());
        QString where = ClausulaWhereConsulta(condiciones, alias, empresa);
        const QString ordenBy = ClausulaOrdenConsulta(orden);
        // Must stand between building `where` and joining the text, because it may rewrite
        // `where`.
        const QString cabeza = CortarTextoBase(gStSqlBase, alias, empresa, where);
        texto = cabeza + QLatin1Char(' ') + where + QLatin1Char(' ') + ordenBy;
    } catch (const EConvertError &e) {
        throw EConvertError(QStringLiteral("La consulta guardada \"%1\" no se puede aplicar: %2").arg(nombre, e.Message()));
    }

    maestro->Close();
    // Only a client dataset gets the new text; a master of another kind is just closed and opened
    // again.
    if (auto *cds = dynamic_cast<SClientDataSet *>(maestro)) {
        cds->SetCommandText(QString());
        cds->SetCommandText(texto);
    }
    maestro->Open();
    if (maestro->AfterScroll)
        maestro->AfterScroll(maestro);
    if (DBGFrm && DBGFrm->isVisible())
        DBGFrm->setFocus();
}

// ---- Query by example -------------------------------------------------------------------------------

void TfrmFormaMaestro::DBQbe1Click()
{
    // The tool menus are built on the first call that finds the flag set, and clearing it keeps
    // later calls from building them again.
    if (Bandera) {
        Bandera = false;
        ConstruirMenusHerramientas();
    }
    // The rows the query brought are shown in the grid, whichever view was in front.
    const bool tabStop = DBGFrm->focusPolicy() & Qt::TabFocus;
    DBGFrm->setFocusPolicy(tabStop ? Qt::ClickFocus : Qt::StrongFocus);
    ScBFrm->hide();
    DBGFrm->setFocus();
    DBGFrm->repaint();
    DBGFrm->update();
}

// ---- Audit-date filter ------------------------------------------------------------------------------

void TfrmFormaMaestro::CrearFiltroFecha()
{
    // EdtFecIfil doubles as the sign that the controls exist, so a second call neither creates
    // them twice nor connects the menu twice.
    if (EdtFecIfil)
        return;
    ImageList1 = {ZeltoIcon(QStringLiteral("EJECFILTRO"))};
    TBtnFiltro->setIcon(ImageList1.first());
    connect(PpFiltro, &QMenu::aboutToShow, this, guarded([this] {
                // The drop-down lists the saved queries even before the funnel was ever clicked.
                TBtnFiltroClick();
                PpFiltroPopup();
            }, PpFiltro));

    SpFecFiltr = new QToolButton(this);
    // The object names are needed: SpFiltroFechaClick finds the button and both edits by them.
    SpFecFiltr->setObjectName(QStringLiteral("SpFecFiltr"));
    // The edits span 2 to 89 and 92 to 179 and the button 182 to 205, so all three fit the panel
    // of 210 by 25 that SpFiltroFechaClick lays out.
    SpFecFiltr->setGeometry(182, 2, 23, 22);
    SpFecFiltr->hide();
    EngancharHover(SpFecFiltr);
    const auto edicion = [this](const QString &nombre, int izquierda) {
        auto *e = new QLineEdit(this);
        e->setObjectName(nombre);
        e->setGeometry(izquierda, 2, 87, 22);
        e->setMaxLength(10);
        e->hide();
        new FiltroEdicionFecha(this, e);
        return e;
    };
    EdtFecIfil = edicion(QStringLiteral("EdtFecIfil"), 2);
    EdtFecFfil = edicion(QStringLiteral("EdtFecFfil"), 92);
}

void TfrmFormaMaestro::SpFiltroFechaClick()
{
    auto *inicio = findChild<QLineEdit *>(QStringLiteral("EdtFecIfil"));
    auto *fin = findChild<QLineEdit *>(QStringLiteral("EdtFecFfil"));
    auto *panel = findChild<QWidget *>(QStringLiteral("PnlFecFilt"));
    auto *boton = findChild<QToolButton *>(QStringLiteral("SpFecFiltr"));
    if (!inicio || !fin || !panel || !boton)
        throw Exception(QStringLiteral("El filtro por fecha de auditoría no está disponible: la forma no terminó de iniciar."));
    for (QWidget *w : {static_cast<QWidget *>(inicio), static_cast<QWidget *>(fin), static_cast<QWidget *>(boton)}) {
        // In Qt setParent hides a widget and moves it to the corner of its new parent, so the
        // geometry is saved and set again and show() is called. On later clicks the controls
        // already sit in the panel, where findChild still reaches them.
        const QRect r = w->geometry();
        w->setParent(panel);
        w->setGeometry(r);
        w->show();
    }
    const QString hoy = DateToStr(Date());
    for (QLineEdit *e : {inicio, fin}) {
        e->setEnabled(true);
        e->setText(hoy);
    }
    boton->setIcon(ZeltoIcon(QStringLiteral("FECHA1")));
    disconnect(boton, &QToolButton::clicked, this, nullptr);
    connect(boton, &QToolButton::clicked, this, guarded([this] { SpFecFiltrClick(); }, boton));
    // The panel takes its place in the second row, just after the audit-date button.
    panel->setGeometry(SpFiltroFecha->x() + SpFiltroFecha->width() + 4, SpFiltroFecha->y() - 2, 210, 25);
    panel->show();
    panel->raise();
    boton->setEnabled(true);
}

// Digits and the session's date separator pass, and so do control codes such as backspace (8), tab
// (9) and enter (13), which the event filter would otherwise swallow. Any other key is set to
// null, the caller's sign to drop it.
void TfrmFormaMaestro::EdtFecFiltKeyPress(QChar &key)
{
    const ushort u = key.unicode();
    if ((key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == FormatSettings().DateSeparator ||
        u == 7 || u == 8 || u == 9 || u == 13)
        return;
    key = QChar();
}

void TfrmFormaMaestro::EdtFecFiltExit(QLineEdit *sender)
{
    TDateTime fecha = 0;
    if (sender && !leerFecha(sender, fecha)) {
        // The focus goes back before the throw, since nothing after it runs.
        sender->setFocus();
        throw EConvertError(QStringLiteral("Formato de Fecha no Válido"));
    }
}

void TfrmFormaMaestro::SpFecFiltrClick()
{
    const QString alias = BuscarAliasTabla();
    if (!EdtFecIfil || !EdtFecFfil || !PnlFecFilt)
        return;
    TDateTime inicio = 0, fin = 0;
    if (!leerFecha(EdtFecIfil, inicio)) {
        EdtFecIfil->setFocus();
        throw EConvertError(QStringLiteral("Formato de Fecha no válido"));
    }
    if (!leerFecha(EdtFecFfil, fin)) {
        EdtFecFfil->setFocus();
        throw EConvertError(QStringLiteral("Formato de Fecha no válido"));
    }
    if (inicio > fin)
        throw Exception(QStringLiteral("Fechas de Auditoria inconsistentes: La fecha inicial no puede ser mayor a la final"));
    // A TDateTime counts days, so one more is the next midnight, and the query compares with "<".
    // From 5 March to 5 March covers 00:00 of the 5th up to, but not including, 00:00 of the 6th.
    // The order check above must see the dates as typed.
    fin += 1;   // the whole end day

    const QString a = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    QString where = QStringLiteral("WHERE ") + a + QStringLiteral("COD_EMPR = :P_COD_EMPR AND ") + a +
                    QStringLiteral("ACT_HORA >= :PDT_ACT_HORA_INIC AND ") + a + QStringLiteral("ACT_HORA < :PDT_ACT_HORA_FINA");
    const QString orden = QStringLiteral("ORDER BY ") + a + QStringLiteral("ACT_HORA");

    TDataSet *maestro = Maestro();
    auto *cds = dynamic_cast<SClientDataSet *>(maestro);
    QMap<QString, TParamsGuardado> guardados;
    // A base with its own WHERE may hold parameters that survive CortarTextoBase. Their values are
    // copied before the command text changes and found again by upper-case name.
    if (cds && gStSqlBase.contains(QLatin1String("WHERE"), Qt::CaseInsensitive)) {
        for (int i = 0; i < cds->Params.Count(); ++i) {
            const TParam &p = cds->Params[i];
            guardados.insert(p.Name().toUpper(), TParamsGuardado{p.GetValue(), codigoVariante(p.DataType())});
        }
    }
    const int empresa = Application().Tag;
    const QString cabeza = CortarTextoBase(gStSqlBase, alias, empresa, where);
    if (cds) {
        cds->Close();
        cds->SetCommandText(QString());
        cds->SetCommandText(cabeza + QLatin1Char(' ') + where + QLatin1Char(' ') + orden);
        for (int i = 0; i < cds->Params.Count(); ++i) {
            TParam &p = cds->Params[i];
            const auto g = guardados.constFind(p.Name().toUpper());
            if (g != guardados.cend())
                p.SetValue(comoTipo(g->VAL_PARA, g->TIP_DATO));
        }
        // The filter's three parameters are set after the saved ones are restored, so that an
        // older value under the same name, such as the dates of a previous filter, cannot replace
        // them.
        cds->ParamByName(QStringLiteral("PDT_ACT_HORA_INIC")).SetAsDateTime(inicio);
        cds->ParamByName(QStringLiteral("PDT_ACT_HORA_FINA")).SetAsDateTime(fin);
        cds->ParamByName(QStringLiteral("P_COD_EMPR")).SetAsSmallInt(empresa);
        cds->Open();
        if (cds->AfterScroll)
            cds->AfterScroll(cds);
    }
    // Reached only when the filter went through: after a bad date or a failed opening the
    // exception leaves the panel on screen for another try.
    PnlFecFilt->hide();
}

} // namespace zelto
