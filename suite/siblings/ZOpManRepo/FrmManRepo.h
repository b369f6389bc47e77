#pragma once
// TFrmManRepo ("Administrador de Reportes Dinámicos"): the stored dynamic reports of the programs the
// user may open, by program, with preview, export, import, copy and delete.

#include "suite/siblings/ZOpManRepo/ManRepo.h"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace Ui {
class TFrmManRepo;
}

namespace zelto {

class TFrmManRepo : public QDialog
{
    Q_OBJECT

public:
    TFrmManRepo(IRemoteServer *conexion, const QString &usuario, std::int16_t empresa, const QString &titulo, QWidget *parent = nullptr);
    ~TFrmManRepo() override;

    QTreeWidget *ArbReportes = nullptr;
    QLabel *LblNombre = nullptr;
    QLabel *LblNumero = nullptr;
    QLabel *LblAutor = nullptr;
    QLabel *LblFecha = nullptr;
    QPushButton *BtnVistaPrevia = nullptr;
    QPushButton *BtnExportar = nullptr;
    QPushButton *BtnImportar = nullptr;
    QComboBox *CmbDestino = nullptr;
    QPushButton *BtnCopiar = nullptr;
    QPushButton *BtnEliminar = nullptr;
    QPushButton *BtnCerrar = nullptr;

    //! Reads the list again, keeping the chosen report when it is still there.
    void Refrescar();
    //! Chooses a report in the list; false when it is not listed.
    bool Seleccionar(const QString &programa, int numero);
    std::optional<TReporteGuardado> Elegido() const;

    void BtnVistaPreviaClick();
    void BtnExportarClick();
    void BtnImportarClick();
    void BtnCopiarClick();
    void BtnEliminarClick();

private:
    std::unique_ptr<Ui::TFrmManRepo> ui;
    void mostrarElegido();
    //! The program of the chosen row (a report's or a program's own row).
    QString programaElegido() const;

    TManejadorReportes m_manejador;
    QString m_usuario;
    QString m_titulo;
    std::int16_t m_empresa;
    QVector<TReporteGuardado> m_reportes;
};

} // namespace zelto
