#pragma once
// A column of a data grid: the field it shows, its title, and how it edits.

#include <QColor>
#include <QString>
#include <QStringList>
#include <functional>

namespace zelto {

class TDataSet;
class TField;
class TDBGridColumns;

enum TColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };

class TColumn
{
public:
    explicit TColumn(TDBGridColumns *owner) : m_owner(owner) {}
    TColumn(const TColumn &) = delete;
    TColumn &operator=(const TColumn &) = delete;

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);
    //! The title caption; the field's display label until one is set.
    QString TitleCaption() const;
    void SetTitleCaption(const QString &caption);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    //! Values offered in a drop-down while editing (the user may still type another).
    QStringList PickList() const { return m_pickList; }
    void SetPickList(const QStringList &items);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool readOnly);
    //! Background of the column's cells; invalid: the grid's row colours.
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);
    TColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TColumnButtonStyle style);
    //! Pixels; 0: the view decides.
    int Width() const { return m_width; }
    void SetWidth(int width);

    //! The field of the grid's open dataset, or nullptr.
    TField *Field() const;
    //! Position in the grid's columns.
    int Index() const;

private:
    void changed();

    TDBGridColumns *m_owner;
    QString m_fieldName;
    QString m_titleCaption;
    bool m_visible = true;
    QStringList m_pickList;
    bool m_readOnly = false;
    QColor m_color;
    TColumnButtonStyle m_buttonStyle = cbsAuto;
    int m_width = 0;
};

} // namespace zelto
