#pragma once
// A record navigator on a data source: first, prior, next, last, insert, delete, edit, post, cancel,
// refresh (and apply / cancel updates), each enabled by the dataset's state and position.

#include "platform/data/DataSource.h"
#include "platform/ui/TNavButton.h"

#include <QSet>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QHBoxLayout;

namespace zelto {

//! A set of buttons: {nbFirst, nbPrior, nbNext, nbLast}.
using TNavButtonSet = QSet<TNavigateBtn>;

class TDBNavigator : public QWidget
{
    Q_OBJECT

public:
    explicit TDBNavigator(QWidget *parent = nullptr);
    ~TDBNavigator() override;

    TDataSource *DataSource() const;
    void SetDataSource(TDataSource *source);

    //! The buttons shown (default: the ten record buttons, not the update ones).
    TNavButtonSet VisibleButtons() const { return m_visible; }
    void SetVisibleButtons(TNavButtonSet buttons);
    bool IsVisibleButton(TNavigateBtn button) const { return m_visible.contains(button); }

    //! One hint per button in button order; missing entries fall back to DefaultHints.
    QStringList Hints() const { return m_hints; }
    void SetHints(const QStringList &hints);
    //! The hints shown when none were given.
    static QStringList DefaultHints();

    //! Ask before deleting (default true).
    bool ConfirmDelete() const { return m_confirmDelete; }
    void SetConfirmDelete(bool confirm) { m_confirmDelete = confirm; }

    //! The button array; every button is also a child of class TNavButton.
    TNavButton *Button(TNavigateBtn button) const { return m_buttons[button]; }
    const std::array<TNavButton *, NavigateBtnCount> &Buttons() const { return m_buttons; }

    //! What a click does: the dataset operation of the button (with the delete question).
    void BtnClick(TNavigateBtn button);
    //! Runs before the operation; Abort() cancels it.
    std::function<void(TDBNavigator *sender, TNavigateBtn button)> BeforeAction;
    //! Runs after the operation.
    std::function<void(TDBNavigator *sender, TNavigateBtn button)> OnClick;

    //! Recomputes which buttons are enabled.
    void UpdateButtons();

protected:
    void changeEvent(QEvent *event) override;

private:
    class Link;
    void layoutButtons();
    void applyHints();

    std::unique_ptr<Link> m_link;
    std::array<TNavButton *, NavigateBtnCount> m_buttons{};
    QHBoxLayout *m_layout;
    TNavButtonSet m_visible;
    QStringList m_hints;
    bool m_confirmDelete = true;
};

} // namespace zelto
