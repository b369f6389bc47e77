/*
 * Copies and searches a report definition, whose pages own their bands and objects. The lookups
 * walk the pages in order and return a bare pointer into that tree, or nullptr; the first match
 * wins, and the pointer holds only while the page, band or object lives. Variables are matched
 * without regard to case.
 */
#include "platform/report/ReportDefinition.h"

namespace zelto {

// Pages are held by unique_ptr, so each one is cloned in turn and the copy shares no page object
// with the original.
std::unique_ptr<TReportDefinition> TReportDefinition::Clone() const
{
    auto copy = std::make_unique<TReportDefinition>();
    copy->name = name;
    copy->description = description;
    copy->variables = variables;
    for (const auto &page : pages)
        copy->pages.push_back(page->Clone());
    return copy;
}

TReportPage &TReportDefinition::AddPage()
{
    pages.push_back(std::make_unique<TReportPage>());
    // The new page is already in the list, so the first one gets "Page1".
    pages.back()->name = QStringLiteral("Page%1").arg(pages.size());
    return *pages.back();
}

TReportBand *TReportDefinition::FindBand(const QString &bandName) const
{
    for (const auto &page : pages)
        if (TReportBand *band = page->FindBand(bandName))
            return band;
    return nullptr;
}

TReportObject *TReportDefinition::FindObject(const QString &objectName) const
{
    for (const auto &page : pages)
        for (const auto &band : page->bands)
            if (TReportObject *object = band->FindObject(objectName))
                return object;
    return nullptr;
}

const TReportVariable *TReportDefinition::FindVariable(const QString &variableName) const
{
    for (const TReportVariable &variable : variables)
        if (variable.name.compare(variableName, Qt::CaseInsensitive) == 0)
            return &variable;
    return nullptr;
}

void TReportDefinition::DeclareVariable(const QString &category, const QString &variableName, const QString &defaultValue)
{
    for (TReportVariable &variable : variables)
        if (variable.name.compare(variableName, Qt::CaseInsensitive) == 0) {
            // A name declared again replaces the whole entry in place, spelling included, so the
            // order of the list is kept.
            variable = {category, variableName, defaultValue};
            return;
        }
    variables.push_back({category, variableName, defaultValue});
}

} // namespace zelto
