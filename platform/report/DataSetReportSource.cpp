#include "platform/report/DataSetReportSource.h"

namespace zelto {

TDataSetReportSource::TDataSetReportSource(TDataSet *dataSet) : m_dataSet(dataSet) {}

void TDataSetReportSource::First()
{
    if (open())
        m_dataSet->First();
}

void TDataSetReportSource::Next()
{
    if (open())
        m_dataSet->Next();
}

bool TDataSetReportSource::Eof() const
{
    return !open() || m_dataSet->IsEmpty() || m_dataSet->Eof();
}

Variant TDataSetReportSource::value(const QString &fieldName) const
{
    if (!m_dataSet)
        return Variant::Null();
    TField *field = m_dataSet->FindField(fieldName);
    if (!field) {
        if (!m_dataSet->Active())
            return Variant::Null();
        m_dataSet->FieldByName(fieldName);  // raises the dataset's own "field not found"
    }
    if (!m_dataSet->Active() || m_dataSet->IsEmpty())
        return Variant::Null();
    return field->GetValue();
}

QStringList TDataSetReportSource::fieldNames() const
{
    return m_dataSet ? m_dataSet->GetFieldNames() : QStringList();
}

QString TDataSetReportSource::fieldLabel(const QString &fieldName) const
{
    const TField *f = m_dataSet ? m_dataSet->FindField(fieldName) : nullptr;
    return f && !f->DisplayLabel().isEmpty() ? f->DisplayLabel() : fieldName;
}

QString TDataSetReportSource::fieldNumberFormat(const QString &fieldName) const
{
    const TField *f = m_dataSet ? m_dataSet->FindField(fieldName) : nullptr;
    if (!f || !IsNumericFieldType(f->DataType()))
        return QString();
    if (!f->DisplayFormat().isEmpty())
        return f->DisplayFormat();
    // A money field shows two decimals, as the grid writes it.
    return f->Currency() && !IsIntegerFieldType(f->DataType()) ? QStringLiteral("#,##0.00") : QString();
}

void TDataSetReportSource::BeginRead()
{
    m_start = TBookmark();
    if (!m_dataSet)
        return;
    if (m_dataSet->Active()) {
        // A record being edited is posted (or dropped when untouched) first, as any scroll would.
        m_dataSet->CheckBrowseMode();
        m_start = m_dataSet->GetBookmark();
    }
    m_dataSet->DisableControls();
    m_controlsDisabled = true;
}

void TDataSetReportSource::EndRead()
{
    if (!m_dataSet)
        return;
    // Controls come back even when the cursor cannot: the screen must not stay frozen.
    struct Enable
    {
        TDataSetReportSource &self;
        ~Enable()
        {
            if (self.m_controlsDisabled && self.m_dataSet)
                self.m_dataSet->EnableControls();
            self.m_controlsDisabled = false;
        }
    } enable{*this};
    if (m_restoreCursor && m_dataSet->Active() && !m_start.IsNull() && m_dataSet->BookmarkValid(m_start)
        && m_dataSet->GetBookmark() != m_start)
        m_dataSet->GotoBookmark(m_start);
    m_start = TBookmark();
}

// ---- In blocks ----------------------------------------------------------------------------------------

TDataSetBlockReportSource::TDataSetBlockReportSource(TDataSet *dataSet, TLoadBlock loadBlock)
    : TDataSetReportSource(dataSet), m_loadBlock(std::move(loadBlock))
{
    m_restoreCursor = false;
}

void TDataSetBlockReportSource::First()
{
    m_moreBlocks = m_loadBlock(true);
    TDataSetReportSource::First();
    skipEndedBlocks();
}

void TDataSetBlockReportSource::Next()
{
    TDataSetReportSource::Next();
    skipEndedBlocks();
}

bool TDataSetBlockReportSource::Eof() const { return TDataSetReportSource::Eof() && !m_moreBlocks; }

void TDataSetBlockReportSource::skipEndedBlocks()
{
    while (m_moreBlocks && TDataSetReportSource::Eof()) {
        m_moreBlocks = m_loadBlock(false);
        TDataSetReportSource::First();
    }
}

} // namespace zelto
