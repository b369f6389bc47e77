#include "prepension/UMenuReporte.h"
#include "ui_UMenuReporte.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/maker/TZsFecha.h"
#include "prepension/AvisosNmDipre.h"
#include "prepension/ProyeccionNmDipre.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace zelto {

TFrmMenuReporte::TFrmMenuReporte(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmMenuReporte>())
{
    ui->setupUi(this);
    // No title-bar buttons: the dialog closes through its own two buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    Image1 = ui->Image1;
    Label4 = ui->Label4;
    RdGrpOpcMenu = ui->RdGrpOpcMenu;
    ChkActualizar = ui->ChkActualizar;
    Label1 = ui->Label1;
    EdtFecha = ui->EdtFecha;
    ZsFecha = ui->ZsFecha;
    BitBtnCancelar = ui->BitBtnCancelar;
    BitBtnOk = ui->BitBtnOk;
    LblHorizonte = ui->LblHorizonte;
    EdtHorizonte = ui->EdtHorizonte;
    Image1->setPixmap(ZeltoBitmap(QStringLiteral("zelto")));

    m_opciones = new QButtonGroup(this);
    m_opciones->addButton(ui->RdGrpOpcMenuItem0, 0);
    m_opciones->addButton(ui->RdGrpOpcMenuItem1, 1);
    m_opciones->addButton(ui->RdGrpOpcMenuItem2, 2);
    m_opciones->addButton(ui->RdGrpOpcMenuItem3, 3);
    m_opciones->addButton(ui->RdGrpOpcMenuItem4, kOpcionUltimosAvisos);
    // Toggled rather than clicked: the arrow keys move the choice too.
    connect(m_opciones, &QButtonGroup::idToggled, this, guarded([this](int, bool checked) {
                if (checked)
                    RdGrpOpcMenuClick(RdGrpOpcMenu);
            }, this));
    ZsFecha->OnClick = [this](QObject *sender) { ZsFecha1Click(sender); };
    // What is typed in the edit is what the picker holds: the date is read from the picker, and a
    // typed date must not be silently replaced by the one shown when the dialog opened.
    connect(EdtFecha, &QLineEdit::textEdited, this, [this](const QString &text) { ZsFecha->SetText(text); });
    connect(BitBtnOk, &QPushButton::clicked, this, [this] {
        // A refusal leaves the dialog open and in front (the message box hands the activation to the
        // window behind it), with what the user typed, to be corrected.
        if (!runGuarded([this] { BitBtnOkClick(BitBtnOk); }, this) && isVisible()) {
            raise();
            activateWindow();
            EdtFecha->setFocus();
        }
    });
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    RdGrpOpcMenuClick(RdGrpOpcMenu);
}

TFrmMenuReporte::~TFrmMenuReporte() = default;

int TFrmMenuReporte::ItemIndex() const { return m_opciones->checkedId(); }

void TFrmMenuReporte::SetItemIndex(int index)
{
    if (QAbstractButton *button = m_opciones->button(index))
        button->setChecked(true);
}

void TFrmMenuReporte::showEvent(QShowEvent *event)
{
    if (QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    runGuarded([this] { FormShow(this); }, this);
    QDialog::showEvent(event);
}

void TFrmMenuReporte::FormShow(QObject *)
{
    const QString today = DateToStr(Date());
    EdtFecha->setText(today);
    ZsFecha->SetText(today);
}

void TFrmMenuReporte::RdGrpOpcMenuClick(QObject *)
{
    // The last notices print as the job told them: no cut-off of their own.
    const bool corte = ItemIndex() != 0 && ItemIndex() != kOpcionUltimosAvisos;
    // The projection records nothing: it has the cut-off and its horizon instead of the box.
    const bool proyeccion = ItemIndex() == 3;
    ChkActualizar->setVisible(corte && !proyeccion);
    if (proyeccion || ItemIndex() == kOpcionUltimosAvisos)
        ChkActualizar->setChecked(false);
    Label1->setVisible(corte);
    EdtFecha->setVisible(corte);
    ZsFecha->setVisible(corte);
    LblHorizonte->setVisible(proyeccion);
    EdtHorizonte->setVisible(proyeccion);
}

void TFrmMenuReporte::ZsFecha1Click(QObject *)
{
    if (ZsFecha->Text() != TZsFecha::SinFecha())
        EdtFecha->setText(ZsFecha->Text());
}

void TFrmMenuReporte::BitBtnOkClick(QObject *)
{
    const bool vacia = EdtFecha->text().trimmed().isEmpty();
    TDateTime fecha = m_gDtFecha;
    // A horizon that is not a whole number of years from 1 to 10 stops here, nothing changed.
    const int horizonte = ItemIndex() == 3 ? LeerHorizonte(EdtHorizonte->text()) : m_horizonte;
    if (ChkActualizar->isChecked()) {
        if (vacia)
            throw Exception(QStringLiteral("Ingrese Fecha Corte"));
        if (!TryStrToDate(ZsFecha->Text(), fecha))
            throw Exception(QStringLiteral("El formato de la fecha no es válido"));
    } else if (!vacia) {
        // The platform's own conversion error, naming what the user typed rather than the picker's
        // "Unknown" (the picker holds no date only when the edit's text is none).
        fecha = ZsFecha->HasDate() ? ZsFecha->Date() : StrToDate(EdtFecha->text().trimmed());
    } else if (ItemIndex() != 0 && ItemIndex() != kOpcionUltimosAvisos && !m_fechaAceptada) {
        // No date now and none accepted before: the report would run as of day 0 of the calendar.
        throw Exception(QStringLiteral("Ingrese Fecha Corte"));
    }
    m_gDtFecha = fecha;
    m_horizonte = horizonte;
    m_fechaAceptada = m_fechaAceptada || !vacia;
    accept();
}

bool TFrmMenuReporte::ChkActualizarMarcado() const { return ChkActualizar->isChecked(); }

QString TFrmMenuReporte::EdtFechaTexto() const { return EdtFecha->text(); }

bool TFrmMenuReporte::MostrarDialogo()
{
    // Every opening starts from today's date: a dialog left showing would not run its show handler.
    if (isVisible())
        hide();
    // Kept above the window it was opened from (the window manager stacks it with it), without that
    // window owning it.
    if (QWidget *ventana = QApplication::activeWindow(); ventana && ventana != this && ventana->windowHandle()) {
        winId();
        if (windowHandle())
            windowHandle()->setTransientParent(ventana->windowHandle());
    }
    return exec() == QDialog::Accepted;
}

} // namespace zelto
