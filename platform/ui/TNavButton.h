#pragma once
// One button of a record navigator; the navigator's buttons are its children of this class.

#include <QToolButton>

namespace zelto {

enum TNavigateBtn {
    nbFirst,
    nbPrior,
    nbNext,
    nbLast,
    nbInsert,
    nbDelete,
    nbEdit,
    nbPost,
    nbCancel,
    nbRefresh,
    nbApplyUpdates,
    nbCancelUpdates,
};
constexpr int NavigateBtnCount = nbCancelUpdates + 1;

class TNavButton : public QToolButton
{
    Q_OBJECT

public:
    TNavButton(TNavigateBtn index, QWidget *parent);
    TNavigateBtn Index() const { return m_index; }

private:
    TNavigateBtn m_index;
};

} // namespace zelto
