#pragma once
// The text of the selected cell (or a group header's condition) with a check as it is typed: the
// engine's own parser reads it and the line under it says what is wrong and where. A text that does
// not parse may still be applied: the cell is then marked on the page, and the report still saves.

#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace zelto {

class TReportDesignDocument;

class TReportExpressionEditor : public QWidget
{
    Q_OBJECT

public:
    explicit TReportExpressionEditor(TReportDesignDocument &document, QWidget *parent = nullptr);

    QPlainTextEdit *Editor() const { return m_edit; }
    //! What the check says of the text being typed (empty: nothing to check).
    QString Status() const;
    bool TextIsValid() const { return m_valid; }
    //! Writes the text to the cell or band as one step.
    void Apply();
    //! Applies what was typed when it differs from the definition (leaving the editor, saving, previewing).
    void CommitPending();
    //! Puts a "[...]" text at the cursor (a double click on the data tree).
    void InsertAtCursor(const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload();
    void check();

    TReportDesignDocument &m_document;
    QPlainTextEdit *m_edit = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_caption = nullptr;
    QPushButton *m_apply = nullptr;
    QString m_object;  // the cell edited, or
    QString m_band;    // the group header whose condition is edited
    QString m_loaded;  // the text as the definition holds it
    bool m_valid = true;
};

} // namespace zelto
