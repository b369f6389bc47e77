/*
 * Lists a program's saved graphs and lets the user either delete several or rename and redefine
 * one, depending on the mode given at construction. The list widget and m_lista are filled
 * together by Recargar, so a row number indexes both; the commands turn rows into graph numbers
 * that way and hand those to the store. Each command ends by reloading the list. Button clicks go
 * through ComandoGrafica, which shows thrown errors as messages, so the commands simply throw.
 */
#include "suite/siblings/grafica/DlgGraficas.h"

#include "platform/core/Exceptions.h"
#include "suite/siblings/grafica/FrmGrafica.h"
#include "ui_DlgGraficas.h"

#include <QMessageBox>
#include <QPushButton>

namespace zelto::grafica {

DlgGraficas::DlgGraficas(AlmacenGraficas &almacen, Modo modo, QWidget *parent)
    : QDialog(parent), ui(new Ui::DlgGraficas), m_almacen(almacen), m_modo(modo)
{
    ui->setupUi(this);
    const bool editar = modo == Modo::Editar;
    setObjectName(editar ? QStringLiteral("DlgEditarGraficas") : QStringLiteral("DlgEliminarGraficas"));
    setWindowTitle(editar ? QStringLiteral("Editar gráficas") : QStringLiteral("Eliminar gráficas"));
    ui->LblNombre->setVisible(editar);
    ui->EdtNombre->setVisible(editar);
    ui->BtnRenombrar->setVisible(editar);
    ui->BtnDefinicion->setVisible(editar);
    ui->BtnEliminar->setVisible(!editar);
    ui->LstGraficas->setSelectionMode(editar ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    // A public hook, so a caller can replace the question with its own answer. No is the default
    // button, so pressing Enter at once deletes nothing.
    Confirmar = [this](const QString &texto) {
        QMessageBox caja(QMessageBox::Question, windowTitle(), texto, QMessageBox::Yes | QMessageBox::No, this);
        caja.setObjectName(QStringLiteral("DlgZOprGraficaConfirmar"));
        caja.setDefaultButton(QMessageBox::No);
        return caja.exec() == QMessageBox::Yes;
    };
    // The row can be -1 while the list is being cleared or has no current item; the name box is
    // emptied then.
    connect(ui->LstGraficas, &QListWidget::currentRowChanged, this, [this](int fila) {
        ui->EdtNombre->setText(fila >= 0 && fila < m_lista.size() ? m_lista[fila].nombre : QString());
    });
    connect(ui->BtnEliminar, &QPushButton::clicked, this, [this] { ComandoGrafica(this, [this] { Eliminar(); }); });
    connect(ui->BtnRenombrar, &QPushButton::clicked, this, [this] { ComandoGrafica(this, [this] { Renombrar(); }); });
    connect(ui->BtnDefinicion, &QPushButton::clicked, this, [this] { ComandoGrafica(this, [this] { CambiarDefinicion(); }); });
    connect(ui->BtnCerrar, &QPushButton::clicked, this, &QDialog::accept);
    Recargar();
}

DlgGraficas::~DlgGraficas() { delete ui; }

void DlgGraficas::Recargar()
{
    // The position is kept, not the graph: with row 2 current and two graphs left, the clamp gives
    // row 1; on the first load -1 becomes 0.
    const int fila = ui->LstGraficas->currentRow();
    m_lista = m_almacen.Listar();
    ui->LstGraficas->clear();
    for (const GraficaGuardada &g : std::as_const(m_lista))
        ui->LstGraficas->addItem(QStringLiteral("%1 %2").arg(g.numero).arg(g.nombre));
    // An empty list must skip this, as std::clamp with an upper bound of -1 is undefined.
    if (!m_lista.isEmpty())
        ui->LstGraficas->setCurrentRow(std::clamp(fila, 0, int(m_lista.size()) - 1));
}

int DlgGraficas::numeroActual() const
{
    const int fila = ui->LstGraficas->currentRow();
    if (fila < 0 || fila >= m_lista.size())
        throw EConvertError(QStringLiteral("Seleccione una gráfica de la lista."));
    return m_lista[fila].numero;
}

void DlgGraficas::Eliminar()
{
    QVector<GraficaGuardada> elegidas;
    // Goes by the selection, not the current row, since several rows may be marked in delete mode.
    for (int i = 0; i < ui->LstGraficas->count(); ++i)
        if (ui->LstGraficas->item(i)->isSelected())
            elegidas << m_lista[i];
    if (elegidas.isEmpty())
        throw EConvertError(QStringLiteral("Seleccione una gráfica de la lista."));
    const QString texto = elegidas.size() == 1
                              ? QStringLiteral("¿Desea eliminar la gráfica \"%1 %2\"?").arg(elegidas[0].numero).arg(elegidas[0].nombre)
                              : QStringLiteral("¿Desea eliminar las %1 gráficas seleccionadas?").arg(elegidas.size());
    if (!Confirmar(texto))
        return;
    // The flag is set after each delete, so Cambio still tells the truth when a later one throws.
    for (const GraficaGuardada &g : std::as_const(elegidas)) {
        m_almacen.Eliminar(g.numero);
        m_cambio = true;
    }
    Recargar();
}

void DlgGraficas::Renombrar()
{
    const int numero = numeroActual();
    m_almacen.Actualizar(numero, ui->EdtNombre->text());
    m_cambio = true;
    Recargar();
}

void DlgGraficas::CambiarDefinicion()
{
    const GraficaGuardada g = m_almacen.Leer(numeroActual());
    DefinicionGrafica d = g.definicion.isEmpty() ? DefinicionGrafica() : DefinicionGrafica::FromJson(g.definicion);
    // Without the columns there is nothing to choose from, and saving would empty the definition.
    if (d.columnas.isEmpty())
        throw EConvertError(QStringLiteral("La gráfica \"%1\" no guarda las columnas de su selección: ábrala desde el menú, "
                                           "sobre los registros, y guárdela allí.").arg(g.nombre));
    // Without the selection at hand the graph window offers the columns the graph was saved with.
    FuenteMemoria columnas(d.columnas);
    // Declared after its source, so it is destroyed first and never outlives the columns it refers
    // to.
    FrmGrafica ventana(columnas, this);
    ventana.SetDefinicion(d);
    ventana.BtnGuardar->setText(QStringLiteral("Guardar definición"));
    // The references captured stay valid because exec blocks until the window closes. If the
    // update throws, accept is not reached and the window stays open with the choices intact.
    ventana.AlGuardar = [this, &g, &ventana](const DefinicionGrafica &nueva) {
        m_almacen.Actualizar(g.numero, g.nombre, nueva.ToJson());
        m_cambio = true;
        ventana.accept();
    };
    ventana.exec();
    Recargar();
}

} // namespace zelto::grafica
