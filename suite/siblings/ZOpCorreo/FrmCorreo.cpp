#include "suite/siblings/ZOpCorreo/FrmCorreo.h"
#include "ui_FrmCorreo.h"

#include "dialogs/UINFOP50.h"
#include "platform/data/ExportarLibro.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/report/DataSetReportSource.h"
#include "suite/siblings/ZOpCorreo/DlgAjustesCorreo.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExport.h"
#include "tools/ReporteDinamico.h"
#include "tools/UDRepor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace zelto {

namespace {
const QString kTitulo = QStringLiteral("Correo Electrónico");
const QString kSinColumna = QStringLiteral("(ninguna)");
} // namespace

QString &TFrmCorreo::ClaveSesion()
{
    static QString clave;
    return clave;
}

TFrmCorreo::TFrmCorreo(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TFrmCorreo>())
{
    ui->setupUi(this);
    EdtPara = ui->EdtPara;
    EdtCopia = ui->EdtCopia;
    EdtOculta = ui->EdtOculta;
    CmbColumnaPara = ui->CmbColumnaPara;
    RbUnoATodos = ui->RbUnoATodos;
    RbPorRegistro = ui->RbPorRegistro;
    EdtAsunto = ui->EdtAsunto;
    MemCuerpo = ui->MemCuerpo;
    LstAdjuntos = ui->LstAdjuntos;
    BtnAgregarAdjunto = ui->BtnAgregarAdjunto;
    BtnQuitarAdjunto = ui->BtnQuitarAdjunto;
    ChkSeleccionXlsx = ui->ChkSeleccionXlsx;
    CmbReportePdf = ui->CmbReportePdf;
    LblClave = ui->LblClave;
    EdtClave = ui->EdtClave;
    BtnVistaPrevia = ui->BtnVistaPrevia;
    BtnEnviar = ui->BtnEnviar;
    BtnCerrar = ui->BtnCerrar;
    BtnServidor = ui->BtnServidor;
    RbUnoATodos->setChecked(true);
    QryCorreo = new SClientDataSet(this);
    QryCorreo->setObjectName(QStringLiteral("QryCorreo"));
    QryCorreo->SetProviderName(QStringLiteral("DtsPExpExcel"));

    connect(BtnVistaPrevia, &QPushButton::clicked, this, guarded([this] { BtnVistaPreviaClick(); }, BtnVistaPrevia));
    connect(BtnEnviar, &QPushButton::clicked, this, guarded([this] { BtnEnviarClick(); }, BtnEnviar));
    connect(BtnAgregarAdjunto, &QPushButton::clicked, this, guarded([this] { BtnAgregarAdjuntoClick(); }, BtnAgregarAdjunto));
    connect(BtnQuitarAdjunto, &QPushButton::clicked, this, guarded([this] { BtnQuitarAdjuntoClick(); }, BtnQuitarAdjunto));
    connect(BtnServidor, &QPushButton::clicked, this, guarded([this] { BtnServidorClick(); }, BtnServidor));
    connect(BtnCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmCorreo::~TFrmCorreo() = default;

void TFrmCorreo::Iniciar(IRemoteServer *pConexion, const QString &pStCodiProg, const QString &pStCodiUsua, const QString &pStComando,
                         const std::optional<QVariantMap> &etiquetas)
{
    m_programa = pStCodiProg;
    m_usuario = pStCodiUsua;
    QryCorreo->Close();
    QryCorreo->SetRemoteServer(pConexion);
    QryCorreo->SetCommandText(pStComando);
    QryCorreo->Open();
    if (etiquetas)
        TomarEtiquetasVisibles(*QryCorreo, *etiquetas);
    CmbColumnaPara->clear();
    CmbColumnaPara->addItem(kSinColumna);
    for (TField *f : QryCorreo->Fields)
        CmbColumnaPara->addItem(f->FieldName());
    CmbReportePdf->clear();
    CmbReportePdf->addItem(kSinColumna, 0);
    SClientDataSet reportes;
    reportes.SetProviderName(QStringLiteral("DtsPTemporal"));
    reportes.SetRemoteServer(pConexion);
    AbrirReportesPrograma(reportes, pStCodiProg);
    for (reportes.First(); !reportes.Eof(); reportes.Next())
        CmbReportePdf->addItem(reportes.FieldByName(QStringLiteral("NOM_DREP")).GetAsString().trimmed(),
                               reportes.FieldByName(QStringLiteral("RMT_DREP")).GetAsInteger());
    actualizarClave();
}

void TFrmCorreo::actualizarClave()
{
    const TAjustesSmtp ajustes = TAjustesSmtp::Leer();
    // The password is asked for only when three things hold: a server is configured, it has a user
    // name, and this session holds no password yet.
    const bool pedir = ajustes.Configurado() && !ajustes.usuario.isEmpty() && ClaveSesion().isEmpty();
    LblClave->setVisible(pedir);
    EdtClave->setVisible(pedir);
}

// Fills one template from the window, then either hands it to MensajesPorRegistro or returns it as
// a single message, with the addresses of the chosen column added to the typed ones. The
// per-record mode throws when a text names an unknown field or when no message results.
QVector<TMensajeCorreo> TFrmCorreo::ConstruirMensajes()
{
    TMensajeCorreo plantilla;
    plantilla.para = DireccionesDeTexto(EdtPara->text());
    plantilla.copia = DireccionesDeTexto(EdtCopia->text());
    plantilla.oculta = DireccionesDeTexto(EdtOculta->text());
    plantilla.asunto = EdtAsunto->text();
    plantilla.cuerpo = MemCuerpo->toPlainText();
    for (int i = 0; i < LstAdjuntos->count(); ++i) {
        const QString archivo = LstAdjuntos->item(i)->text();
        plantilla.adjuntos << TAdjunto{archivo, QFileInfo(archivo).fileName()};
    }
    // Index 0 is the entry for no column and -1 an empty box; both give an empty column name.
    const QString columna = CmbColumnaPara->currentIndex() > 0 ? CmbColumnaPara->currentText() : QString();
    if (RbPorRegistro->isChecked()) {
        QStringList campos;
        for (TField *f : QryCorreo->Fields)
            campos << f->FieldName().toUpper();
        // Checked before any merging, so one unknown field in the subject or the body stops the
        // whole batch. The line break keeps the end of one text from running into the start of the
        // other.
        const QStringList faltan = CamposDesconocidos(plantilla.asunto + QLatin1Char('\n') + plantilla.cuerpo, campos);
        if (!faltan.isEmpty())
            throw Exception(QStringLiteral("La selección no tiene los campos: ") + faltan.join(QStringLiteral(", "))
                            + QStringLiteral(". Revise el asunto y el mensaje."));
        const QVector<TMensajeCorreo> mensajes = MensajesPorRegistro(*QryCorreo, plantilla, columna);
        if (mensajes.isEmpty())
            throw Exception(QStringLiteral("La selección no tiene registros."));
        return mensajes;
    }
    plantilla.para += DireccionesDeColumna(*QryCorreo, columna);
    return {plantilla};
}

// Builds the whole batch, then joins at most `cuantos` messages. With 5 messages and a limit of 3
// it shows three and adds a line with the total of 5; with 3 or fewer no total appears.
QString TFrmCorreo::TextoVistaPrevia(int cuantos)
{
    const QVector<TMensajeCorreo> mensajes = ConstruirMensajes();
    QStringList partes;
    for (int i = 0; i < mensajes.size() && i < cuantos; ++i) {
        const TMensajeCorreo &m = mensajes[i];
        partes << QStringLiteral("Para: %1\nAsunto: %2\n\n%3").arg(m.para.join(QStringLiteral("; ")), m.asunto, m.cuerpo);
    }
    QString texto = partes.join(QStringLiteral("\n\n----------------------------------------\n\n"));
    if (mensajes.size() > cuantos)
        texto += QStringLiteral("\n\n(%1 mensajes en total)").arg(mensajes.size());
    return texto;
}

void TFrmCorreo::BtnVistaPreviaClick()
{
    MessageBox(TextoVistaPrevia(), QStringLiteral("Vista previa del correo"), MB_OK | MB_ICONINFORMATION);
}

void TFrmCorreo::BtnAgregarAdjuntoClick()
{
    TFileDialogOptions o;
    o.Title = QStringLiteral("Adjuntar archivo");
    o.Filter = QStringLiteral("Todos los archivos|*");
    const QString archivo = OpenFileName(o);
    if (archivo.isEmpty())
        return;
    if (!QFileInfo(archivo).isFile() || !QFileInfo(archivo).isReadable())
        throw Exception(QStringLiteral("No se puede leer el archivo \"%1\".").arg(archivo));
    // Stored as an absolute path, so a later change of the working directory does not break the
    // attachment.
    LstAdjuntos->addItem(QFileInfo(archivo).absoluteFilePath());
}

void TFrmCorreo::BtnServidorClick()
{
    TDlgAjustesCorreo dlg(this);
    // Read before the dialog opens, because the dialog itself saves the new settings on accept;
    // afterwards only this copy still has the old server and user to compare.
    const TAjustesSmtp antes = TAjustesSmtp::Leer();
    dlg.Cargar(antes);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Another server or user: the password kept for the old one is not sent to the new one.
    const TAjustesSmtp ahora = TAjustesSmtp::Leer();
    if (ahora.servidor != antes.servidor || ahora.usuario != antes.usuario)
        ClaveSesion().clear();
    actualizarClave();
}

void TFrmCorreo::BtnQuitarAdjuntoClick()
{
    // Deleting a QListWidgetItem also takes it out of its list. With no current item the pointer
    // is null and delete does nothing.
    delete LstAdjuntos->currentItem();
}

// Creates the folder on the first call and returns the same path afterwards. QTemporaryDir removes
// the folder with its contents when the window is destroyed, so the generated attachments last no
// longer than the window.
QString TFrmCorreo::carpetaTemporal()
{
    if (!m_temporal) {
        m_temporal = std::make_unique<QTemporaryDir>();
        if (!m_temporal->isValid())
            throw EInOutError(QStringLiteral("No se puede crear la carpeta temporal del correo."));
    }
    return m_temporal->path();
}

TAdjunto TFrmCorreo::ReportePdf(int numero, const QString &nombre)
{
    // Laid out once per window, so that a retry attaches the very same file.
    const QString archivo = QDir(carpetaTemporal()).filePath(QStringLiteral("Reporte%1.pdf").arg(numero));
    if (!QFileInfo::exists(archivo)) {
        SClientDataSet reportes;
        reportes.SetProviderName(QStringLiteral("DtsPTemporal"));
        reportes.SetRemoteServer(QryCorreo->RemoteServer());
        // The combo box keeps only number and name, so the layout is fetched here; a report
        // deleted since Iniciar shows up as a failed Locate.
        AbrirReportesPrograma(reportes, m_programa);
        if (!reportes.Locate(QStringLiteral("RMT_DREP"), Variant(numero)))
            throw Exception(QStringLiteral("El reporte \"%1\" ya no existe.").arg(nombre));
        SClientDataSet empresa;
        empresa.SetProviderName(QStringLiteral("DtsGnEmpre"));
        empresa.SetRemoteServer(QryCorreo->RemoteServer());
        AbrirEmpresaReporte(empresa, 0);
        // Declared before the report so that they are destroyed after it: the report is given
        // their addresses.
        TDataSetReportSource fuenteEmpresa(&empresa), fuenteDatos(QryCorreo);
        TReport reporte;
        try {
            reporte.LoadFromBytes(reportes.FieldByName(QStringLiteral("REP_PLAN")).AsBytes);
        } catch (const Exception &e) {
            throw EConvertError(QStringLiteral("El reporte \"%1\" no se puede leer: %2").arg(nombre, e.Message()));
        }
        reporte.SetDataSource(kDsQryGnEmpre, &fuenteEmpresa);
        reporte.SetDataSource(kDsQryDatos, &fuenteDatos);
        PrepararReporteDinamico(reporte, {m_usuario, m_programa, windowTitle()});
        // The presence of the final file is what marks the PDF as done, so the report is written
        // under a .tmp name and renamed at the end. If ToPdf throws halfway, the next attempt does
        // not take a partial file for a finished one.
        const QString temporal = archivo + QStringLiteral(".tmp");
        TReportExport::ToPdf(*reporte.Prepare(), temporal);
        if (!QFile::rename(temporal, archivo)) {
            QFile::remove(temporal);
            throw EInOutError(QStringLiteral("No se puede crear el archivo %1").arg(archivo));
        }
    }
    QString visible = nombre;
    // Characters that common file systems refuse become underscores in the visible name: "Ventas
    // 1/2" gives "Ventas 1_2.pdf". The file on disk is named by the report's number and does not
    // depend on this.
    visible.replace(QRegularExpression(QStringLiteral("[/\\\\:*?\"<>|]")), QStringLiteral("_"));
    return {archivo, visible + QStringLiteral(".pdf")};
}

bool TFrmCorreo::EsColumnaDeAuditoria(const QString &campo)
{
    // Who changed a row and when, and the workflow case: the suite's bookkeeping, not the clerk's data.
    return campo.startsWith(QLatin1String("ACT_"), Qt::CaseInsensitive) || campo.compare(QLatin1String("CAS_CONT"), Qt::CaseInsensitive) == 0;
}

TAdjunto TFrmCorreo::SeleccionXlsx()
{
    QStringList campos;
    for (TField *f : QryCorreo->Fields)
        if (f->Visible() && !EsColumnaDeAuditoria(f->FieldName()))
            campos << f->FieldName();
    // Written once per window: a retry attaches the very same file, so it is known as already sent.
    const QString archivo = QDir(carpetaTemporal()).filePath(QStringLiteral("Seleccion.xlsx"));
    if (!QFileInfo::exists(archivo))
        ExportarLibroExcel(*QryCorreo, campos, archivo);
    return {archivo, QStringLiteral("Seleccion.xlsx")};
}

// The steps that can refuse, return or fail while preparing the messages and files come before
// m_lote.Asignar, so an early exit leaves the previous batch and its results untouched.
void TFrmCorreo::BtnEnviarClick()
{
    QVector<TMensajeCorreo> mensajes = ConstruirMensajes();
    const QStringList malas = DireccionesInvalidas(mensajes);
    if (!malas.isEmpty()) {
        MessageBox(QStringLiteral("No se envió ningún mensaje. Corrija o quite estas direcciones:\n") + malas.join(QLatin1Char('\n')),
                   kTitulo, MB_OK | MB_ICONWARNING);
        return;
    }
    // Read once, so the checks, the password question and the choice of delivery below use the
    // same settings.
    const TAjustesSmtp ajustes = TAjustesSmtp::Leer();
    if (ajustes.Configurado()) {
        if (!DireccionValida(ajustes.remitente))
            throw Exception(QStringLiteral("La dirección del remitente en la configuración del correo no es válida: \"%1\".").arg(ajustes.remitente));
        if (!ajustes.usuario.isEmpty() && ClaveSesion().isEmpty()) {
            if (EdtClave->text().isEmpty()) {
                MessageBox(QStringLiteral("Escriba la contraseña del correo de %1.").arg(ajustes.usuario), kTitulo, MB_OK | MB_ICONWARNING);
                EdtClave->setFocus();
                return;
            }
            // Kept for the session, so later sends and other windows do not ask again; the typed
            // copy is removed from the field.
            ClaveSesion() = EdtClave->text();
            EdtClave->clear();
        }
    }
    if (ChkSeleccionXlsx->isChecked()) {
        const TAdjunto libro = SeleccionXlsx();
        for (TMensajeCorreo &m : mensajes)
            m.adjuntos << libro;
    }
    if (const int numero = CmbReportePdf->currentData().toInt(); numero > 0) {
        const TAdjunto pdf = ReportePdf(numero, CmbReportePdf->currentText());
        for (TMensajeCorreo &m : mensajes)
            m.adjuntos << pdf;
    }
    m_lote.Asignar(std::move(mensajes));

    TLoteCorreo::TEntrega entregar;
    if (ajustes.Configurado()) {
        // The closure holds its own copy of smtp, since the local object is gone when this block
        // ends and m_lote.Enviar runs after that.
        const TEnvioSmtp smtp(ajustes, ClaveSesion());
        entregar = [smtp](const TMensajeCorreo &m) { smtp.Enviar(m); };
    } else {
        entregar = &EntregarXdgEmail;
    }

    std::unique_ptr<TFrmInfoP50> info;
    // The progress window is created only for two or more messages. For a single one info stays
    // null and the callback merely answers true to go on.
    if (m_lote.Mensajes().size() > 1) {
        info = std::make_unique<TFrmInfoP50>(this);
        info->Inicializar(int(m_lote.Mensajes().size()), true);
    }
    const int enviados = m_lote.Enviar(
        entregar, m_usuario,
        [&](int indice, const TLoteCorreo::TResultado &r) {
            if (!info)
                return true;
            info->NombreItemActual(m_lote.Mensajes()[indice].para.join(QStringLiteral("; ")), indice + 1);
            if (r.estado == TLoteCorreo::TEstado::Fallido)
                info->UltimoError(r.error);
            info->ItemActualTerminado();
            return info->ContinuarProceso();
        });
    if (info)
        info->Finalizar();
    // The password may have just been stored, in which case its label and field are hidden now.
    actualizarClave();

    QStringList fallas;
    // Mensajes and Resultados run in parallel: entry i of one belongs to entry i of the other.
    for (int i = 0; i < m_lote.Mensajes().size(); ++i)
        if (m_lote.Resultados()[i].estado == TLoteCorreo::TEstado::Fallido)
            fallas << m_lote.Mensajes()[i].para.join(QStringLiteral("; ")) + QStringLiteral(": ") + m_lote.Resultados()[i].error;
    QString texto = QStringLiteral("Mensajes enviados: %1.").arg(enviados);
    if (!fallas.isEmpty())
        texto += QStringLiteral("\nNo se enviaron:\n") + fallas.join(QLatin1Char('\n'))
                 + QStringLiteral("\nAl enviar de nuevo sólo se envían los que faltan.");
    MessageBox(texto, kTitulo, MB_OK | (fallas.isEmpty() ? MB_ICONINFORMATION : MB_ICONWARNING));
}

} // namespace zelto
