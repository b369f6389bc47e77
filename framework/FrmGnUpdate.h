#pragma once
// TFrmGnUpdate: the group-update dialog. It lists the updatable columns of the master dataset (one row
// each: description, field, type letter and the value to set), lets the user find a column by its
// description and type values in the "VALOR" column only, and on "Si" hands back the changes, or the
// UPDATE statement for the selection of the master dataset. A value that does not read as its
// column's type keeps the dialog open with what was typed.

#include "framework/FormaMaestroGrupo.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QTableWidget;
class QToolButton;

namespace Ui {
class TFrmGnUpdate;
}

namespace zelto {

class TDataSet;

class TFrmGnUpdate : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmGnUpdate(QWidget *owner = nullptr);
    ~TFrmGnUpdate() override;

    //! Appends to the list one record per updatable column of the dataset (every field in order except
    //! COD_EMPR, ACT_USUA, ACT_HORA, ACT_ESTA, ADJ_GUID, CAS_CONT and calculated or lookup fields).
    //! `pBoUpperCase` has no effect.
    static void PLsGn_GenerarEstructura(const TDataSet *pQuery, TListaCampos &pLstCampos, bool pBoUpperCase = false);
    //! Releases every record of the list.
    static void PLsGn_LiberarEstructura(TListaCampos &pLstCampos);

    //! Shows the dialog filled from the list; true when the user confirmed with "Si", with the changes
    //! list ("FIELD=value,...") in `pArCamposCambio`.
    bool FboGn_EstructurarCambios(const TListaCampos &pArCamposUpdate, QString &pArCamposCambio, bool pBoUpperCase = false);
    //! Shows the dialog; when the user confirms, builds in `pSQL` the UPDATE for the selection of
    //! `pQuery` (its command text). True when a statement was built. `pArCamposBloqueo`, `PStUsuario` and
    //! `pBoUpperCase` do not influence the result.
    bool FboGn_EstructurarUpdate(const TListaCampos &pArCamposUpdate, const QStringList *pArCamposBloqueo,
                                 const TDataSet *pQuery, QString &pSQL, const QString &PStUsuario, bool pBoUpperCase = false);

    //! The rows the user gave a value, as confirmed with "Si" (field, type and the whole value).
    const TListaCampos &Cambios() const { return m_cambios; }
    //! The statement FboGn_EstructurarUpdate built, with its values and the text of the log row.
    const TSentenciaGrupo &Sentencia() const { return m_sentencia; }
    //! The changes list kept at "Si".
    const QString &CamposBloqueo() const { return FCAmposBloqueo; }

    // Components, by their names.
    QTableWidget *StrngGrdUpdate() const;
    QLineEdit *EdtCampos() const;
    QLabel *Label1() const;
    QToolButton *SpeedButton1() const;
    QToolButton *SpeedButton2() const;

    // Handlers (public so that tests can run them as the events would).
    void FormShow();
    //! Only the "VALOR" column can be selected.
    static bool StrngGrdUpdateSelectCell(int ACol, int ARow);
    void EdtCamposChange();
    void SpeedButton1Click();
    void SpeedButton2Click();

    //! The grid's columns.
    enum { ColDescripcion = 0, ColCampo = 1, ColTipo = 2, ColValor = 3 };

protected:
    void showEvent(QShowEvent *event) override;

private:
    void llenarGrilla(const TListaCampos &lista);
    void terminarEdicion();

    std::unique_ptr<Ui::TFrmGnUpdate> ui;
    TListaCampos m_lista;
    TListaCampos m_cambios;
    TSentenciaGrupo m_sentencia;
    QString FCAmposBloqueo;
};

} // namespace zelto
