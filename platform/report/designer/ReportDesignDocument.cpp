/*
 * Holds the editing state of a report designer: the current page, the selection and an undo stack
 * over the report's definition. Edits go through Change, which serializes the definition before
 * and after and pushes both as one undo step; Replace does the same for a whole new definition.
 * Undo and redo load those bytes through restore, which installs a new definition object. For that
 * reason the selection is kept by name, and pointers into the definition must not be kept across
 * steps.
 */
#include "platform/report/designer/ReportDesignDocument.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportSerializer.h"
#include "platform/report/designer/ReportElementTypes.h"

#include <QUndoCommand>
#include <algorithm>

namespace zelto {

//! One step of the designer: the saved form before and after it. Whole definitions are small (a few
//! kilobytes), and restoring bytes makes undo exact by construction: undo all gives the original bytes.
class TDefinitionChange : public QUndoCommand
{
public:
    TDefinitionChange(TReportDesignDocument &document, const QString &text, QByteArray before, QByteArray after,
                      QString mergeKey)
        : QUndoCommand(text), m_document(document), m_before(std::move(before)), m_after(std::move(after)),
          m_mergeKey(std::move(mergeKey))
    {
    }

    // Qt tries to merge only neighbouring commands with the same id other than -1. All steps with
    // a key share id 1, so mergeWith still has to compare the keys.
    int id() const override { return m_mergeKey.isEmpty() ? -1 : 1; }
    bool mergeWith(const QUndoCommand *other) override
    {
        const auto *change = static_cast<const TDefinitionChange *>(other);
        if (change->m_mergeKey != m_mergeKey)
            return false;
        // Keeps its own m_before and takes the newer m_after: moves from 10 to 12 and from 12 to
        // 14 become one step that undoes to 10.
        m_after = change->m_after;
        return true;
    }
    // Goes through restore rather than Change, so undoing doesn't push a step of its own.
    void undo() override { m_document.restore(m_before); }
    void redo() override
    {
        // The first redo is the edit itself, already made.
        if (m_done)
            m_document.restore(m_after);
        m_done = true;
    }

private:
    TReportDesignDocument &m_document;
    QByteArray m_before;
    QByteArray m_after;
    QString m_mergeKey;
    // QUndoStack::push calls redo at once; this flag keeps that call from reloading the
    // definition, which would invalidate pointers for no gain.
    bool m_done = false;
};

TReportDesignDocument::TReportDesignDocument(TReport &report, QObject *parent) : QObject(parent), m_report(report)
{
    // Page() needs at least one page to return. This one is added outside the undo stack, so
    // undoing everything still leaves it.
    if (Definition().pages.empty())
        Definition().AddPage();
}

TReportDefinition &TReportDesignDocument::Definition() const
{
    return m_report.Definition();
}

void TReportDesignDocument::Change(const QString &text, const std::function<void(TReportDefinition &)> &edit,
                                   const QString &mergeKey)
{
    const QByteArray before = TReportSerializer::ToBytes(Definition());
    try {
        edit(Definition());
    } catch (...) {
        restore(before);
        throw;
    }
    const QByteArray after = TReportSerializer::ToBytes(Definition());
    // An edit that changes nothing in the saved form adds no undo step and emits no signal, so
    // callers needn't check for that first.
    if (after == before)
        return;
    // The stack takes ownership of the command and may delete it at once when it merges into the
    // previous one.
    m_stack.push(new TDefinitionChange(*this, text, before, after, mergeKey));
    // The edit may have deleted or renamed what was selected.
    dropMissingSelection();
    emit Changed();
}

void TReportDesignDocument::Replace(const QString &text, std::unique_ptr<TReportDefinition> definition)
{
    // Done before the bytes are taken, so that redo brings the added page back as well.
    if (definition->pages.empty())
        definition->AddPage();
    const QByteArray before = TReportSerializer::ToBytes(Definition());
    const QByteArray after = TReportSerializer::ToBytes(*definition);
    m_report.SetDefinition(std::move(definition));
    m_pageIndex = 0;
    // The empty key keeps this step from merging. Unlike Change, it is pushed even when the bytes
    // are equal.
    m_stack.push(new TDefinitionChange(*this, text, before, after, {}));
    dropMissingSelection();
    emit Changed();
}

void TReportDesignDocument::restore(const QByteArray &bytes)
{
    m_report.SetDefinition(TReportSerializer::FromBytes(bytes));
    // The restored definition may have fewer pages: undoing the addition of page 3 while it is
    // shown returns to the first page.
    if (m_pageIndex >= static_cast<int>(Definition().pages.size()))
        m_pageIndex = 0;
    dropMissingSelection();
    emit Changed();
}

// Objects stay selected while they exist on any page, but a band must be on the current page.
// SelectionChanged is emitted only if something was dropped.
void TReportDesignDocument::dropMissingSelection()
{
    const QStringList before = m_selectedObjects;
    m_selectedObjects.erase(std::remove_if(m_selectedObjects.begin(), m_selectedObjects.end(),
                                           [&](const QString &name) { return !BandOf(name); }),
                            m_selectedObjects.end());
    const bool bandGone = !m_selectedBand.isEmpty() && !Page().FindBand(m_selectedBand);
    if (bandGone)
        m_selectedBand.clear();
    if (before != m_selectedObjects || bandGone)
        emit SelectionChanged();
}

void TReportDesignDocument::SelectObjects(const QStringList &names)
{
    // Selecting the same again emits nothing, so a listener that sets the selection back doesn't
    // start a loop. Objects and a band are never selected together: each setter clears the other.
    if (names == m_selectedObjects && m_selectedBand.isEmpty())
        return;
    m_selectedObjects = names;
    m_selectedBand.clear();
    emit SelectionChanged();
}

void TReportDesignDocument::SelectBand(const QString &bandName)
{
    if (bandName == m_selectedBand && m_selectedObjects.isEmpty())
        return;
    m_selectedObjects.clear();
    m_selectedBand = bandName;
    emit SelectionChanged();
}

TReportPage &TReportDesignDocument::Page() const
{
    // The clamp covers an index left too high by an edit that removed pages. It needs a non-empty
    // list, since its upper bound would otherwise be -1.
    return *Definition().pages.at(static_cast<size_t>(std::clamp(m_pageIndex, 0, static_cast<int>(Definition().pages.size()) - 1)));
}

void TReportDesignDocument::SetPageIndex(int index)
{
    if (index < 0 || index >= static_cast<int>(Definition().pages.size()) || index == m_pageIndex)
        return;
    // The selection belongs to the page being left, so it is cleared before the signals let
    // listeners read the new state.
    m_pageIndex = index;
    m_selectedObjects.clear();
    m_selectedBand.clear();
    emit SelectionChanged();
    emit Changed();
}

TReportBand *TReportDesignDocument::BandOf(const QString &objectName) const
{
    // Searches all pages, not just the current one. The band stays owned by the definition, so the
    // pointer is good only until the definition is replaced.
    for (const auto &page : Definition().pages)
        for (const auto &band : page->bands)
            if (band->FindObject(objectName))
                return band.get();
    return nullptr;
}

QString TReportDesignDocument::UniqueName(const QString &prefix) const
{
    // Counts up from 1 to the first number free among both objects and bands: with Memo1 and Memo3
    // taken, the prefix Memo gives Memo2.
    for (int n = 1;; ++n) {
        const QString name = prefix + QString::number(n);
        if (!Definition().FindObject(name) && !Definition().FindBand(name))
            return name;
    }
}

namespace {

// Keeps the order of the names, which AlignSelection relies on for its anchor, and skips names
// that no longer exist.
QVector<TReportObject *> selected(TReportDefinition &definition, const QStringList &names)
{
    QVector<TReportObject *> objects;
    for (const QString &name : names)
        if (TReportObject *object = definition.FindObject(name))
            objects.append(object);
    return objects;
}

} // namespace

void TReportDesignDocument::MoveSelection(double dx, double dy, const QString &mergeKey)
{
    const QStringList names = m_selectedObjects;
    // The selected names are part of the merge key, so a run of moves becomes one step only while
    // the same objects are moved; an empty key makes each move its own step.
    Change(QStringLiteral("Mover"),
           [&](TReportDefinition &definition) {
               for (TReportObject *object : selected(definition, names)) {
                   // Each object stops at 0 on its own: objects at 3 and 10 moved by -5 land at 0
                   // and 5.
                   object->left = std::max(0.0, object->left + dx);
                   object->top = std::max(0.0, object->top + dy);
               }
           },
           mergeKey.isEmpty() ? QString() : mergeKey + names.join(QLatin1Char(',')));
}

void TReportDesignDocument::ResizeSelection(double dw, double dh)
{
    const QStringList names = m_selectedObjects;
    // The key is fixed here, so consecutive resizes of the same selection always become one undo
    // step.
    Change(QStringLiteral("Cambiar tamaño"),
           [&](TReportDefinition &definition) {
               for (TReportObject *object : selected(definition, names)) {
                   object->width = std::max(0.0, object->width + dw);
                   object->height = std::max(0.0, object->height + dh);
               }
           },
           QStringLiteral("resize-keys") + names.join(QLatin1Char(',')));
}

void TReportDesignDocument::AlignSelection(Align how)
{
    const QStringList names = m_selectedObjects;
    if (names.size() < 2)
        return;
    // Indexed by the value of Align, so the texts must stay in the order of its enumerators.
    static const char *const texts[] = {"Alinear a la izquierda", "Alinear a la derecha", "Alinear arriba",
                                        "Alinear abajo", "Mismo ancho", "Mismo alto"};
    Change(QString::fromUtf8(texts[static_cast<int>(how)]), [&](TReportDefinition &definition) {
        const QVector<TReportObject *> objects = selected(definition, names);
        if (objects.isEmpty())
            return;
        // The first selected object is the anchor the others follow. Its rectangle is copied
        // before the loop, so the changes made there can't shift it.
        const QRectF anchor = objects.first()->Rect();
        for (TReportObject *object : objects) {
            switch (how) {
            case Align::Left: object->left = anchor.left(); break;
            // With an anchor from 10 to 50, an object 15 wide gets left = 35; one wider than 50
            // stops at 0 and reaches past the anchor.
            case Align::Right: object->left = std::max(0.0, anchor.right() - object->width); break;
            case Align::Top: object->top = anchor.top(); break;
            case Align::Bottom: object->top = std::max(0.0, anchor.bottom() - object->height); break;
            case Align::SameWidth: object->width = anchor.width(); break;
            case Align::SameHeight: object->height = anchor.height(); break;
            }
        }
    });
}

void TReportDesignDocument::DeleteSelection()
{
    const QStringList names = m_selectedObjects;
    if (names.isEmpty())
        return;
    // The deleted names leave the selection when Change calls dropMissingSelection.
    Change(QStringLiteral("Eliminar"), [&](TReportDefinition &definition) {
        for (const QString &name : names)
            for (const auto &page : definition.pages)
                for (const auto &band : page->bands)
                    band->TakeObject(name);
    });
}

void TReportDesignDocument::BringSelectionToFront()
{
    const QStringList names = m_selectedObjects;
    Change(QStringLiteral("Traer al frente"), [&](TReportDefinition &definition) {
        // Objects go to the end of their own band's list one by one, so the last name ends up
        // last: a, b, c with a and b selected becomes c, a, b.
        for (const QString &name : names)
            for (const auto &page : definition.pages)
                for (const auto &band : page->bands)
                    if (auto object = band->TakeObject(name))
                        band->objects.push_back(std::move(object));
    });
}

void TReportDesignDocument::SendSelectionToBack()
{
    const QStringList names = m_selectedObjects;
    Change(QStringLiteral("Enviar al fondo"), [&](TReportDefinition &definition) {
        // Runs backwards because each insertion goes to the very front: a, b, c with b and c
        // selected becomes b, c, a, which keeps b ahead of c.
        for (auto it = names.rbegin(); it != names.rend(); ++it)
            for (const auto &page : definition.pages)
                for (const auto &band : page->bands)
                    if (auto object = band->TakeObject(*it))
                        band->objects.insert(band->objects.begin(), std::move(object));
    });
}

QByteArray TReportDesignDocument::CopySelection() const
{
    if (m_selectedObjects.isEmpty())
        return {};
    TReportDefinition clip;
    // The copies travel as a small definition of their own, with one page and one band; Paste
    // reads exactly that first band, so the two must change together.
    TReportBand &band = clip.AddPage().AddBand(TBandKind::MasterData, QStringLiteral("Copia"), 0.0);
    for (TReportObject *object : selected(Definition(), m_selectedObjects))
        band.objects.push_back(object->Clone());
    return TReportSerializer::ToBytes(clip);
}

void TReportDesignDocument::Paste(const QByteArray &bytes, const QString &bandName)
{
    const std::unique_ptr<TReportDefinition> clip = TReportSerializer::FromBytes(bytes);
    if (clip->pages.empty() || clip->pages.front()->bands.empty())
        throw EConvertError(QStringLiteral("No hay objetos del diseño para pegar"));
    QStringList names;
    Change(QStringLiteral("Pegar"), [&](TReportDefinition &definition) {
        TReportBand *band = definition.FindBand(bandName);
        // Thrown inside the edit, so Change restores the definition and no undo step is left
        // behind.
        if (!band)
            throw EConvertError(QStringLiteral("Seleccione la banda donde pegar los objetos"));
        for (const auto &object : clip->pages.front()->bands.front()->objects) {
            std::unique_ptr<TReportObject> copy = object->Clone();
            // UniqueName looks at the definition being edited, so each copy must be in the band
            // before the next is named; otherwise two copies of one kind would get the same name.
            copy->name = UniqueName(TReportElementTypes::Of(copy->Kind()).namePrefix);
            // The shift keeps a copy from lying exactly over its original when pasted into the
            // same band.
            copy->left += 2.0;
            copy->top += 2.0;
            names.append(copy->name);
            band->objects.push_back(std::move(copy));
        }
    });
    // Done after Change, once the new names exist in the definition, so the pasted copies are
    // ready to be moved.
    SelectObjects(names);
}

} // namespace zelto
