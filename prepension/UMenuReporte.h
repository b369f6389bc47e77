#pragma once
// TFrmMenuReporte ("Menu Informes"): the small dialog that chooses the pre-pension report and its
// cut-off date, and whether the report records a consultation for every employee it lists.

#include "platform/core/DateTime.h"
#include "prepension/INmDipreContexto.h"

#include <QDialog>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QGroupBox;

namespace Ui {
class TFrmMenuReporte;
}

namespace zelto {

class TZsFecha;

class TFrmMenuReporte : public QDialog, public INmDipreReporteContexto
{
    Q_OBJECT

public:
    explicit TFrmMenuReporte(QWidget *parent = nullptr);
    ~TFrmMenuReporte() override;

    // ---- Components (objectName = component name) -------------------------------------------------
    QLabel *Image1 = nullptr;
    QLabel *Label4 = nullptr;
    QGroupBox *RdGrpOpcMenu = nullptr;
    QCheckBox *ChkActualizar = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *EdtFecha = nullptr;
    TZsFecha *ZsFecha = nullptr;
    QPushButton *BitBtnCancelar = nullptr;
    QPushButton *BitBtnOk = nullptr;
    QLabel *LblHorizonte = nullptr;
    QLineEdit *EdtHorizonte = nullptr;   //!< the projection's horizon in years (item 3)

    //! The selected item of the radio group (0 standard, 1 pre-pension, 2 shared pension, 3 projection,
    //! 4 the notification job's last notices).
    int ItemIndex() const;
    void SetItemIndex(int index);

    // ---- Handlers ---------------------------------------------------------------------------------
    //! Today's date in the edit and the picker.
    void FormShow(QObject *Sender);
    //! The cut-off controls show for items 1 and 2 only.
    void RdGrpOpcMenuClick(QObject *Sender);
    //! The picked date goes into the edit (nothing when none was picked).
    void ZsFecha1Click(QObject *Sender);
    //! Takes the cut-off date and closes with OK; a missing or bad date fails with its message and the
    //! dialog stays open, the date as it was.
    void BitBtnOkClick(QObject *Sender);

    // ---- INmDipreReporteContexto ------------------------------------------------------------------
    bool ChkActualizarMarcado() const override;
    QString EdtFechaTexto() const override;
    TDateTime gDtFecha() const override { return m_gDtFecha; }
    bool MostrarDialogo() override;
    int OpcionReporte() const override { return ItemIndex(); }
    int HorizonteAnos() const override { return m_horizonte; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TFrmMenuReporte> ui;
    QButtonGroup *m_opciones = nullptr;
    TDateTime m_gDtFecha = 0;
    bool m_fechaAceptada = false;
    int m_horizonte = 3;
};

} // namespace zelto
