#include "suite/siblings/ZOpManRepo/FrmManRepo.h"
#include "ui_FrmManRepo.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/report/DataSetReportSource.h"
#include "platform/report/Report.h"
#include "platform/report/ReportPreview.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "tools/ReporteDinamico.h"
#include "tools/UDRepor.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include "platform/ui/ColumnasAlTexto.h"

namespace zelto {

namespace {
constexpr int kRolPrograma = Qt::UserRole;
// Program nodes carry number 0 and report nodes the report's number; that is how the code tells
// the two apart.
constexpr int kRolNumero = Qt::UserRole + 1;
const QString kFiltro = QStringLiteral("Definición de reporte dinámico (*.zrd)|*.zrd|Todos los archivos|*");
} // namespace

TFrmManRepo::TFrmManRepo(IRemoteServer *conexion, const QString &usuario, std::int16_t empresa, const QString &titulo, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TFrmManRepo>()), m_manejador(conexion, usuario), m_usuario(usuario), m_titulo(titulo), m_empresa(empresa)
{
    ui->setupUi(this);
    ArbReportes = ui->ArbReportes;
    LblNombre = ui->LblNombre;
    LblNumero = ui->LblNumero;
    LblAutor = ui->LblAutor;
    LblFecha = ui->LblFecha;
    BtnVistaPrevia = ui->BtnVistaPrevia;
    BtnExportar = ui->BtnExportar;
    BtnImportar = ui->BtnImportar;
    CmbDestino = ui->CmbDestino;
    BtnCopiar = ui->BtnCopiar;
    BtnEliminar = ui->BtnEliminar;
    BtnCerrar = ui->BtnCerrar;
    // "ZBiEmple - Datos del empleado" and every report name read whole; the tree scrolls sideways.
    ColumnasAlTexto(*ArbReportes);

    connect(ArbReportes, &QTreeWidget::currentItemChanged, this, guarded([this] { mostrarElegido(); }, ArbReportes));
    connect(BtnVistaPrevia, &QPushButton::clicked, this, guarded([this] { BtnVistaPreviaClick(); }, BtnVistaPrevia));
    connect(BtnExportar, &QPushButton::clicked, this, guarded([this] { BtnExportarClick(); }, BtnExportar));
    connect(BtnImportar, &QPushButton::clicked, this, guarded([this] { BtnImportarClick(); }, BtnImportar));
    connect(BtnCopiar, &QPushButton::clicked, this, guarded([this] { BtnCopiarClick(); }, BtnCopiar));
    connect(BtnEliminar, &QPushButton::clicked, this, guarded([this] { BtnEliminarClick(); }, BtnEliminar));
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::reject);

    for (const TProgramaPermitido &p : m_manejador.Programas())
        CmbDestino->addItem(p.codigo + QStringLiteral(" - ") + p.nombre, p.codigo);
    Refrescar();
}

TFrmManRepo::~TFrmManRepo() = default;

void TFrmManRepo::Refrescar()
{
    // Both values are taken before the reload, because Elegido looks in the tree and in
    // m_reportes, which are replaced below.
    const std::optional<TReporteGuardado> antes = Elegido();
    const QString programaAntes = programaElegido();
    m_reportes = m_manejador.Reportes();
    // Clearing the tree and choosing an item would otherwise emit currentItemChanged during the
    // rebuild; the details are shown once, by the call at the end.
    const QSignalBlocker bloqueo(ArbReportes);
    ArbReportes->clear();
    for (const TProgramaPermitido &p : m_manejador.Programas()) {
        auto *nodo = new QTreeWidgetItem(ArbReportes, {p.codigo + QStringLiteral(" - ") + p.nombre});
        nodo->setData(0, kRolPrograma, p.codigo);
        nodo->setData(0, kRolNumero, 0);
        // Only reports of a permitted program get a node; others in m_reportes stay out of the
        // tree.
        for (const TReporteGuardado &r : std::as_const(m_reportes))
            if (r.programa == p.codigo) {
                auto *hoja = new QTreeWidgetItem(nodo, {r.nombre, QString::number(r.numero)});
                hoja->setData(0, kRolPrograma, r.programa);
                hoja->setData(0, kRolNumero, r.numero);
            }
        nodo->setExpanded(true);
    }
    // The same report is chosen again if it still exists. After report 7 is deleted, the search
    // for 7 fails and the node of its program is chosen through number 0.
    if (!(antes && Seleccionar(antes->programa, antes->numero)) && !programaAntes.isEmpty())
        Seleccionar(programaAntes, 0);
    mostrarElegido();
}

// Searches only the tree, so a new report is found only after Refrescar. Number 0 means the
// program's own node, and program codes compare without regard to case. When nothing matches, the
// result is false and the current item stays as it was.
bool TFrmManRepo::Seleccionar(const QString &programa, int numero)
{
    for (int i = 0; i < ArbReportes->topLevelItemCount(); ++i) {
        QTreeWidgetItem *nodo = ArbReportes->topLevelItem(i);
        if (nodo->data(0, kRolPrograma).toString().compare(programa, Qt::CaseInsensitive) != 0)
            continue;
        if (numero == 0) {
            ArbReportes->setCurrentItem(nodo);
            return true;
        }
        for (int j = 0; j < nodo->childCount(); ++j)
            if (nodo->child(j)->data(0, kRolNumero).toInt() == numero) {
                ArbReportes->setCurrentItem(nodo->child(j));
                return true;
            }
    }
    return false;
}

