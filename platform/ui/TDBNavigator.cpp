/*
 * Shows a row of buttons that act on the dataset of a data link. The buttons are created once and
 * kept in an array indexed by TNavigateBtn; visibility, hints and enabled state are then set on
 * that array. The link's notifications lead to UpdateButtons, which works out afresh what the
 * dataset allows, and a click goes through BtnClick, which calls the dataset between the
 * BeforeAction and OnClick handlers.
 */
#include "platform/ui/TDBNavigator.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QStyle>

namespace zelto {

// UpdateButtons uses the whole button array, so the link must not be attached to a source before
// the constructor has filled it. The navigator owns the link, which keeps the reference valid.
class TDBNavigator::Link : public TDataLink
{
public:
    explicit Link(TDBNavigator &nav) : m_nav(nav) {}
    void ActiveChanged() override { m_nav.UpdateButtons(); }
    void DataSetChanged() override { m_nav.UpdateButtons(); }
    void DataSetScrolled(int) override { m_nav.UpdateButtons(); }
    void EditingChanged() override { m_nav.UpdateButtons(); }
    void RecordChanged(TField *) override { m_nav.UpdateButtons(); }
    void RowInserted(int) override { m_nav.UpdateButtons(); }
    void RowRemoved(int) override { m_nav.UpdateButtons(); }

private:
    TDBNavigator &m_nav;
};

namespace {

// The table is indexed by TNavigateBtn, so its entries must stay in that order; the text is used
// only when the style returns a null icon.
struct ButtonLook
{
    QStyle::StandardPixmap pixmap;
    const char *text;
};

// Drawn from the style's arrows and dialog glyphs, with a text fallback for styles without them.
const ButtonLook kLooks[NavigateBtnCount] = {
    {QStyle::SP_MediaSkipBackward, "|<"}, {QStyle::SP_MediaSeekBackward, "<"},
    {QStyle::SP_MediaSeekForward, ">"},   {QStyle::SP_MediaSkipForward, ">|"},
    {QStyle::SP_FileDialogNewFolder, "+"}, {QStyle::SP_TrashIcon, "-"},
    {QStyle::SP_FileDialogDetailedView, "^"}, {QStyle::SP_DialogApplyButton, "OK"},
    {QStyle::SP_DialogCancelButton, "X"}, {QStyle::SP_BrowserReload, "R"},
    {QStyle::SP_DialogSaveButton, "A"},   {QStyle::SP_DialogDiscardButton, "D"},
};

} // namespace

TDBNavigator::TDBNavigator(QWidget *parent)
    : QWidget(parent), m_link(std::make_unique<Link>(*this)), m_layout(new QHBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    for (int i = 0; i < NavigateBtnCount; ++i) {
        const auto index = TNavigateBtn(i);
        auto *button = new TNavButton(index, this);
        const QIcon icon = style()->standardIcon(kLooks[i].pixmap);
        if (icon.isNull())
            button->setText(QString::fromLatin1(kLooks[i].text));
        else
            button->setIcon(icon);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        connect(button, &QToolButton::clicked, this, guarded([this, index] { BtnClick(index); }, this));
        m_buttons[i] = button;
        m_layout->addWidget(button);
    }
    // nbApplyUpdates and nbCancelUpdates are created too but stay hidden until SetVisibleButtons
    // asks for them.
    m_visible = {nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh};
    layoutButtons();
    applyHints();
    UpdateButtons();
}

// The unique_ptr needs the full definition of Link to delete it, so the destructor is defined
// here, after that class.
TDBNavigator::~TDBNavigator() = default;

TDataSource *TDBNavigator::DataSource() const { return m_link->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource *source)
{
    m_link->SetDataSource(source);
    UpdateButtons();
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet buttons)
{
    m_visible = std::move(buttons);
    layoutButtons();
}

// The layout gives a hidden button no room, so the visible ones stretch over the full width; their
// order stays fixed whatever the set holds.
void TDBNavigator::layoutButtons()
{
    for (TNavButton *b : m_buttons)
        b->setVisible(m_visible.contains(b->Index()));
}

// Needs one entry per button, in TNavigateBtn order, because applyHints indexes the list without
// checking its length.
QStringList TDBNavigator::DefaultHints()
{
    return {QStringLiteral("Primer registro"),    QStringLiteral("Registro anterior"),
            QStringLiteral("Registro siguiente"), QStringLiteral("Último registro"),
            QStringLiteral("Insertar registro"),  QStringLiteral("Eliminar registro"),
            QStringLiteral("Editar registro"),    QStringLiteral("Guardar cambios"),
            QStringLiteral("Cancelar cambios"),   QStringLiteral("Actualizar datos"),
            QStringLiteral("Aplicar actualizaciones"), QStringLiteral("Cancelar actualizaciones")};
}

void TDBNavigator::SetHints(const QStringList &hints)
{
    m_hints = hints;
    applyHints();
}

// Hints go by position, and a missing or empty one falls back to the default: a list of an empty
// string and "Volver" changes only the second button's tooltip.
void TDBNavigator::applyHints()
{
    const QStringList defaults = DefaultHints();
    for (int i = 0; i < NavigateBtnCount; ++i) {
        const QString given = i < m_hints.size() ? m_hints[i] : QString();
        m_buttons[i]->setToolTip(given.isEmpty() ? defaults[i] : given);
    }
}

// UpdateButtons takes the navigator's own enabled state into account, so it has to run again when
// that changes.
void TDBNavigator::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange)
        UpdateButtons();
    QWidget::changeEvent(event);
}

