#include "dialogs/DLLUFORM.h"
#include "ui_DLLUFORM.h"

#include "platform/core/Exceptions.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/TDBGrid.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZPField.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZsCmbCodigo.h"

#include <QDate>
#include <QKeyEvent>
#include <QPalette>

namespace zelto {

// A QPointer turns null by itself if the field widget is destroyed, so accepting a row tests it
// before use.
QPointer<TZPField> CampoCaptura;
// Matched to the query's columns by position, not by name.
QStringList TitulosCaptura;
bool AceptadoPorDobleClic = false;
// The search text as it stood before the latest key or button, put back when the new text does not
// convert to the column's type.
QString UltimaBusqueda;

void LimpiarCaptura()
{
    CampoCaptura = nullptr;
    TitulosCaptura.clear();
    AceptadoPorDobleClic = false;
    UltimaBusqueda.clear();
}

namespace {

// Raises a field's Tag for the duration of a write, so that its own handlers can tell a write of the
// lookup from one typed by the user; the Tag comes back also when the write fails.
class TagElevado
{
public:
    // A field with Tag 3 carries 1003 during the write and 3 again afterwards. The field is held
    // by reference and must outlive this object.
    explicit TagElevado(TField &field) : m_field(field), m_tag(field.Tag()) { m_field.SetTag(m_tag + 1000); }
    ~TagElevado() { m_field.SetTag(m_tag); }
    // A copy would put the Tag back when it died, possibly before the original's write had ended.
    TagElevado(const TagElevado &) = delete;
    TagElevado &operator=(const TagElevado &) = delete;

private:
    TField &m_field;
    int m_tag;
};

} // namespace

TCaptura::TCaptura(QWidget *owner)
    : QDialog(owner), ui(std::make_unique<Ui::TCaptura>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("Captura"));
    // With CustomizeWindowHint only the hints named here apply, so the window has a title but no
    // close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setModal(true);

    m_cdsTmp = new SClientDataSet(this);
    m_cdsTmp->setObjectName(QStringLiteral("CdsTmp"));
    m_cdsTmp->SetProviderName(QStringLiteral("DtsPTemporal"));
    m_datos1 = new TDataSource(this);
    m_datos1->setObjectName(QStringLiteral("Datos1"));
    m_datos1->SetDataSet(m_cdsTmp);
    m_datos1->SetAutoEdit(false);

    ui->DBGrid1->SetDataSource(m_datos1);
    ui->DBGrid1->SetReadOnly(true);
    ui->DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette colores = ui->DBGrid1->palette();
    colores.setColor(QPalette::Base, Qt::white);
    colores.setColor(QPalette::AlternateBase, colores.color(QPalette::ToolTipBase));
    ui->DBGrid1->setPalette(colores);
    ui->Navegador->SetDataSource(m_datos1);
    ui->Navegador->SetVisibleButtons({nbFirst, nbPrior, nbNext, nbLast});
    ui->ImgZelto->setPixmap(ZeltoBitmap(QStringLiteral("zelto")));
    ui->LblFabricante->setText(QStringLiteral("Zelto HCM"));
    // Stays off until Datos1DataChange sees an open list with at least one row.
    ui->BitBtnAceptar->setEnabled(false);
    // The query-by-example button reads "Query" beside its picture.
    ui->ZSDBQbe1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    m_cdsTmp->AfterOpen = [this](TDataSet *dataSet) { CdsTmpAfterOpen(dataSet); };
    m_datos1->OnDataChange = [this](TDataSource *, TField *) { Datos1DataChange(); };
    m_datos1->OnStateChange = [this](TDataSource *) { Datos1DataChange(); };

