/*
 * Turns a grid of criteria, one row per offered field, into an SQL condition, a sort order or a
 * saved query file. Criterios reads the widgets back into values, and both Aceptar and Guardar
 * start from it; the helpers they call report a bad value as EConvertError, which ends up in the
 * message label. Cargar goes the other way and refills the rows through Limpiar, poner and
 * SetOrden. The constructor fills m_filas and no other method changes its length, so row indexes
 * stay valid.
 */
#include "platform/ui/maker/TZQbeDialog.h"

#include "platform/core/Exceptions.h"
#include "platform/io/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace zelto {

TZQbeDialog::TZQbeDialog(QWidget *parent, const QList<QbeCriterio> &campos, const QString &formatoFecha,
                         const QString &alias, bool permiteGuardar, const QString &carpetaConsultas)
    : QDialog(parent), m_formatoFecha(formatoFecha), m_alias(alias), m_carpeta(carpetaConsultas),
      m_mensaje(new QLabel(this)), m_orden(new QComboBox(this)), m_sentido(new QComboBox(this))
{
    setObjectName(QStringLiteral("DlgQbe"));
    setWindowTitle(QStringLiteral("Query By Example"));

    auto *rows = new QWidget;
    auto *grid = new QGridLayout(rows);
    grid->addWidget(new QLabel(QStringLiteral("<b>Campo</b>")), 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("<b>Operador</b>")), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("<b>Valor</b>")), 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("<b>Hasta</b>")), 0, 3);
    for (const QbeCriterio &c : campos) {
        // Grid row 0 holds the headings, so the first field goes to row 1.
        const int r = int(m_filas.size()) + 1;
        Fila f{c, new QComboBox, new QLineEdit, new QLineEdit};
        f.operador->setObjectName("CmbOperador_" + c.campo);
        f.valor->setObjectName("EdtValor_" + c.campo);
        f.valor2->setObjectName("EdtValor2_" + c.campo);
        f.operador->addItems(QbeOperadores());   // not editable: no other operator can be chosen
        // An empty operator starts as "=". The list is not editable, so a text that is not among
        // its items leaves the selection unchanged.
        f.operador->setCurrentText(c.operador.isEmpty() ? QStringLiteral("=") : c.operador);
        f.valor->setText(c.valor);
        f.valor2->setText(c.valor2);
        // Captures f by value: the copy holds the widget pointers and stays usable after this loop
        // pass ends. Only "between" enables the second value, and operators that take no value
        // disable the first.
        auto sync = [f] {
            const QString op = f.operador->currentText();
            f.valor->setEnabled(!QbeOperadorSinValor(op));
            f.valor2->setEnabled(op == QLatin1String("between"));
            f.valor->setPlaceholderText(op == QLatin1String("in") ? QStringLiteral("valor1, valor2, ...") : QString());
        };
        // Run once by hand, because the operator was chosen before the signal was connected.
        sync();
        connect(f.operador, &QComboBox::currentTextChanged, this, sync);
        grid->addWidget(new QLabel(c.etiqueta.isEmpty() ? c.campo : c.etiqueta), r, 0);
        grid->addWidget(f.operador, r, 1);
        grid->addWidget(f.valor, r, 2);
        grid->addWidget(f.valor2, r, 3);
        m_filas.push_back(f);
    }
    // The empty row after the last field takes the spare height and keeps the others together at
    // the top.
    grid->setRowStretch(int(m_filas.size()) + 1, 1);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(rows);
    scroll->setWidgetResizable(true);

    m_orden->setObjectName(QStringLiteral("CmbOrden"));
    // The item's data, not its label, carries the column name. Index 0 with empty data means no
    // sorting, and SetOrden relies on that position.
    m_orden->addItem(QStringLiteral("(sin orden)"), QString());
    for (const QbeCriterio &c : campos)
        m_orden->addItem(c.etiqueta.isEmpty() ? c.campo : c.etiqueta, c.campo);
    m_sentido->setObjectName(QStringLiteral("CmbSentido"));
    // SetOrden picks the direction by index, so ascending must stay at 0 and descending at 1.
    m_sentido->addItem(QStringLiteral("Ascendente"), false);
    m_sentido->addItem(QStringLiteral("Descendente"), true);
    auto *orden = new QHBoxLayout;
    orden->addWidget(new QLabel(QStringLiteral("Ordenar por:"), this));
    orden->addWidget(m_orden, 1);
    orden->addWidget(m_sentido);

    m_mensaje->setObjectName(QStringLiteral("LblMensaje"));
    m_mensaje->setWordWrap(true);

    auto *buttons = new QHBoxLayout;
    // m_nombre stays null when saving is not allowed, so only the handlers connected in this block
    // may use it.
    if (permiteGuardar) {
        m_nombre = new QComboBox(this);
        m_nombre->setObjectName(QStringLiteral("CmbNombre"));
        m_nombre->setEditable(true);
        m_nombre->addItems(ConsultasGuardadas());
        // Adding items to an empty combo box selects the first one; clearing the text lets the
        // placeholder show instead.
        m_nombre->setCurrentText(QString());
        m_nombre->lineEdit()->setPlaceholderText(QStringLiteral("Nombre de la consulta"));
        auto *open = new QPushButton(QStringLiteral("A&brir"), this);
        open->setObjectName(QStringLiteral("BtnAbrir"));
        connect(open, &QPushButton::clicked, this, guarded([this] { Cargar(m_nombre->currentText()); }, this));
        auto *save = new QPushButton(QStringLiteral("&Guardar"), this);
        save->setObjectName(QStringLiteral("BtnGuardar"));
        connect(save, &QPushButton::clicked, this, guarded([this] {
            // The name joins the list only after a successful save, and only once, since replacing
            // a query leaves its name already there.
            if (Guardar(m_nombre->currentText()) && m_nombre->findText(m_nombre->currentText().trimmed()) < 0)
                m_nombre->addItem(m_nombre->currentText().trimmed());
        }, this));
        buttons->addWidget(m_nombre, 1);
        buttons->addWidget(open);
        buttons->addWidget(save);
    }
    buttons->addStretch();
    auto *clear = new QPushButton(QStringLiteral("&Limpiar"), this);
    clear->setObjectName(QStringLiteral("BtnLimpiar"));
    auto *ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setObjectName(QStringLiteral("BtnAceptar"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    cancel->setObjectName(QStringLiteral("BtnCancelar"));
    connect(clear, &QPushButton::clicked, this, guarded([this] { Limpiar(); }, this));
    connect(ok, &QPushButton::clicked, this, guarded([this] { Aceptar(); }, this));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(clear);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(orden);
    layout->addWidget(m_mensaje);
    layout->addLayout(buttons);
    resize(640, 420);
}

// Starts from the row's base so that the field's name, label and type are kept. A disabled edit
// counts as empty even if it still shows text: "between" with 1 and 5, changed to "=", gives 1 and
// "". Disabling a parent widget would also make isEnabled false and lose the values.
QList<QbeCriterio> TZQbeDialog::Criterios() const
{
    QList<QbeCriterio> out;
    for (const Fila &f : m_filas) {
        QbeCriterio c = f.base;
        c.operador = f.operador->currentText();
        c.valor = f.valor->isEnabled() ? f.valor->text() : QString();
        c.valor2 = f.valor2->isEnabled() ? f.valor2->text() : QString();
        out << c;
    }
    return out;
}

QString TZQbeDialog::CampoOrden() const { return m_orden->currentData().toString(); }

bool TZQbeDialog::OrdenDescendente() const { return m_sentido->currentData().toBool(); }

// Looks the chosen column up among the rows to get its criterion, from which QbeColumna builds the
// column text. Ascending order adds no word.
QString TZQbeDialog::Orden() const
{
    const QString campo = CampoOrden();
    const auto it = std::find_if(m_filas.cbegin(), m_filas.cend(), [&](const Fila &f) { return f.base.campo == campo; });
    if (campo.isEmpty() || it == m_filas.cend())
        return QString();
    const QString col = QbeColumna(it->base, m_alias);
    return OrdenDescendente() ? col + QStringLiteral(" DESC") : col;
}

void TZQbeDialog::SetOrden(const QString &campo, bool descendente)
{
    // The match ignores case. An unknown column gives -1, which the next line turns into index 0,
    // no sorting.
    const int i = m_orden->findData(campo.trimmed(), Qt::UserRole, Qt::MatchFixedString);
    m_orden->setCurrentIndex(qMax(0, i));
    m_sentido->setCurrentIndex(descendente ? 1 : 0);
}

QString TZQbeDialog::Mensaje() const { return m_mensaje->text(); }

// A plain message resets the style sheet, so the red of an earlier error does not stay.
void TZQbeDialog::mostrar(const QString &mensaje, bool error)
{
    m_mensaje->setStyleSheet(error ? QStringLiteral("color: #b03a2e; font-weight: bold;") : QString());
    m_mensaje->setText(mensaje);
}

void TZQbeDialog::Aceptar()
{
    try {
        // If the conversion throws, the assignment does not happen and m_condicion keeps its
        // former value. The dialog closes only past this point; exceptions of other types are not
        // caught here.
        m_condicion = QbeCondiciones(Criterios(), m_formatoFecha, m_alias);
    } catch (const EConvertError &e) {
        mostrar(e.Message(), true);
        return;
    }
    accept();
}

// Rows are converted and the sort column checked before the folder or file is touched, so a bad
// value leaves an existing query as it was.
bool TZQbeDialog::Guardar(const QString &nombre)
{
    if (!QbeNombreValido(nombre)) {
        mostrar(QStringLiteral("Escriba un nombre para la consulta con letras, números, espacios, \"-\" o \"_\"."), true);
        return false;
    }
    QStringList claves, valores;
    try {
        for (const QbeCriterio &c : Criterios()) {
            if (!c.EnUso())
                continue;
            // Keys carry the alias when there is one: alias "A" and field "COD" give "A.COD".
            // Cargar strips the same prefix.
            claves << (m_alias.trimmed().isEmpty() ? c.campo : m_alias.trimmed() + "." + c.campo);
            valores << QbeValorGuardado(c, m_formatoFecha, m_alias);
        }
    } catch (const EConvertError &e) {
        mostrar(e.Message(), true);
        return false;
    }
    const QString campoOrden = CampoOrden();
    // A sort column alone is enough to save.
    if (claves.isEmpty() && campoOrden.isEmpty()) {
        mostrar(QStringLiteral("No hay criterios para guardar."), true);
        return false;
    }
    // The reader takes the column from characters 1 to 8 and the direction from character 12 on.
    if (campoOrden.size() > 8) {
        mostrar(QStringLiteral("La columna de orden \"%1\" no se puede guardar en una consulta.").arg(campoOrden), true);
        return false;
    }
    if (!QDir().mkpath(m_carpeta))
        throw EInOutError(QStringLiteral("No se puede crear la carpeta de consultas \"%1\".").arg(m_carpeta));
    const QString archivo = QDir(m_carpeta).filePath(nombre.trimmed() + ".zqb");
    // Refusing the replacement returns false without a message, as the user has just answered the
    // question.
    if (QFile::exists(archivo)) {
        if (MessageDlg(QStringLiteral("La consulta \"%1\" ya existe. ¿Desea reemplazarla?").arg(nombre.trimmed()),
                       mtConfirmation, mbYes | mbNo) != mrYes)
            return false;
        // The old file is removed because writing into it would leave its former keys mixed with
        // the new ones.
        if (!QFile::remove(archivo))
            throw EInOutError(QStringLiteral("No se puede reemplazar la consulta \"%1\".").arg(archivo));
    }
    TIniFile ini(archivo);
    for (int i = 0; i < claves.size(); ++i)
        ini.WriteString(QStringLiteral("SQL"), claves[i], valores[i]);
    // Padding to 8 and adding three spaces puts the direction at index 11: "NOMBRE" becomes
    // "NOMBRE", five spaces, "DESC". Cargar reads by these positions, so both must change
    // together.
    if (!campoOrden.isEmpty())
        ini.WriteString(QStringLiteral("ORDER"), QStringLiteral("1"),
                        campoOrden.leftJustified(8) + QStringLiteral("   ") +
                            (OrdenDescendente() ? QStringLiteral("DESC") : QStringLiteral("ASC")));
    ini.UpdateFile();
    mostrar(QStringLiteral("Consulta guardada: %1").arg(nombre.trimmed()), false);
    return true;
}

// Removes the 4 characters of ".zqb", so "VENTAS.zqb" is listed as "VENTAS". A folder that does
// not exist gives an empty list.
QStringList TZQbeDialog::ConsultasGuardadas() const
{
    QStringList out;
    for (const QString &f : QDir(m_carpeta).entryList({QStringLiteral("*.zqb")}, QDir::Files, QDir::Name))
        out << f.left(f.size() - 4);
    return out;
}

// A change of operator fires the row's signal, which enables or disables its edits. The texts are
// set either way, and Criterios ignores those in disabled edits.
void TZQbeDialog::poner(const Fila &f, const QbeCriterio &c)
{
    f.operador->setCurrentText(c.operador);
    f.valor->setText(c.valor);
    f.valor2->setText(c.valor2);
}

// Works in two steps: the criteria are first read into a local list, then the rows are changed. An
// unknown column or unreadable value therefore leaves the dialog's criteria untouched.
bool TZQbeDialog::Cargar(const QString &nombre)
{
    const QString archivo = QDir(m_carpeta).filePath(nombre.trimmed() + ".zqb");
    // The name must pass the same check as on saving, besides the file having to exist.
    if (!QbeNombreValido(nombre) || !QFile::exists(archivo)) {
        mostrar(QStringLiteral("No existe la consulta \"%1\".").arg(nombre.trimmed()), true);
        return false;
    }
    TIniFile ini(archivo);
    QList<QPair<int, QbeCriterio>> leidos;
    try {
        for (const QString &clave : ini.ReadSection(QStringLiteral("SQL"))) {
            QString campo = clave.trimmed();
            // With alias "A", the key "A.COD" becomes "COD", whatever the case of the prefix. A
            // key without the prefix is taken as it is.
            if (!m_alias.trimmed().isEmpty() && campo.startsWith(m_alias.trimmed() + ".", Qt::CaseInsensitive))
                campo = campo.mid(m_alias.trimmed().size() + 1);
            const auto it = std::find_if(m_filas.cbegin(), m_filas.cend(), [&](const Fila &f) {
                return f.base.campo.compare(campo, Qt::CaseInsensitive) == 0;
            });
            // Thrown to the catch below, so that an unknown column ends the same way as an
            // unreadable value.
            if (it == m_filas.cend())
                throw EConvertError(QStringLiteral("La consulta guardada usa la columna \"%1\", que no se ofrece aquí.").arg(clave));
            // Keeps the row's position with the criterion, since the rows are written only later.
            leidos << qMakePair(int(it - m_filas.cbegin()),
                                QbeCriterioGuardado(it->base, ini.ReadString(QStringLiteral("SQL"), clave, QString()), m_alias,
                                                    m_formatoFecha));
        }
    } catch (const EConvertError &e) {
        mostrar(e.Message(), true);
        return false;
    }
    // Every line was read: only now do the rows change.
    Limpiar();
    // Rows the file does not name stay as Limpiar left them. If two keys lead to the same row, the
    // later one wins.
    for (const auto &[fila, c] : leidos)
        poner(m_filas[fila], c);
    // Only the first entry of the section counts. A missing section gives an empty line, which
    // selects no sorting and ascending.
    const QStringList orden = ini.ReadSection(QStringLiteral("ORDER"));
    const QString lineaOrden = orden.isEmpty() ? QString() : ini.ReadString(QStringLiteral("ORDER"), orden.first(), QString());
    // In "NOMBRE", five spaces, "DESC", the first 8 characters trim to the column and index 11
    // onwards gives the direction. Any other text there, or a line too short to reach it, means
    // ascending.
    SetOrden(lineaOrden.left(8).trimmed(), lineaOrden.mid(11).trimmed().compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0);
    mostrar(QStringLiteral("Consulta cargada: %1").arg(nombre.trimmed()), false);
    return true;
}

// Also drops the sort order and the message. The operators go back to "=", not to those the
// constructor was given, and that change enables the first value and disables the second again.
void TZQbeDialog::Limpiar()
{
    SetOrden(QString(), false);
    for (const Fila &f : m_filas) {
        f.valor->clear();
        f.valor2->clear();
        f.operador->setCurrentText(QStringLiteral("="));
    }
    mostrar(QString(), false);
}

} // namespace zelto
