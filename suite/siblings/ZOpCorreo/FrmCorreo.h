#pragma once
// TFrmCorreo ("Correo Electrónico"): the compose window of the mail library. The selection is the
// master command text run through the caller's connection; the messages go by SMTP when the user's
// settings name a server, else to the desktop's mail client.

#include "suite/siblings/ZOpCorreo/Correo.h"

#include <QDialog>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace Ui {
class TFrmCorreo;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;

class TFrmCorreo : public QDialog
{
    Q_OBJECT

public:
    //! A column the mailed selection leaves out: the audit columns (ACT_*) and the workflow case.
    static bool EsColumnaDeAuditoria(const QString &campo);
    explicit TFrmCorreo(QWidget *parent = nullptr);
    ~TFrmCorreo() override;

    QLineEdit *EdtPara = nullptr;
    QLineEdit *EdtCopia = nullptr;
    QLineEdit *EdtOculta = nullptr;
    QComboBox *CmbColumnaPara = nullptr;
    QRadioButton *RbUnoATodos = nullptr;
    QRadioButton *RbPorRegistro = nullptr;
    QLineEdit *EdtAsunto = nullptr;
    QPlainTextEdit *MemCuerpo = nullptr;
    QListWidget *LstAdjuntos = nullptr;
    QPushButton *BtnAgregarAdjunto = nullptr;
    QPushButton *BtnQuitarAdjunto = nullptr;
    QCheckBox *ChkSeleccionXlsx = nullptr;
    //! A dynamic report of the program, attached as a PDF of the selection.
    QComboBox *CmbReportePdf = nullptr;
    QLabel *LblClave = nullptr;
    QLineEdit *EdtClave = nullptr;
    QPushButton *BtnVistaPrevia = nullptr;
    QPushButton *BtnEnviar = nullptr;
    QPushButton *BtnCerrar = nullptr;
    QPushButton *BtnServidor = nullptr;
    SClientDataSet *QryCorreo = nullptr;

    //! Opens the selection (`pStComando` through `pConexion`) and prepares the window. `etiquetas`: the
    //! caller's grid headings by field name (see ZOPCORREO_ETIQUETAS); the selection's workbook then
    //! has only those fields, under those headings.
    void Iniciar(IRemoteServer *pConexion, const QString &pStCodiProg, const QString &pStCodiUsua, const QString &pStComando,
                 const std::optional<QVariantMap> &etiquetas = std::nullopt);

    //! The messages the window would send now (attachments not yet written).
    QVector<TMensajeCorreo> ConstruirMensajes();
    //! The first messages merged, as the preview shows them.
    QString TextoVistaPrevia(int cuantos = 3);
    void BtnVistaPreviaClick();
    void BtnEnviarClick();
    void BtnAgregarAdjuntoClick();
    void BtnQuitarAdjuntoClick();
    //! "&Servidor...": the user's SMTP settings.
    void BtnServidorClick();

    const TLoteCorreo &Lote() const { return m_lote; }

    //! The SMTP password of this session (memory only, shared by the windows of the process).
    static QString &ClaveSesion();

private:
    std::unique_ptr<Ui::TFrmCorreo> ui;
    //! The selection as a workbook in a private temporary folder.
    TAdjunto SeleccionXlsx();
    //! The chosen dynamic report laid out on the selection, as a PDF in the temporary folder.
    TAdjunto ReportePdf(int numero, const QString &nombre);
    QString carpetaTemporal();
    void actualizarClave();

    QString m_programa;
    QString m_usuario;
    TLoteCorreo m_lote;
    std::unique_ptr<QTemporaryDir> m_temporal;
};

} // namespace zelto