    connect(ui->CmbCampos, qOverload<int>(&QComboBox::activated), this, guarded([this] { CmbCamposClick(); }, this));
    // textChanged also fires when code sets the text, which SpeedButton1Click relies on to start a
    // search.
    connect(ui->edtBusqueda, &QLineEdit::textChanged, this, guarded([this] { edtBusquedaChange(); }, this));
    // The filter sees a key before the edit box handles it, while the box still holds the previous
    // text.
    ui->edtBusqueda->installEventFilter(this);
    connect(ui->SpeedButton1, &QToolButton::clicked, this, guarded([this] { SpeedButton1Click(); }, this));
    ui->DBGrid1->OnDblClick = [this](QObject *) { DBGrid1DblClick(); };
    connect(ui->BitBtnAceptar, &QPushButton::clicked, this, guarded([this] { BitBtnAceptarClick(); }, this));
    connect(ui->BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
    // "Ayuda" has no action of its own.
}

// The dataset and its source are children of the dialog, deleted by the base class after `ui` is
// already gone. Their handlers use `ui`, so they are detached first.
TCaptura::~TCaptura()
{
    m_cdsTmp->AfterOpen = nullptr;
    m_datos1->OnDataChange = nullptr;
    m_datos1->OnStateChange = nullptr;
}

TZsCmbCodigo *TCaptura::CmbCampos() const { return ui->CmbCampos; }
QLineEdit *TCaptura::edtBusqueda() const { return ui->edtBusqueda; }
QLineEdit *TCaptura::edtValor() const { return ui->edtValor; }
QToolButton *TCaptura::SpeedButton1() const { return ui->SpeedButton1; }
TDBGrid *TCaptura::DBGrid1() const { return ui->DBGrid1; }
TZNavegador *TCaptura::Navegador() const { return ui->Navegador; }
QPushButton *TCaptura::BitBtnAceptar() const { return ui->BitBtnAceptar; }
QPushButton *TCaptura::BitBtnCancelar() const { return ui->BitBtnCancelar; }
TZSDBQbe *TCaptura::ZSDBQbe1() const { return ui->ZSDBQbe1; }
QLabel *TCaptura::LblVersion() const { return ui->LblVersion; }

// For 2025 the result is "Versión 25.0 2025".
QString TCaptura::TextoVersion(int anio)
{
    const QString completo = QString::number(anio);
    return QStringLiteral("Versión ") + completo.right(2) + QStringLiteral(".0 ") + completo;
}

bool TCaptura::EjecutarCaptura(TZPField *boton)
{
    if (!boton)
        return false;
    // Tag 0 makes FormShow load the list at once without further criteria; another Tag makes it
    // start from the query by example.
    FBoAbrir = boton->Tag() == 0;
    CampoCaptura = boton;
    // The values travel as a copy that MostrarCaptura may replace. If nothing was collected, the
    // button gets back the values it had.
    QStringList valores = boton->Valores();
    const bool aceptado = MostrarCaptura(boton->RemoteServer(), boton->DataSet(), boton->SQL(), boton->Variables(),
                                         boton->Destino(), valores, boton->Titulos(), boton->Titulo());
    boton->SetValores(valores);
    return aceptado;
}

// With a null `destino` the row comes back only through `valores`, and `destinos` is not
// consulted. Returns true when the row was accepted.
bool TCaptura::MostrarCaptura(IRemoteServer *servidor, TDataSet *destino, const QStringList &sql,
                              const QStringList &variables, const QStringList &destinos, QStringList &valores,
                              const QStringList &titulos, const QString &titulo)
{
    AceptadoPorDobleClic = false;
    FVariables = variables;
    FValores.clear();
    FDestino = destinos;
    FDataSet = destino;
    setWindowTitle(titulo);

    // Whatever happens below, the list is closed again: the next lookup starts from an empty one.
    struct CierreLista {
        SClientDataSet *cds;
        ~CierreLista() { cds->Close(); }
    } cierre{m_cdsTmp};

    m_cdsTmp->Close();
    m_cdsTmp->SetRemoteServer(servidor);
    m_cdsTmp->SetCommandText(QString());
    m_cdsTmp->SetCommandText(sql.join(QLatin1Char('\n')));
    ui->ZSDBQbe1->SetDataset(m_cdsTmp);
    // Must be set before the query is opened further down, because CdsTmpAfterOpen reads the
    // titles.
    TitulosCaptura = titulos;

    bool conWhere = false;
    for (const QString &linea : sql)
        conWhere = conWhere || linea.toUpper().contains(QStringLiteral("WHERE"));
    // The Tag records how a condition is joined on: a query without WHERE gets " WHERE 1=0", one
    // that already has it gets " AND 1=0".
    ui->ZSDBQbe1->SetTag(conWhere ? 1 : 0);

    // Taken by reference, so a default date format set here remains in the settings after the
    // dialog closes.
    TFormatSettings &formato = FormatSettings();
    if (formato.ShortDateFormat.trimmed().isEmpty())
        formato.ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    // The criteria are typed in the user's format and written to the server in the form its engine reads.
    ui->ZSDBQbe1->SetFormatoFecha(formato.SqlDateFormat);
    ui->ZSDBQbe1->SetPermiteFiltro(true);
    ui->ZSDBQbe1->Inicializar(false);
    // The list starts empty: the user's search or criteria fill it.
    ui->ZSDBQbe1->Zquery(ui->ZSDBQbe1->Tag() == 1 ? QStringLiteral(" AND 1=0") : QStringLiteral(" WHERE 1=0"));

    ui->DBGrid1->setEnabled(true);
    const bool aceptado = Application().ExecModal(*this) == QDialog::Accepted || AceptadoPorDobleClic;
    if (!FValores.isEmpty())
        valores = FValores;
    return aceptado;
}

void TCaptura::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    runGuarded([this] { FormShow(); }, this);
}