// When `on` is false the later tests stop there, so a null ds is never dereferenced. An edit in
// progress counts as modifiable even if CanModify() is false, so it can still be posted or
// cancelled, but a read-only link turns both off. While editing on a writable link, Post, Cancel
// and Insert are enabled, and Edit and Refresh are not.
void TDBNavigator::UpdateButtons()
{
    TDataSet *ds = m_link->Active() ? m_link->DataSet() : nullptr;
    const bool on = isEnabled() && ds;
    const bool editing = on && m_link->Editing();
    const bool canModify = on && !m_link->ReadOnly() && (editing || ds->CanModify());
    const bool up = on && !ds->Bof();
    const bool down = on && !ds->Eof();
    const bool empty = on && ds->IsEmpty();
    m_buttons[nbFirst]->setEnabled(up);
    m_buttons[nbPrior]->setEnabled(up);
    m_buttons[nbNext]->setEnabled(down);
    m_buttons[nbLast]->setEnabled(down);
    m_buttons[nbInsert]->setEnabled(canModify);
    m_buttons[nbDelete]->setEnabled(canModify && !empty);
    m_buttons[nbEdit]->setEnabled(canModify && !editing);
    m_buttons[nbPost]->setEnabled(canModify && editing);
    m_buttons[nbCancel]->setEnabled(canModify && editing);
    m_buttons[nbRefresh]->setEnabled(on && !editing);
    m_buttons[nbApplyUpdates]->setEnabled(on && ds->UpdatesPending());
    m_buttons[nbCancelUpdates]->setEnabled(on && ds->UpdatesPending());
}

// Checks only for an active dataset, not whether the button is enabled. An exception from
// BeforeAction or from the dataset leaves before OnClick runs.
void TDBNavigator::BtnClick(TNavigateBtn button)
{
    TDataSet *ds = m_link->DataSet();
    if (!ds || !m_link->Active())
        return;
    if (BeforeAction)
        BeforeAction(this, button);
    switch (button) {
    case nbFirst: ds->First(); break;
    case nbPrior: ds->Prior(); break;
    case nbNext: ds->Next(); break;
    case nbLast: ds->Last(); break;
    case nbInsert: ds->Insert(); break;
    case nbEdit: ds->Edit(); break;
    case nbPost: ds->Post(); break;
    case nbCancel: ds->Cancel(); break;
    case nbRefresh: ds->Refresh(); break;
    case nbDelete:
        // Declining the question ends the click after BeforeAction has run but without OnClick.
        if (m_confirmDelete && !ConfirmDeleteRecord())
            return;
        ds->Delete();
        break;
    case nbApplyUpdates:
        if (auto *cds = dynamic_cast<TClientDataSet *>(ds))
            cds->ApplyUpdates();
        else
            ds->MergeChangeLog();
        break;
    case nbCancelUpdates: ds->CancelUpdates(); break;
    }
    UpdateButtons();
    if (OnClick)
        OnClick(this, button);
}

} // namespace zelto
