#pragma once
// What the designer edits: the report's definition, one undo stack for every change, and the selection.
// The definition stays the one source of truth; the screens are views of it and change it only through
// Change(), which records the change as a command on the stack.

#include "platform/report/ReportDefinition.h"

#include <QByteArray>
#include <QObject>
#include <QPointF>
#include <QStringList>
#include <QUndoStack>
#include <functional>

namespace zelto {

class TReport;

class TReportDesignDocument : public QObject
{
    Q_OBJECT

public:
    explicit TReportDesignDocument(TReport &report, QObject *parent = nullptr);

    TReport &Report() const { return m_report; }
    TReportDefinition &Definition() const;
    QUndoStack &UndoStack() { return m_stack; }
    //! Changes not saved since the designer opened (or since the last MarkSaved).
    bool IsModified() const { return !m_stack.isClean(); }
    void MarkSaved() { m_stack.setClean(); }

    //! Runs `edit` on the definition as one undoable step named `text`. Steps with the same mergeKey that
    //! follow each other (a drag, a run of arrow keys) become one. An edit that throws changes nothing.
    void Change(const QString &text, const std::function<void(TReportDefinition &)> &edit, const QString &mergeKey = {});
    //! Replaces the whole definition (opening a file) as one undoable step.
    void Replace(const QString &text, std::unique_ptr<TReportDefinition> definition);

    // The selection: object names in the order they were picked (the first is what align and same-size
    // follow), or a band, or nothing (the page).
    const QStringList &SelectedObjects() const { return m_selectedObjects; }
    QString SelectedBand() const { return m_selectedBand; }
    void SelectObjects(const QStringList &names);
    void SelectBand(const QString &bandName);
    //! The page shown (0-based).
    int PageIndex() const { return m_pageIndex; }
    TReportPage &Page() const;
    void SetPageIndex(int index);

    //! The band that holds the object (nullptr: none).
    TReportBand *BandOf(const QString &objectName) const;
    //! A name no object or band of the definition has yet: prefix + the first free number.
    QString UniqueName(const QString &prefix) const;

    // Edits of the selection, each one step.
    void MoveSelection(double dx, double dy, const QString &mergeKey = QStringLiteral("move-keys"));
    void ResizeSelection(double dw, double dh);
    enum class Align { Left, Right, Top, Bottom, SameWidth, SameHeight };
    void AlignSelection(Align how);
    void DeleteSelection();
    void BringSelectionToFront();
    void SendSelectionToBack();
    //! The selected objects as bytes for the clipboard (empty: nothing selected).
    QByteArray CopySelection() const;
    //! Adds the objects of CopySelection bytes to the band, a little below and right of where they were,
    //! with new names, and selects them. Bytes that are no copied objects change nothing (EConvertError).
    void Paste(const QByteArray &bytes, const QString &bandName);

    static constexpr const char *ClipboardMime = "application/x-zelto-report-objects";

signals:
    //! The definition changed (an edit, an undo, a redo): views rebuild from it.
    void Changed();
    void SelectionChanged();

private:
    friend class TDefinitionChange;
    void restore(const QByteArray &bytes);
    void dropMissingSelection();

    TReport &m_report;
    QUndoStack m_stack;
    QStringList m_selectedObjects;
    QString m_selectedBand;
    int m_pageIndex = 0;
};

} // namespace zelto