void TCaptura::FormShow()
{
    ui->ZSDBQbe1->setAutoRaise(false);
    ui->LblVersion->setText(TextoVersion(QDate::currentDate().year()));
    if (FBoAbrir)
        ui->ZSDBQbe1->Zquery(QString());
    else
        ui->ZSDBQbe1->Ejecutar();

    QStringList textos, codigos;
    for (TField *campo : m_cdsTmp->Fields) {
        const int i = int(codigos.size());
        codigos << campo->FieldName();
        textos << (i < TitulosCaptura.size() ? TitulosCaptura.at(i) : campo->FieldName());
    }
    ui->CmbCampos->SetItems(textos, codigos);
    if (!codigos.isEmpty())
        ui->CmbCampos->SetItemIndex(0);
    ui->edtBusqueda->clear();
    ui->edtValor->clear();
    // The clerk starts in the list: the arrows move through its rows and Enter takes the one chosen.
    ui->DBGrid1->setFocus(Qt::OtherFocusReason);
}

// Runs on every opening, so the titles are applied again after each new filter. They go in all or
// none: three titles for four columns give the message and leave the labels as they were.
void TCaptura::CdsTmpAfterOpen(TDataSet *dataSet)
{
    if (!TitulosCaptura.isEmpty()) {
        if (TitulosCaptura.size() != dataSet->FieldCount()) {
            ShowMessage(QStringLiteral("[Error en TITULOS][Falta definicion de titulos]"));
        } else {
            for (int i = 0; i < dataSet->FieldCount(); ++i)
                dataSet->Fields[i].SetDisplayLabel(TitulosCaptura.at(i));
        }
    }
    // Resizing the grid lays its columns out again with the new titles.
    ui->DBGrid1->resize(ui->DBGrid1->width() + 1, ui->DBGrid1->height());
    ui->DBGrid1->resize(ui->DBGrid1->width() - 1, ui->DBGrid1->height());
    // Names are not cut while room is left: the columns take their contents' widths within the grid's.
    ui->DBGrid1->AjustarColumnasAlContenido();
}

void TCaptura::Datos1DataChange()
{
    // Active is tested first, so a closed list is not asked for its count.
    ui->BitBtnAceptar->setEnabled(m_cdsTmp->Active() && m_cdsTmp->RecordCount() > 0);
}

// Clearing the box fires edtBusquedaChange, which returns on an empty text without starting a
// search.
void TCaptura::CmbCamposClick()
{
    ui->edtBusqueda->clear();
    ui->edtValor->clear();
}

bool TCaptura::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->edtBusqueda && event->type() == QEvent::KeyPress)
        edtBusquedaKeyPress();
    // The key is only observed here; it still goes on to the edit box.
    return QDialog::eventFilter(watched, event);
}

void TCaptura::edtBusquedaKeyPress()
{
    UltimaBusqueda = ui->edtBusqueda->text();
}

// Searches as the user types. On a numeric column "12" is looked up, while "12a" fails to convert
// and the box returns to "12".
void TCaptura::edtBusquedaChange()
{
    if (m_cambiandoBusqueda || ui->edtBusqueda->text().isEmpty() || !m_cdsTmp->Active())
        return;
    TField *campo = m_cdsTmp->FindField(ui->CmbCampos->Codigo());
    if (!campo)
        return;
    Variant valor;
    try {
        valor = ConvertToFieldType(Variant(ui->edtBusqueda->text()), campo->DataType(), 0, campo->FieldName());
    } catch (const EConvertError &) {
        // Not a value of the column (letters for a number): the previous text comes back.
        m_cambiandoBusqueda = true;
        // setText fires textChanged immediately; the raised flag makes that nested call return at
        // once.
        ui->edtBusqueda->setText(UltimaBusqueda);
        m_cambiandoBusqueda = false;
        ui->edtValor->clear();
        return;
    }
    // Text columns match on their beginning, so "gar" can find "GARCIA"; other types must match
    // the whole value, so 12 does not find 120.
    TLocateOptions opciones = loCaseInsensitive;
    if (IsStringFieldType(campo->DataType()))
        opciones |= loPartialKey;
    m_cdsTmp->Locate(campo->FieldName(), valor, opciones);
}