// Returns a copy, so a handler can go on using it after Refrescar has replaced m_reportes. Gives
// nothing for a program node or when there is no current item.
std::optional<TReporteGuardado> TFrmManRepo::Elegido() const
{
    const QTreeWidgetItem *item = ArbReportes ? ArbReportes->currentItem() : nullptr;
    if (!item || item->data(0, kRolNumero).toInt() == 0)
        return std::nullopt;
    for (const TReporteGuardado &r : m_reportes)
        if (r.programa == item->data(0, kRolPrograma).toString() && r.numero == item->data(0, kRolNumero).toInt())
            return r;
    return std::nullopt;
}

// Works on both kinds of node, since a report node carries the code of its program too.
QString TFrmManRepo::programaElegido() const
{
    const QTreeWidgetItem *item = ArbReportes ? ArbReportes->currentItem() : nullptr;
    return item ? item->data(0, kRolPrograma).toString() : QString();
}

void TFrmManRepo::mostrarElegido()
{
    const std::optional<TReporteGuardado> r = Elegido();
    LblNombre->setText(r ? r->nombre : QString());
    LblNumero->setText(r ? QString::number(r->numero) : QString());
    LblAutor->setText(r ? r->autor : QString());
    LblFecha->setText(r ? FormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn"), r->fecha) : QString());
    // These four act on a report, while import needs only a program and so stays available on a
    // program node.
    for (QPushButton *b : {BtnVistaPrevia, BtnExportar, BtnCopiar, BtnEliminar})
        b->setEnabled(r.has_value());
    BtnImportar->setEnabled(!programaElegido().isEmpty());
}

void TFrmManRepo::BtnVistaPreviaClick()
{
    const std::optional<TReporteGuardado> r = Elegido();
    if (!r)
        return;
    const QByteArray plano = m_manejador.Definicion(r->programa, r->numero);
    TManejadorReportes::ComprobarDefinicion(plano, QStringLiteral("El reporte \"%1\"").arg(r->nombre));
    // The report sees the company row; the program's own data are its program's to give.
    SClientDataSet empresa;
    empresa.SetProviderName(QStringLiteral("DtsGnEmpre"));
    empresa.SetRemoteServer(m_manejador.Conexion());
    AbrirEmpresaReporte(empresa, m_empresa);
    // Left unopened: it only gives the report's data source something to bind to, with no records
    // behind it.
    SClientDataSet sinDatos;
    TDataSetReportSource fuenteEmpresa(&empresa), fuenteDatos(&sinDatos);
    TReport reporte;
    reporte.LoadFromBytes(plano);
    reporte.SetDataSource(kDsQryGnEmpre, &fuenteEmpresa);
    reporte.SetDataSource(kDsQryDatos, &fuenteDatos);
    PrepararReporteDinamico(reporte, {m_usuario, r->programa, m_titulo});
    TReportPreview::Show(reporte, this);
}

void TFrmManRepo::BtnExportarClick()
{
    const std::optional<TReporteGuardado> r = Elegido();
    if (!r)
        return;
    TFileDialogOptions o;
    o.Title = QStringLiteral("Exportar la definición del reporte");
    o.DefaultExt = QStringLiteral("zrd");
    o.Filter = kFiltro;
    o.FileName = r->nombre + QStringLiteral(".zrd");
    const QString archivo = SaveFileName(o);
    if (archivo.isEmpty())
        return;
    m_manejador.Exportar(r->programa, r->numero, archivo);
    MessageBox(QStringLiteral("Se exportó el reporte \"%1\" a %2.").arg(r->nombre, archivo), m_titulo, MB_OK | MB_ICONINFORMATION);
}

void TFrmManRepo::BtnImportarClick()
{
    const QString programa = programaElegido();
    if (programa.isEmpty())
        return;
    TFileDialogOptions o;
    o.Title = QStringLiteral("Importar una definición de reporte");
    o.Filter = kFiltro;
    const QString archivo = OpenFileName(o);
    if (archivo.isEmpty())
        return;
    // completeBaseName drops only the last suffix: "ventas.norte.zrd" gives "ventas.norte". The
    // number returned is what finds the new report in the rebuilt tree.
    const int numero = m_manejador.Importar(archivo, programa, QFileInfo(archivo).completeBaseName());
    Refrescar();
    // Refrescar has restored the old selection and released its signal block, so moving to the new
    // report here also updates the labels and buttons.
    Seleccionar(programa, numero);
}

void TFrmManRepo::BtnCopiarClick()
{
    const std::optional<TReporteGuardado> r = Elegido();
    // The code comes from the item data, since the visible text also holds the program's name. An
    // empty box gives an empty code, and nothing is copied.
    const QString destino = CmbDestino->currentData().toString();
    if (!r || destino.isEmpty())
        return;
    if (MessageBox(QStringLiteral("¿Copiar el reporte \"%1\" al programa %2?").arg(r->nombre, destino), m_titulo,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int numero = m_manejador.Copiar(r->programa, r->numero, destino);
    Refrescar();
    // Moves the selection from the original to its copy under the target program.
    Seleccionar(destino, numero);
}

void TFrmManRepo::BtnEliminarClick()
{
    const std::optional<TReporteGuardado> r = Elegido();
    if (!r)
        return;
    // The question of the dynamic reports' delete dialog, word for word.
    if (MessageBox(QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"), m_titulo,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    m_manejador.Eliminar(r->programa, r->numero);
    // The deleted report is still the current item here, so Refrescar no longer finds it and falls
    // back to its program.
    Refrescar();
}

} // namespace zelto
