// TFrmGnUpdate: the group-update dialog (layout in FrmGnUpdate.ui).
#include "framework/FrmGnUpdate.h"

#include "ui_FrmGnUpdate.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>

namespace zelto {

namespace {

//! The fixed cells' colour (the description column), as a string grid paints them.
const QColor kColorFijo(0xF0, 0xF0, 0xF0);

} // namespace

// Sets up the fixed parts of the dialog once; rows and results are renewed by `llenarGrilla` at
// each use, so one instance can be run several times.
TFrmGnUpdate::TFrmGnUpdate(QWidget *owner) : QDialog(owner), ui(std::make_unique<Ui::TFrmGnUpdate>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::MSWindowsFixedSizeDialogHint);
    // Must follow `setupUi`, which gives the dialog its designed size; that size is then frozen.
    setFixedSize(size());
    QTableWidget *grid = ui->StrngGrdUpdate;
    // The widths add up to 573 pixels (226 + 127 + 42 + 178) and the header mode below keeps the
    // user from changing them.
    for (const auto &[columna, ancho] : {std::pair{0, 226}, {1, 127}, {2, 42}, {3, 178}})
        grid->setColumnWidth(columna, ancho);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(20);
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxQuestion).pixmap(32, 32));
    ui->SpeedButton1->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    ui->SpeedButton2->setIcon(style()->standardIcon(QStyle::SP_DialogNoButton));
    connect(ui->EdtCampos, &QLineEdit::textChanged, this, guarded([this] { EdtCamposChange(); }, ui->EdtCampos));
    connect(ui->SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }, ui->SpeedButton1));
    connect(ui->SpeedButton2, &QToolButton::clicked, this, guarded([this] { SpeedButton2Click(); }, ui->SpeedButton2));
}

TFrmGnUpdate::~TFrmGnUpdate() = default;

QTableWidget *TFrmGnUpdate::StrngGrdUpdate() const { return ui->StrngGrdUpdate; }
QLineEdit *TFrmGnUpdate::EdtCampos() const { return ui->EdtCampos; }
QLabel *TFrmGnUpdate::Label1() const { return ui->Label1; }
QToolButton *TFrmGnUpdate::SpeedButton1() const { return ui->SpeedButton1; }
QToolButton *TFrmGnUpdate::SpeedButton2() const { return ui->SpeedButton2; }

// Appends one entry per updatable field and does not empty the list first, so a caller that reuses
// it must clear it. A null query adds nothing.
void TFrmGnUpdate::PLsGn_GenerarEstructura(const TDataSet *pQuery, TListaCampos &pLstCampos, bool pBoUpperCase)
{
    (void)pBoUpperCase;
    if (!pQuery)
        return;
    static const QStringList excluidos = {QStringLiteral("COD_EMPR"), QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                          QStringLiteral("ACT_ESTA"), QStringLiteral("ADJ_GUID"), QStringLiteral("CAS_CONT")};
    for (TField *f : pQuery->Fields) {
        // Names are compared in capitals, so `cod_empr` is excluded as well, while accepted names
        // keep their own case. Calculated and lookup fields are left out because they are not
        // columns of the table to be updated.
        if (excluidos.contains(f->FieldName().toUpper()) || f->Calculated() || f->Lookup())
            continue;
        TArregloCampos c;
        c.lStNombCampo = f->FieldName();
        c.lStDescCampo = f->DisplayLabel();
        c.lStTipoCampo = LetraTipoCampo(f->DataType());
        c.lFtTipoDato = f->DataType();
        pLstCampos.append(c);
    }
}

void TFrmGnUpdate::PLsGn_LiberarEstructura(TListaCampos &pLstCampos) { pLstCampos.clear(); }

void TFrmGnUpdate::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example on restoring a minimised window.
    // Ignoring them keeps the dialog where the user moved it.
    if (event->spontaneous())
        return;
    runGuarded([this] { FormShow(); }, this);
}

void TFrmGnUpdate::FormShow()
{
    setWindowTitle(QStringLiteral("Zelto ") + QString::number(QDate::currentDate().year()) + QStringLiteral(" - Actualización en Grupo."));
    // Centres on the area free of taskbars. With 1920 x 1040 available from 0,0 and a dialog of
    // 600 x 400, the centres are 959,519 and 299,199, which puts the corner at 660,320.
    if (QScreen *pantalla = screen())
        move(pantalla->availableGeometry().center() - rect().center());
}

// Decides by column alone: the field name and type cannot be selected, the description and the
// value can.
bool TFrmGnUpdate::StrngGrdUpdateSelectCell(int ACol, int ARow)
{
    (void)ARow;
    return ACol != ColCampo && ACol != ColTipo;
}