void TCaptura::SpeedButton1Click()
{
    // No key press precedes this change, so the text to fall back on is saved here.
    UltimaBusqueda = ui->edtBusqueda->text();
    ui->edtBusqueda->setText(ui->edtValor->text());
}

void TCaptura::keyPressEvent(QKeyEvent *event)
{
    // Enter accepts like the default button does, but only when there is a row to accept.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !ui->BitBtnAceptar->isEnabled())
        return;
    QDialog::keyPressEvent(event);
}

// Acceptance can stop on a faulty line without closing the dialog, so the result is checked before
// the double click counts as accepted.
void TCaptura::DBGrid1DblClick()
{
    if (!m_cdsTmp->Active() || m_cdsTmp->IsEmpty())
        return;
    BitBtnAceptarClick();
    if (result() == QDialog::Accepted) {
        AceptadoPorDobleClic = true;
    }
}

// Takes the current row, one variable at a time: the column named by FVariables[i] goes to the
// field named by FDestino[i]. Names are trimmed and upper-cased, so " cod_empl" becomes
// "COD_EMPL".
void TCaptura::BitBtnAceptarClick()
{
    // Returns nothing, so `return detener(...)` shows the message and leaves the handler before
    // accept().
    const auto detener = [](const QString &mensaje) { ShowMessage(mensaje); };
    // A stopped acceptance keeps the dialog open; what it collected is not the row taken next.
    FValores.clear();
    for (int i = 0; i < FVariables.size(); ++i) {
        const QString v = FVariables[i].toUpper().trimmed();
        FVariables[i] = v;
        if (v.isEmpty())
            return detener(QStringLiteral("[Error en VARIABLES][Linea (") + QString::number(i + 1) +
                           QStringLiteral(") vacia ]"));
        if (FDataSet) {
            bool existe = false;
            for (TField *campo : m_cdsTmp->Fields)
                existe = existe || campo->FieldName().toUpper().trimmed() == v;
            if (!existe)
                return detener(QStringLiteral("[Error en VARIABLES][no existe variable <") + v +
                               QStringLiteral("> en Query ]"));
        }
        // Without a target dataset a missing column stops here with the dataset's own error.
        const QString texto = m_cdsTmp->FieldByName(v).AsString;
        FValores.append(texto);
        if (!FDataSet)
            continue;

        // value(i) yields an empty text past the end of the list, so a missing destination stops
        // with the same message as a blank one.
        const QString d = FDestino.value(i).toUpper().trimmed();
        if (i < FDestino.size())
            FDestino[i] = d;
        if (d.isEmpty())
            return detener(QStringLiteral("[Error en DESTINO][Linea (") + QString::number(i + 1) +
                           QStringLiteral(") vacia ]"));
        // A target that is not being edited or inserted is left unwritten, but the value stays
        // collected and the row can still be accepted.
        const TDataSetState estado = FDataSet->State();
        if (estado != dsEdit && estado != dsInsert)
            continue;
        if (CampoCaptura) {
            const QString lookUp = CampoCaptura->LookUpField();
            if (!lookUp.isEmpty()) {
                // A lookup column absent from the query is reported without stopping; the target
                // field is still written.
                if (TField *campo = m_cdsTmp->FindField(lookUp.trimmed()))
                    CampoCaptura->SetLookUpValue(campo->AsString);
                else
                    MessageDlg(QStringLiteral(" Error de parametrización de componente [") + CampoCaptura->objectName() +
                                   QStringLiteral("] campo LookUpField [") + lookUp +
                                   QStringLiteral("] no encontrado en query de consulta "),
                               mtError, mbOK);
            } else {
                // Without a lookup field configured, a value left from an earlier row is cleared.
                CampoCaptura->SetLookUpValue(QString());
            }
        }
        // An unknown destination or a rejected text throws here, before accept() is reached.
        TField &objetivo = FDataSet->FieldByName(d);
        TagElevado tag(objetivo);
        objetivo.Text = texto;
    }
    // Every line went through: the row is taken. A line that stopped keeps the dialog open, so a
    // lookup that could not be written is never reported as accepted.
    accept();
}

} // namespace zelto
