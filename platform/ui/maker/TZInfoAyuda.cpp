#include "platform/ui/maker/TZInfoAyuda.h"

#include "platform/data/DataSet.h"
#include "platform/io/Shell.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/maker/LlaveRegistro.h"

#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

namespace zelto {

TZInfoAyuda::TZInfoAyuda(QObject *parent) : QObject(parent) {}

TZInfoAyuda::~TZInfoAyuda()
{
    // Labels may be destroyed before this object; their QPointer is then null and is skipped.
    for (const QPointer<QLabel> &l : std::as_const(m_etiquetas))
        if (l)
            l->removeEventFilter(this);
    delete m_menu;
}

void TZInfoAyuda::AsignarEventosMouseDown(const QList<QLabel *> &etiquetas, const Variant &entradas)
{
    m_entradas.clear();
    // A single text is wrapped in a list so that both forms share the loop.
    const QVector<Variant> items = entradas.IsArray() ? entradas.Items() : QVector<Variant>{entradas};
    for (const Variant &v : items) {
        const QString texto = v.IsClear() ? QString() : v.DisplayText().trimmed();
        if (texto.isEmpty())
            continue;
        // Split at the first "=", so a path may contain others: "A1 = /x/y=z" gives A1 and
        // "/x/y=z". Without "=" the text is both code and path.
        const int igual = texto.indexOf(QLatin1Char('='));
        const QString codigo = igual < 0 ? texto : texto.left(igual).trimmed();
        const QString ruta = igual < 0 ? texto : texto.mid(igual + 1).trimmed();
        m_entradas << qMakePair(codigo, ruta);
    }
    for (QLabel *l : etiquetas) {
        // A label already bound is skipped, though the entries replaced above apply to it too.
        if (!l || m_etiquetas.contains(l))
            continue;
        l->installEventFilter(this);
        l->setCursor(Qt::PointingHandCursor);
        m_etiquetas << l;
    }
}

void TZInfoAyuda::CrearLlavesInformacion(QLabel *etiqueta, const QString &columnasDestino, const QString &camposOrigen)
{
    if (!etiqueta)
        return;
    auto partes = [](const QString &s) {
        QStringList out;
        for (const QString &p : s.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            if (!p.trimmed().isEmpty())
                out << p.trimmed();
        return out;
    };
    Llave llave{partes(columnasDestino), partes(camposOrigen)};
    // Pairs go by position, so "a;b" with "A" is refused here, before any earlier key of the label
    // is replaced.
    if (llave.destino.size() != llave.origen.size())
        throw Exception(QStringLiteral("Las columnas de información de \"%1\" no corresponden a sus campos.")
                            .arg(etiqueta->text()));
    m_llaves.insert(etiqueta, llave);
}

QStringList TZInfoAyuda::Entradas() const
{
    QStringList out;
    for (const auto &e : m_entradas)
        out << e.first;
    return out;
}

TDataSet *TZInfoAyuda::dataSetDe(QLabel *etiqueta) const
{
    // The assigned dataset wins over the buddy control's, whatever the label.
    if (m_dataSet)
        return m_dataSet;
    if (auto *edit = qobject_cast<TDBEdit *>(etiqueta ? etiqueta->buddy() : nullptr))
        return edit->DataSource() ? edit->DataSource()->DataSet() : nullptr;
    return nullptr;
}

QString TZInfoAyuda::Condicion(QLabel *etiqueta) const
{
    const auto it = m_llaves.constFind(etiqueta);
    if (it == m_llaves.constEnd())
        throw Exception(QStringLiteral("La etiqueta \"%1\" no tiene llaves de información.").arg(etiqueta ? etiqueta->text() : QString()));
    TDataSet *ds = dataSetDe(etiqueta);
    // An empty dataset is accepted while inserting, since the new record already has field values
    // to read.
    if (!ds || !ds->Active() || (ds->IsEmpty() && ds->State() != dsInsert))
        throw Exception(QStringLiteral("No hay un registro para consultar su información."));
    QStringList partes;
    // Each column takes the literal of the field at the same index; the sizes were checked equal
    // when the key was stored.
    for (int i = 0; i < it->destino.size(); ++i)
        partes << it->destino[i] + QStringLiteral(" = ") + LiteralSql(ds->FieldByName(it->origen[i]).GetValue());
    return partes.join(QStringLiteral(" AND "));
}

void TZInfoAyuda::Abrir(QLabel *etiqueta, const QString &codigo)
{
    const auto it = std::find_if(m_entradas.cbegin(), m_entradas.cend(),
                                 [&](const auto &e) { return e.first.compare(codigo, Qt::CaseInsensitive) == 0; });
    if (it == m_entradas.cend())
        throw Exception(QStringLiteral("No hay información \"%1\" para esta etiqueta.").arg(codigo));
    const QString condicion = Condicion(etiqueta);
    if (OnAbrir) {
        OnAbrir(it->first, it->second, condicion);
        return;
    }
    switch (Shell::Execute(QStringLiteral("open"), it->second, {condicion})) {
    case Shell::TResult::Ok: return;
    case Shell::TResult::NotFound:
        throw Exception(QStringLiteral("No se encontró el programa de información \"%1\" (%2).").arg(it->first, it->second));
    case Shell::TResult::Failed:
        throw Exception(QStringLiteral("No fue posible abrir el programa de información \"%1\" (%2).").arg(it->first, it->second));
    case Shell::TResult::NoHandler:
        throw Exception(QStringLiteral("Ningún programa de este equipo abre la información \"%1\" (%2).").arg(it->first, it->second));
    }
}

void TZInfoAyuda::mostrarMenu(QLabel *etiqueta, const QPoint &global)
{
    // Just one menu is kept; the previous one goes before the next is built.
    delete m_menu;
    m_menu = new QMenu(etiqueta->window());
    m_menu->setObjectName(QStringLiteral("MnuInformacion"));
    if (m_entradas.isEmpty()) {
        m_menu->addAction(QStringLiteral("(Sin información disponible)"))->setEnabled(false);
    }
    for (const auto &e : std::as_const(m_entradas)) {
        const QString codigo = e.first;
        // The menu stays open after this method returns, so the label is held by a QPointer and
        // checked when the action fires.
        QPointer<QLabel> l(etiqueta);
        connect(m_menu->addAction(codigo), &QAction::triggered, this, guarded([this, l, codigo] {
            if (l)
                Abrir(l, codigo);
        }, this));
    }
    m_menu->popup(global);
}

bool TZInfoAyuda::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *etiqueta = qobject_cast<QLabel *>(watched);
        // A label with no key is not intercepted; its press goes on to normal handling.
        if (etiqueta && m_llaves.contains(etiqueta)) {
            const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
            runGuarded([&] { mostrarMenu(etiqueta, global); }, this);
            // Consumes the press, so the label itself does not process it.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zelto