void TFrmGnUpdate::llenarGrilla(const TListaCampos &lista)
{
    // Grid row `i` and `m_lista[i]` describe the same field; `SpeedButton1Click` relies on that
    // pairing, so rows must not be sorted or removed. The earlier results are cleared here, so a
    // cancelled run leaves none behind.
    m_lista = lista;
    m_cambios.clear();
    m_sentencia = TSentenciaGrupo();
    FCAmposBloqueo.clear();
    QTableWidget *grid = ui->StrngGrdUpdate;
    grid->setHorizontalHeaderLabels({QStringLiteral("DESCRIPCION"), QStringLiteral("CAMPO"), QStringLiteral("TIPO"), QStringLiteral("VALOR")});
    grid->clearContents();
    grid->setRowCount(int(lista.size()));
    for (int i = 0; i < lista.size(); ++i) {
        const TArregloCampos &c = lista.at(i);
        // The order of these texts is the order of the columns and must match the headers above
        // and the `Col...` constants.
        const QString textos[] = {c.lStDescCampo, c.lStNombCampo, c.lStTipoCampo, c.lStValoCampo};
        for (int col = 0; col < 4; ++col) {
            auto *item = new QTableWidgetItem(textos[col]);
            if (col == ColValor) {
                item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
            } else {
                // Cells that cannot be selected are skipped by clicks, arrows and Tab alike; the text
                // keeps its normal colour.
                item->setFlags(StrngGrdUpdateSelectCell(col, i + 1) ? Qt::ItemIsEnabled : Qt::NoItemFlags);
                item->setForeground(QApplication::palette().text());
                if (col == ColDescripcion)
                    item->setBackground(kColorFijo);
            }
            grid->setItem(i, col, item);
        }
    }
    if (!lista.isEmpty())
        grid->setCurrentCell(0, ColValor);
}

// Jumps to the first row whose description contains the text, in any case. An emptied box matches
// every description and so returns to the first row; with no match the current cell stays put.
void TFrmGnUpdate::EdtCamposChange()
{
    const QString buscado = ui->EdtCampos->text();
    QTableWidget *grid = ui->StrngGrdUpdate;
    for (int fila = 0; fila < grid->rowCount(); ++fila) {
        const QTableWidgetItem *d = grid->item(fila, ColDescripcion);
        if (d && d->text().contains(buscado, Qt::CaseInsensitive)) {
            grid->scrollToItem(grid->item(fila, ColValor), QAbstractItemView::PositionAtTop);
            grid->setCurrentCell(fila, ColValor);
            return;
        }
    }
}

void TFrmGnUpdate::terminarEdicion()
{
    // A value still in its editor counts as typed: the view commits an open editor when its current
    // cell changes, also when the focus never left it.
    QTableWidget *grid = ui->StrngGrdUpdate;
    const QModelIndex actual = grid->currentIndex();
    if (!actual.isValid())
        return;
    // Stepping to the description and back is what changes the current cell and so commits the
    // editor; the user ends up on the same cell.
    grid->setCurrentIndex(grid->model()->index(actual.row(), ColDescripcion));
    grid->setCurrentIndex(actual);
}

// Collects the filled rows and closes the dialog only if all of them convert. Results are stored
// after the loop, so a bad value leaves `m_cambios` and `FCAmposBloqueo` as they were.
void TFrmGnUpdate::SpeedButton1Click()
{
    ui->EdtCampos->setFocus();
    terminarEdicion();
    QTableWidget *grid = ui->StrngGrdUpdate;
    TListaCampos cambios;
    for (int fila = 0; fila < grid->rowCount() && fila < m_lista.size(); ++fila) {
        const QTableWidgetItem *v = grid->item(fila, ColValor);
        TArregloCampos c = m_lista.at(fila);
        c.lStValoCampo = v ? v->text() : QString();
        // A blank value means "leave this field alone", not "empty it": with the values "", "12"
        // and "  " only the second row becomes a change.
        if (Trim(c.lStValoCampo).isEmpty())
            continue;
        try {
            // The converted value is not used; the call is there to throw when the text does not
            // fit the field's type.
            ValorTipadoCampo(c, Trim(c.lStValoCampo));
        } catch (const EConvertError &) {
            // Takes the user to the offending cell before the error is shown. `done` is not
            // reached, so the dialog stays open for a correction.
            grid->setCurrentCell(fila, ColValor);
            throw;
        }
        cambios.append(c);
    }
    if (cambios.isEmpty())
        throw Exception(QStringLiteral("No Existen Modificaciones Para Actualizar!!!"));
    m_cambios = cambios;
    FCAmposBloqueo = ListaDeCambios(cambios);
    done(mrYes);
}

void TFrmGnUpdate::SpeedButton2Click() { done(mrCancel); }

// On anything but `mrYes`, closing the window included, it returns false and `pArCamposCambio`
// keeps what the caller had in it.
bool TFrmGnUpdate::FboGn_EstructurarCambios(const TListaCampos &pArCamposUpdate, QString &pArCamposCambio, bool pBoUpperCase)
{
    (void)pBoUpperCase;
    llenarGrilla(pArCamposUpdate);
    if (Application().ExecModal(*this) != mrYes)
        return false;
    pArCamposCambio = FCAmposBloqueo;
    return true;
}

bool TFrmGnUpdate::FboGn_EstructurarUpdate(const TListaCampos &pArCamposUpdate, const QStringList *pArCamposBloqueo,
                                           const TDataSet *pQuery, QString &pSQL, const QString &PStUsuario, bool pBoUpperCase)
{
    (void)pArCamposBloqueo;
    (void)PStUsuario;
    (void)pBoUpperCase;
    // Cleared before the dialog opens, so each false result comes with an empty statement.
    pSQL.clear();
    llenarGrilla(pArCamposUpdate);
    if (Application().ExecModal(*this) != mrYes)
        return false;
    // The cast gives null for a null query as well as for another kind of dataset. The command
    // text of the client dataset is needed to build the statement.
    const auto *cds = dynamic_cast<const TClientDataSet *>(pQuery);
    if (!cds)
        return false;
    m_sentencia = SentenciaUpdate(m_cambios, cds->CommandText());
    pSQL = m_sentencia.Texto;
    // An accepted dialog can still answer false, when no statement could be built from the
    // changes.
    return !pSQL.isEmpty();
}

} // namespace zelto
