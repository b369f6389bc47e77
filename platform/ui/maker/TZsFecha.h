#pragma once
// The date button: a click shows a calendar; the chosen date becomes its text (short date format)
// and, when the button is bound to a field, the field's value (the dataset goes into edit). Its text
// is "Unknown" until a date is chosen or given.

#include "platform/core/DateTime.h"
#include "platform/data/DataSource.h"

#include <QString>
#include <QToolButton>
#include <functional>

namespace zelto {

class TZsFecha : public QToolButton
{
    Q_OBJECT

public:
    explicit TZsFecha(QWidget *parent = nullptr);

    //! The text of no date.
    static QString SinFecha() { return QStringLiteral("Unknown"); }

    //! The chosen date in the session's short date format, or "Unknown".
    QString Text() const { return m_text; }
    //! Takes a date text (for instance today's, shown beside it); one that is not a date leaves no date.
    void SetText(const QString &text);
    //! Whether a date is held.
    bool HasDate() const { return m_hasDate; }
    TDateTime Date() const { return m_date; }
    void SetDate(TDateTime date);
    void Clear();

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source) { m_link.SetDataSource(source); }
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &fieldName) { m_link.SetFieldName(fieldName); }
    TField *Field() const { return m_link.Field(); }

    //! Shows the calendar (through the dialog service), takes the chosen date and writes it into the
    //! field; then OnClick runs, whether a date was chosen or not. Returns whether one was chosen.
    //! A field that refuses the date keeps its value and the error propagates.
    bool Click();
    std::function<void(QObject *sender)> OnClick;

private:
    TFieldDataLink m_link;
    QString m_text = SinFecha();
    TDateTime m_date = 0;
    bool m_hasDate = false;
};

} // namespace zelto
