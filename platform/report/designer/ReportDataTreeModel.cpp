#include "platform/report/designer/ReportDataTreeModel.h"

#include "platform/report/Report.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QMap>
#include <optional>

namespace zelto {

struct TReportDataTreeModel::Node
{
    QString name;
    QString declaration;
    QString description;
    QString insertText;
    QString dataSet;
    QString field;
    QString label;         //!< a field's display label: the heading a drop prints
    QString numberFormat;  //!< a field's number pattern: the cell a drop makes shows it
    Node *parent = nullptr;
    // Children are held by pointer so that a node keeps its address when the vector grows; model
    // indexes, parent links and the references returned by Add rely on that.
    std::vector<std::unique_ptr<Node>> children;

    Node &Add(QString childName, QString insert = {})
    {
        auto child = std::make_unique<Node>();
        child->name = std::move(childName);
        child->insertText = std::move(insert);
        child->parent = this;
        children.push_back(std::move(child));
        return *children.back();
    }
    // Searches the parent's children for this node, so the cost grows with the number of siblings.
    // The root has no parent and counts as row 0.
    int Row() const
    {
        if (!parent)
            return 0;
        for (size_t i = 0; i < parent->children.size(); ++i)
            if (parent->children[i].get() == this)
                return static_cast<int>(i);
        return 0;
    }
};

namespace {

// The names are read as Latin-1 and the other texts as UTF-8, so accented letters belong only in
// the latter.
struct BuiltIn
{
    const char *category;
    const char *name;
    const char *declaration;
    const char *description;
};

// The engine's own functions (ReportExpression and the layout pass), as a designer offers them.
const BuiltIn kBuiltIns[] = {
    {"Agregados", "SUM", "SUM(Expresión[, Banda])", "Suma de la expresión sobre las filas de la banda de datos"},
    {"Agregados", "COUNT", "COUNT([Banda])", "Número de filas impresas de la banda de datos"},
    {"Agregados", "AVG", "AVG(Expresión[, Banda])", "Promedio de la expresión sobre las filas de la banda"},
    {"Agregados", "MIN", "MIN(Expresión[, Banda])", "Menor valor de la expresión sobre las filas de la banda"},
    {"Agregados", "MAX", "MAX(Expresión[, Banda])", "Mayor valor de la expresión sobre las filas de la banda"},
    {"Lógicas", "IIF", "IIF(Condición, SiVerdadero, SiFalso)", "El segundo valor cuando la condición se cumple, el tercero si no"},
    {"Formato", "FORMATFLOAT", "FORMATFLOAT(Formato, Número)", "Un número con el formato dado (\"#,##0.00\")"},
    {"Formato", "FORMATDATETIME", "FORMATDATETIME(Formato, Fecha)", "Una fecha con el formato dado (\"dd/mm/yyyy\")"},
    {"Formato", "DATETOSTR", "DATETOSTR(Fecha)", "Una fecha en el formato corto de fechas"},
    {"Texto", "UPPERCASE", "UPPERCASE(Texto)", "El texto en mayúsculas"},
    {"Texto", "LOWERCASE", "LOWERCASE(Texto)", "El texto en minúsculas"},
    {"Texto", "TRIM", "TRIM(Texto)", "El texto sin blancos al principio ni al final"},
};

struct SystemValue
{
    const char *name;
    const char *description;
};
const SystemValue kSystemValues[] = {
    {"PAGE#", "Número de la página"},
    {"TOTALPAGES#", "Número total de páginas"},
    {"LINE#", "Número de la fila en su banda de datos"},
    {"DATE", "Fecha de impresión"},
    {"TIME", "Hora de impresión"},
};

//! The text a cell prints for a function: its name and, for calls with arguments, the parentheses.
QString callText(const QString &name) { return QStringLiteral("[%1()]").arg(name); }

} // namespace

TReportDataTreeModel::TReportDataTreeModel(TReport &report, QObject *parent)
    : QAbstractItemModel(parent), m_report(report), m_root(std::make_unique<Node>())
{
    Reload();
}

// Defined here because destroying the unique_ptr to Node needs the complete type, which the header
// only declares.
TReportDataTreeModel::~TReportDataTreeModel() = default;

void TReportDataTreeModel::Reload()
{
    beginResetModel();
    m_root = std::make_unique<Node>();

    Node &data = m_root->Add(QStringLiteral("Datos"));
    for (const QString &dataSet : m_report.DataSourceNames()) {
        Node &set = data.Add(dataSet);
        set.description = QStringLiteral("Conjunto de datos");
        if (IReportDataSource *source = m_report.DataSource(dataSet))
            for (const QString &field : source->fieldNames()) {
                Node &leaf = set.Add(field, QStringLiteral("[%1.\"%2\"]").arg(dataSet, field));
                leaf.dataSet = dataSet;
                leaf.field = field;
                leaf.label = source->fieldLabel(field);
                leaf.numberFormat = source->fieldNumberFormat(field);
                if (leaf.label != field)
                    leaf.description = leaf.label;
            }
    }

    Node &variables = m_root->Add(QStringLiteral("Variables"));
    QMap<QString, Node *> groups;
    for (const TReportVariable &variable : m_report.Definition().variables) {
        Node *&group = groups[variable.category];
        if (!group)
            group = &variables.Add(variable.category.isEmpty() ? QStringLiteral("(Sin grupo)") : variable.category);
        Node &leaf = group->Add(variable.name, QStringLiteral("[%1]").arg(variable.name));
        leaf.description = variable.value.isEmpty() ? QString() : QStringLiteral("Valor por omisión: %1").arg(variable.value);
    }

    Node &system = m_root->Add(QStringLiteral("Valores del sistema"));
    for (const SystemValue &value : kSystemValues)
        system.Add(QString::fromLatin1(value.name), QStringLiteral("[%1]").arg(QLatin1String(value.name))).description =
            QString::fromUtf8(value.description);

    Node &functions = m_root->Add(QStringLiteral("Funciones"));
    QMap<QString, Node *> categories;
    auto category = [&](const QString &name) -> Node & {
        Node *&node = categories[name];
        if (!node)
            node = &functions.Add(name.isEmpty() ? QStringLiteral("(Sin categoría)") : name);
        return *node;
    };
    for (const TReportFunction &function : m_report.Functions()) {
        Node &leaf = category(function.category).Add(function.name, callText(function.name));
        leaf.declaration = function.declaration;
        leaf.description = function.description;
    }
    for (const BuiltIn &builtIn : kBuiltIns) {
        const QString name = QString::fromLatin1(builtIn.name);
        if (m_report.FindFunction(name))
            continue;  // a registered function of that name takes the call
        Node &leaf = category(QString::fromUtf8(builtIn.category)).Add(name, callText(name));
        leaf.declaration = QString::fromUtf8(builtIn.declaration);
        leaf.description = QString::fromUtf8(builtIn.description);
    }
    endResetModel();
}

TReportDataTreeModel::Node *TReportDataTreeModel::nodeOf(const QModelIndex &index) const
{
    // The invisible root stands for the invalid index, so callers get a node either way; those
    // that must not treat the root as an item check isValid() themselves.
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex TReportDataTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount and columnCount, which keeps the unchecked
    // access to children within bounds.
    if (!hasIndex(row, column, parent))
        return {};
    Node *node = nodeOf(parent);
    return createIndex(row, column, node->children[static_cast<size_t>(row)].get());
}

QModelIndex TReportDataTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    Node *parentNode = nodeOf(child)->parent;
    // The root is never shown, so its children report an invalid parent, as Qt expects of
    // top-level items.
    if (!parentNode || parentNode == m_root.get())
        return {};
    // Parents are always given in column 0, matching rowCount, which gives children to that column
    // alone.
    return createIndex(parentNode->Row(), 0, parentNode);
}

int TReportDataTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return static_cast<int>(nodeOf(parent)->children.size());
}

int TReportDataTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant TReportDataTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        switch (index.column()) {
        case ColName: return node->name;
        case ColDeclaration: return node->declaration;
        case ColDescription: return node->description;
        }
        return {};
    // The custom roles ignore the column, so a caller may ask with whichever cell of the row it
    // holds.
    case InsertTextRole: return node->insertText;
    case DataSetRole: return node->dataSet;
    case FieldRole: return node->field;
    }
    return {};
}

QVariant TReportDataTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColName: return QStringLiteral("Nombre");
    case ColDeclaration: return QStringLiteral("Declaración");
    case ColDescription: return QStringLiteral("Descripción");
    }
    return {};
}

Qt::ItemFlags TReportDataTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!nodeOf(index)->insertText.isEmpty())
        flags |= Qt::ItemIsDragEnabled;
    // Lets a view leave out the expander. The answer can't go stale between resets, since children
    // are added only in Reload.
    if (nodeOf(index)->children.empty())
        flags |= Qt::ItemNeverHasChildren;
    return flags;
}

QStringList TReportDataTreeModel::mimeTypes() const
{
    // The plain text form lets an ordinary text field take the drop too; FromMime reads only the
    // first format.
    return {QString::fromLatin1(Mime), QStringLiteral("text/plain")};
}

QMimeData *TReportDataTreeModel::mimeData(const QModelIndexList &indexes) const
{
    for (const QModelIndex &index : indexes) {
        const Node *node = nodeOf(index);
        if (!index.isValid() || node->insertText.isEmpty())
            continue;
        auto *mime = new QMimeData;
        const QJsonObject json{{"text", node->insertText}, {"dataSet", node->dataSet}, {"field", node->field},
                               {"label", node->label}, {"format", node->numberFormat}};
        mime->setData(QString::fromLatin1(Mime), QJsonDocument(json).toJson(QJsonDocument::Compact));
        mime->setText(node->insertText);
        return mime;
    }
    return nullptr;
}

std::optional<TReportDataTreeModel::Dropped> TReportDataTreeModel::FromMime(const QMimeData *mime)
{
    if (!mime || !mime->hasFormat(QString::fromLatin1(Mime)))
        return std::nullopt;
    const QJsonObject json = QJsonDocument::fromJson(mime->data(QString::fromLatin1(Mime))).object();
    Dropped dropped{json.value("text").toString(), json.value("dataSet").toString(), json.value("field").toString(),
                    json.value("label").toString(), json.value("format").toString()};
    if (dropped.label.isEmpty())
        dropped.label = dropped.field;
    if (dropped.insertText.isEmpty())
        return std::nullopt;
    return dropped;
}

} // namespace zelto
