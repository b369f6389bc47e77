/*
 * Edits one piece of text at a time: the text of the single selected memo or, with no object
 * selected, the condition of the selected group header. The document's signals lead to reload,
 * which chooses the target and fills the editor; typing leads to check, which only reports whether
 * the text parses. Nothing is written until Apply, reached from the button or when focus leaves
 * with changed text, and the document's change signal then brings the editor back through reload.
 */
#include "platform/report/designer/ReportExpressionEditor.h"

#include "platform/core/Exceptions.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportTextTemplate.h"
#include "platform/report/designer/ReportDesignDocument.h"
#include "platform/ui/Guarded.h"

#include <QEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelto {

TReportExpressionEditor::TReportExpressionEditor(TReportDesignDocument &document, QWidget *parent)
    : QWidget(parent), m_document(document)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_caption = new QLabel(this);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("EdtExpresion"));
    m_edit->setTabChangesFocus(true);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LblExpresion"));
    m_status->setWordWrap(true);
    m_apply = new QPushButton(QStringLiteral("&Aplicar"), this);
    m_apply->setObjectName(QStringLiteral("BtnAplicarExpresion"));
    layout->addWidget(m_caption);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_status);
    layout->addWidget(m_apply, 0, Qt::AlignRight);
    connect(m_edit, &QPlainTextEdit::textChanged, this, guarded([this] { check(); }, this));
    m_edit->installEventFilter(this);
    connect(m_apply, &QPushButton::clicked, this, guarded([this] { Apply(); }, this));
    // Queued, so reload waits until the code that raised the signal has returned. Until then
    // m_object and m_band still name the former target, and text committed in between goes where
    // it was typed.
    connect(&m_document, &TReportDesignDocument::SelectionChanged, this, &TReportExpressionEditor::reload, Qt::QueuedConnection);
    connect(&m_document, &TReportDesignDocument::Changed, this, &TReportExpressionEditor::reload, Qt::QueuedConnection);
    reload();
}

void TReportExpressionEditor::reload()
{
    // Both names are cleared first and at most one is set again, which the other methods rely on
    // to tell the target. Several selected objects, or one that is not a memo, leave both empty
    // and the editor disabled.
    m_object.clear();
    m_band.clear();
    QString text;
    const QStringList &objects = m_document.SelectedObjects();
    if (objects.size() == 1) {
        if (const TReportObject *object = m_document.Definition().FindObject(objects.first());
            object && object->Kind() == TReportObjectKind::Memo) {
            m_object = object->name;
            text = static_cast<const TReportMemo *>(object)->text;
            m_caption->setText(QStringLiteral("Texto de %1 (expresiones entre corchetes):").arg(m_object));
        }
    } else if (objects.isEmpty()) {
        if (const TReportBand *band = m_document.Page().FindBand(m_document.SelectedBand());
            band && band->kind == TBandKind::GroupHeader) {
            m_band = band->name;
            text = band->condition;
            m_caption->setText(QStringLiteral("Condición del grupo %1:").arg(m_band));
        }
    }
    const bool editing = !m_object.isEmpty() || !m_band.isEmpty();
    if (!editing)
        m_caption->setText(QStringLiteral("Seleccione un texto o un encabezado de grupo"));
    m_edit->setEnabled(editing);
    m_apply->setEnabled(editing);
    // Set before the text goes in, as the baseline that CommitPending compares with.
    m_loaded = text;
    // Equal text is left alone because setPlainText would reset the cursor and the undo history,
    // which would disturb the user after each change elsewhere in the document.
    if (m_edit->toPlainText() != text)
        m_edit->setPlainText(text);
    // Needed even after setPlainText may have triggered it: when two targets hold the same text no
    // signal fires, yet a memo and a condition are parsed by different rules.
    check();
}

// Parses a memo as a template, honouring its allowExpressions, and a condition as one bare
// expression. A blank condition is accepted with no message. The result only drives the status
// label; Apply does not consult m_valid, so a memo's text is stored even while the label shows an
// error.
void TReportExpressionEditor::check()
{
    const QString text = m_edit->toPlainText();
    m_valid = true;
    QString message;
    try {
        if (!m_object.isEmpty()) {
            const auto *memo = static_cast<const TReportMemo *>(m_document.Definition().FindObject(m_object));
            TReportTextTemplate::Parse(text, memo ? memo->allowExpressions : true);
            message = QStringLiteral("Expresión correcta");
        } else if (!m_band.isEmpty() && !text.trimmed().isEmpty()) {
            TReportExpression::Parse(text.trimmed());
            message = QStringLiteral("Expresión correcta");
        }
    } catch (const Exception &error) {
        m_valid = false;
        message = error.Message();
    }
    m_status->setText(message);
    m_status->setStyleSheet(m_valid ? QString() : QStringLiteral("color: #b00020;"));
}

bool TReportExpressionEditor::eventFilter(QObject *watched, QEvent *event)
{
    // Leaving the editor keeps what was typed, as leaving a cell of a grid does.
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        runGuarded([this] { CommitPending(); }, this);
    return QWidget::eventFilter(watched, event);
}

void TReportExpressionEditor::CommitPending()
{
    // Merely passing through the editor must not create a change in the document, so unchanged
    // text is skipped.
    if (m_edit->isEnabled() && m_edit->toPlainText() != m_loaded)
        Apply();
}

QString TReportExpressionEditor::Status() const
{
    return m_status->text();
}

void TReportExpressionEditor::Apply()
{
    const QString text = m_edit->toPlainText();
    if (!m_object.isEmpty()) {
        const QString name = m_object;
        m_document.Change(QStringLiteral("Texto de %1").arg(name), [&](TReportDefinition &definition) {
            // The object is looked up by name in the definition being changed, since no pointer is
            // kept between edits; if it is gone or no longer a memo, nothing is written.
            if (TReportObject *object = definition.FindObject(name); object && object->Kind() == TReportObjectKind::Memo)
                static_cast<TReportMemo *>(object)->text = text;
        });
    } else if (!m_band.isEmpty()) {
        // A condition that does not parse would stop the report: it is refused with the parser's message.
        if (!text.trimmed().isEmpty())
            TReportExpression::Parse(text.trimmed());
        // Reached only with a blank condition or one that parsed, as a parse error leaves by
        // exception before the document is touched. The condition is stored trimmed, so " A "
        // becomes "A" and the following reload shows it that way.
        const QString name = m_band;
        m_document.Change(QStringLiteral("Condición de %1").arg(name), [&](TReportDefinition &definition) {
            if (TReportBand *band = definition.FindBand(name))
                band->condition = text.trimmed();
        });
    }
}

void TReportExpressionEditor::InsertAtCursor(const QString &text)
{
    // Replaces any selected text and sets off check through textChanged; the document stays as it
    // is until the text is applied.
    if (m_edit->isEnabled())
        m_edit->insertPlainText(text);
}

} // namespace zelto
