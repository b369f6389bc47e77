#pragma once
// The capture dialog: the list a lookup button (TZPField) runs its query into. The user searches it
// incrementally or by value, or gives criteria by example, and on acceptance the chosen row's columns
// are written into the target dataset's current record. One instance serves every lookup.

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace Ui {
class TCaptura;
}

namespace zelto {

class IRemoteServer;
class SClientDataSet;
class TDataSet;
class TDataSource;
class TDBGrid;
class TZNavegador;
class TZPField;
class TZSDBQbe;
class TZsCmbCodigo;

class TCaptura : public QDialog
{
    Q_OBJECT

public:
    explicit TCaptura(QWidget *owner = nullptr);
    ~TCaptura() override;

    //! Runs the lookup the button describes; true when a row was accepted.
    bool EjecutarCaptura(TZPField *boton);
    //! Runs a lookup; on acceptance `valores` receives the chosen row's values of `variables`.
    bool MostrarCaptura(IRemoteServer *servidor, TDataSet *destino, const QStringList &sql,
                        const QStringList &variables, const QStringList &destinos, QStringList &valores,
                        const QStringList &titulos, const QString &titulo);

    // The dialog's components, by their names.
    SClientDataSet *CdsTmp() const { return m_cdsTmp; }
    TDataSource *Datos1() const { return m_datos1; }
    TZsCmbCodigo *CmbCampos() const;
    QLineEdit *edtBusqueda() const;
    QLineEdit *edtValor() const;
    QToolButton *SpeedButton1() const;
    TDBGrid *DBGrid1() const;
    TZNavegador *Navegador() const;
    QPushButton *BitBtnAceptar() const;
    QPushButton *BitBtnCancelar() const;
    TZSDBQbe *ZSDBQbe1() const;
    QLabel *LblVersion() const;

    // Handlers (public so that the screens' tests can run them as the events would).
    void FormShow();
    void CdsTmpAfterOpen(TDataSet *dataSet);
    void Datos1DataChange();
    void CmbCamposClick();
    void edtBusquedaKeyPress();
    void edtBusquedaChange();
    void SpeedButton1Click();
    void DBGrid1DblClick();
    void BitBtnAceptarClick();

    //! "Versión yy.0 yyyy" for a year.
    static QString TextoVersion(int anio);

protected:
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TCaptura> ui;
    SClientDataSet *m_cdsTmp = nullptr;
    TDataSource *m_datos1 = nullptr;

    bool FBoAbrir = true;
    QStringList FVariables;
    QStringList FValores;
    QStringList FDestino;
    QPointer<TDataSet> FDataSet;
    bool m_cambiandoBusqueda = false;
};

// The unit's values: the lookup being served, its titles, how it was accepted and the search text
// before the last key press. Cleared when the module unloads (LimpiarCaptura).
extern QPointer<TZPField> CampoCaptura;
extern QStringList TitulosCaptura;
extern bool AceptadoPorDobleClic;
extern QString UltimaBusqueda;
void LimpiarCaptura();

} // namespace zelto
