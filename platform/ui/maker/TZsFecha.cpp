#include "platform/ui/maker/TZsFecha.h"

#include "platform/core/Formatting.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"

namespace zelto {

TZsFecha::TZsFecha(QWidget *parent) : QToolButton(parent)
{
    setIcon(ZeltoIcon(QStringLiteral("Fecha")));
    setToolTip(QStringLiteral("Fecha"));
    connect(this, &QToolButton::clicked, this, guarded([this] { Click(); }, this));
}

void TZsFecha::SetText(const QString &text)
{
    TDateTime d = 0;
    if (TryStrToDate(text.trimmed(), d))
        SetDate(d);
    else
        Clear();
}

void TZsFecha::SetDate(TDateTime date)
{
    m_date = date;
    m_hasDate = true;
    m_text = DateToStr(date);
}

void TZsFecha::Clear()
{
    m_date = 0;
    m_hasDate = false;
    m_text = SinFecha();
}

bool TZsFecha::Click()
{
    // The calendar opens on the field's date, else on the date held, else on today.
    QDate initial = QDate::currentDate();
    TField *field = m_link.Field();
    if (field && !field->IsNull())
        initial = ToQDate(field->GetAsDateTime());
    else if (m_hasDate)
        initial = ToQDate(m_date);
    const std::optional<QDate> chosen = ChooseDate(initial, QStringLiteral("Fecha"));
    if (chosen) {
        const TDateTime date = FromQDate(*chosen);
        if (field) {
            if (!m_link.Editing() && !m_link.Edit())
                Abort();   // the data source does not go into edit by itself: nothing to write into
            field->SetAsDateTime(date);
        }
        SetDate(date);
    }
    if (OnClick)
        OnClick(this);
    return chosen.has_value();
}

} // namespace zelto
