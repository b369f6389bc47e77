#pragma once
// A report definition: its pages with their bands and objects, and the variables it declares.
// This is what is saved to bytes (TReportSerializer), edited by a designer and laid out by TReport.

#include "platform/report/ReportPage.h"
#include "platform/report/ReportVariable.h"

#include <QString>
#include <QVector>
#include <memory>
#include <vector>

namespace zelto {

class TReportDefinition
{
public:
    TReportDefinition() = default;
    TReportDefinition(const TReportDefinition &) = delete;
    TReportDefinition &operator=(const TReportDefinition &) = delete;

    std::unique_ptr<TReportDefinition> Clone() const;

    //! Adds a page and returns it, still owned by the definition.
    TReportPage &AddPage();
    //! A band of any page by name (nullptr: none).
    TReportBand *FindBand(const QString &bandName) const;
    //! An object of any band by name (nullptr: none).
    TReportObject *FindObject(const QString &objectName) const;
    //! A declared variable by name, without regard to case (nullptr: none).
    const TReportVariable *FindVariable(const QString &variableName) const;
    void DeclareVariable(const QString &category, const QString &variableName, const QString &defaultValue = {});

    QString name;
    QString description;
    QVector<TReportVariable> variables;
    std::vector<std::unique_ptr<TReportPage>> pages;
};

} // namespace zelto
