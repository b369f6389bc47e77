#pragma once
// A list box whose items each carry a hidden code (a field's display label shown, its name kept), with
// multiple selection. Two of them make the "available / selected" choosers of the tools.

#include <QListWidget>
#include <QString>
#include <QStringList>

namespace zelto {

class TZsListCodigo : public QListWidget
{
    Q_OBJECT

public:
    explicit TZsListCodigo(QWidget *parent = nullptr);

    void AddItem(const QString &text, const QString &code);
    void Clear() { clear(); }
    int Count() const { return count(); }
    QString ItemText(int index) const;
    QString CodigoAt(int index) const;
    QStringList Items() const;
    QStringList Codigos() const;
    int IndexOfCodigo(const QString &code) const;

    bool MultiSelect() const;
    void SetMultiSelect(bool on);
    bool Selected(int index) const;
    void SetSelected(int index, bool selected);
    int SelCount() const;
    //! The codes of the selected items, in item order.
    QStringList CodigosSeleccionados() const;
    //! The code of the current item, "" when none.
    QString Codigo() const;

    //! Moves the selected items (or all) to the end of another list, keeping their codes and order.
    void MoverSeleccionados(TZsListCodigo &destino);
    void MoverTodos(TZsListCodigo &destino);
};

} // namespace zelto
