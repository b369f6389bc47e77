#pragma once
// The graph window: the rows it is given drawn as a chart or laid out as a cube, redrawn as each choice
// changes; the picture saved as PNG, SVG or PDF, printed, the cube exported to .xlsx, and the graph's
// definition handed to whoever opened the window to be saved.

#include "suite/siblings/grafica/DefinicionGrafica.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPainter;
class QPrinter;
class QPushButton;
class QStackedWidget;
class QTableView;

QT_BEGIN_NAMESPACE
class QChart;
class QChartView;
QT_END_NAMESPACE

namespace Ui {
class FrmGrafica;
}

namespace zelto::grafica {

class ModeloCubo;

class FrmGrafica : public QDialog
{
    Q_OBJECT

public:
    //! `fuente` must outlive the window.
    explicit FrmGrafica(IFuenteGrafica &fuente, QWidget *parent = nullptr);
    ~FrmGrafica() override;

    //! Shows a saved definition. The columns it names that the rows lack are dropped from what is
    //! shown (the rest as it was) and answered, so the caller can name them to the user.
    QStringList SetDefinicion(const DefinicionGrafica &definicion);
    //! The choices on screen, with the rows' columns.
    DefinicionGrafica Definicion() const;

    //! Called by "Guardar gráfica" (the button shows only when set); errors reach the user as a message.
    std::function<void(const DefinicionGrafica &)> AlGuardar;

    //! Saves the view in front (chart or cube) as PNG, SVG or PDF, by the file's extension, whole or
    //! not at all. Errors: EInOutError.
    void GuardarImagen(const QString &archivo);
    //! Writes the cube (as shown: order and totals) to an .xlsx workbook, whole or not at all.
    void ExportarCubo(const QString &archivo);
    //! Prints the view in front on a printer already set up (the button asks the user for one first).
    void Imprimir(QPrinter &impresora);
    void MostrarCubo(bool cubo);
    bool CuboVisible() const;

    QChart *Grafica() const;
    ModeloCubo *Cubo() const { return m_modelo; }
    //! The line under the view: why the chart is empty, or what could not be drawn; empty when fine.
    QString Mensaje() const;

    // Controls, by the names tests and the saved layout use.
    QComboBox *CmbTipo, *CmbCategoria, *CmbAgrupacion, *CmbValorColumna, *CmbValorFuncion, *CmbSerie, *CmbAgrupacionSerie;
    QListWidget *LstValores;
    QPushButton *BtnAgregarValor, *BtnQuitarValor;
    QLineEdit *EdtTitulo, *EdtEjeX, *EdtEjeY;
    QCheckBox *ChkLeyenda;
    QComboBox *CmbCuboFila, *CmbCuboAgrFila, *CmbCuboColumna, *CmbCuboAgrColumna, *CmbCuboValor, *CmbCuboFuncion;
    QCheckBox *ChkTotales;
    QPushButton *BtnVista, *BtnGuardarImagen, *BtnImprimir, *BtnExportarXlsx, *BtnGuardar, *BtnCerrar;
    QTableView *TblCubo;

public slots:
    //! Redraws the view in front from the choices on screen.
    void Redibujar();

private:
    Ui::FrmGrafica *ui;
    void crearControles();
    void llenarColumnas();
    void agregarValor(const ValorGrafica &v);
    void ajustarFunciones(QComboBox *columna, QComboBox *funcion);
    void ajustarAgrupacion(QComboBox *columna, QComboBox *agrupacion);
    void dibujarGrafica(const DefinicionGrafica &d);
    void dibujarCubo(const DefinicionGrafica &d);
    void ponerAlDia();
    void pintar(QPainter &painter, const QRect &destino);
    void imprimir();
    void elegirArchivoImagen();
    void elegirArchivoXlsx();
    void guardar();

    IFuenteGrafica &m_fuente;
    QVector<ColumnaOrigen> m_columnas;
    QChartView *m_vista = nullptr;
    QStackedWidget *m_pila = nullptr;
    ModeloCubo *m_modelo = nullptr;
    QLabel *m_mensaje = nullptr;
    bool m_cargando = false;
    QStringList m_claveDatos;                 // the grouping m_datos was computed for
    std::unique_ptr<DatosGrafica> m_datos;
};

//! A message box of the library (objectName "DlgZOprGrafica").
void AvisarGrafica(QWidget *parent, const QString &texto);
//! A message that something went well (the information sign, not the warning one).
void InformarGrafica(QWidget *parent, const QString &texto);
//! The file name as the clerk typed it, with the extension of the chosen filter ("Imagen PNG (*.png)")
//! when he typed none.
QString ConExtensionDeFiltro(const QString &archivo, const QString &filtro);
//! Runs the command of a button: an error becomes a message to the user, a silent abort nothing.
void ComandoGrafica(QWidget *parent, const std::function<void()> &accion);

} // namespace zelto::grafica
