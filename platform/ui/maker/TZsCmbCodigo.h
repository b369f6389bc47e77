#pragma once
// A combo box that keeps a hidden code beside each visible item (the company selector, the field
// chooser of the lookup dialog). The code of the selected item is what the handlers read.

#include <QComboBox>
#include <QString>
#include <QStringList>
#include <functional>

namespace zelto {

class TZsCmbCodigo : public QComboBox
{
    Q_OBJECT

public:
    explicit TZsCmbCodigo(QWidget *parent = nullptr);

    //! Appends an item with its code.
    void AddItem(const QString &text, const QString &code);
    //! Replaces every item: pairs by position, as many as there are codes (missing texts are empty).
    void SetItems(const QStringList &texts, const QStringList &codes);
    void Clear();

    //! The visible texts and the hidden codes, in item order.
    QStringList Items() const;
    QStringList Codigos() const;
    QString CodigoAt(int index) const;
    //! The code of the selected item, "" when none is selected.
    QString Codigo() const;
    //! Selects the first item with that code (trimmed, exact); false (selection unchanged) when none.
    bool SetCodigo(const QString &code);
    int IndexOfCodigo(const QString &code) const;

    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }

    //! A selection made by the user (not by code): the form's change handler.
    std::function<void(QObject *sender)> OnChange;
    //! Runs OnChange as the user's selection would.
    void Change();
};

} // namespace zelto
