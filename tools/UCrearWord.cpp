#include "tools/UCrearWord.h"

#include <QTimer>
#include "ui_UCrearWord.h"

#include "dialogs/UINFOP50.h"
#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/io/Shell.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "platform/ui/maker/TZsListCodigo.h"
#include "tools/CombinacionWord.h"
#include "platform/io/ArchivoSeguro.h"
#include "tools/ReporteDinamico.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zelto {

QString SqlCombinacionesPrograma() { return QStringLiteral("SELECT * FROM GN_CWORD WHERE FOR_CWOR = :FORCWOR"); }

// The dataset is closed and opened again even when it was already open, so the caller gets the
// rows now stored for `programa`. The statement is set only if another one was there, and the
// parameter is filled after it because it belongs to that statement.
void AbrirCombinacionesPrograma(SClientDataSet &cdsCWord, const QString &programa)
{
    cdsCWord.Close();
    if (cdsCWord.CommandText() != SqlCombinacionesPrograma())
        cdsCWord.SetCommandText(SqlCombinacionesPrograma());
    cdsCWord.ParamByName(QStringLiteral("FORCWOR")).SetValue(Variant(programa));
    cdsCWord.Open();
}

// The dataset comes back closed, with its parameter unset; AbrirCombinacionesPrograma does the
// rest. `owner` is its Qt parent and deletes it.
SClientDataSet *CrearCdsCWord(QObject *owner, IRemoteServer *pDCServidor)
{
    auto *cds = new SClientDataSet(owner);
    cds->setObjectName(QStringLiteral("CdsCWord"));
    cds->SetProviderName(QStringLiteral("DtsPCWord"));
    cds->SetRemoteServer(pDCServidor);
    cds->SetCommandText(SqlCombinacionesPrograma());
    return cds;
}

TFrmCrearWord::TFrmCrearWord(QWidget *owner, IRemoteServer *pDCServidor)
    : QDialog(owner), ui(std::make_unique<Ui::TFrmCrearWord>())
{
    // setupUi creates the widgets, so it must run before their pointers are copied into the
    // members. The widgets belong to the dialog; the members are only shortcuts.
    ui->setupUi(this);
    ZLCDisp = ui->ZLCDisp;
    ZLCSele = ui->ZLCSele;
    SpeedButton1 = ui->SpeedButton1;
    SpeedButton2 = ui->SpeedButton2;
    SpeedButton3 = ui->SpeedButton3;
    SpeedButton4 = ui->SpeedButton4;
    EdtNomRepo = ui->EdtNomRepo;
    LblDireDatos = ui->LblDireDatos;
    EdtFileDatos = ui->EdtFileDatos;
    SBFileData = ui->SBFileData;
    LblDirePlantilla = ui->LblDirePlantilla;
    EdtFilePlantilla = ui->EdtFilePlantilla;
    SBFilePlantilla = ui->SBFilePlantilla;
    BitBtn5 = ui->BitBtn5;
    BitBtnCrearP = ui->BitBtnCrearP;
    BitBtnCombinar = ui->BitBtnCombinar;
    BitBtnGuardar = ui->BitBtnGuardar;
    BitBtnSalir = ui->BitBtnSalir;
    ZLCDisp->SetMultiSelect(true);
    ZLCSele->SetMultiSelect(true);

    CdsCWord = CrearCdsCWord(this, pDCServidor);
    // A second dataset on the same server for side queries, so that asking for the highest number
    // does not disturb the rows and cursor of CdsCWord.
    CdsTemporal = new SClientDataSet(this);
    CdsTemporal->setObjectName(QStringLiteral("CdsTemporal"));
    CdsTemporal->SetProviderName(QStringLiteral("DtsPTemporal"));
    CdsTemporal->SetRemoteServer(pDCServidor);

    conectarClic(SpeedButton1, this, &TFrmCrearWord::SpeedButton1Click);
    conectarClic(SpeedButton2, this, &TFrmCrearWord::SpeedButton2Click);
    conectarClic(SpeedButton3, this, &TFrmCrearWord::SpeedButton3Click);
    conectarClic(SpeedButton4, this, &TFrmCrearWord::SpeedButton4Click);
    conectarClic(SBFileData, this, &TFrmCrearWord::SBFileDataClick);
    conectarClic(SBFilePlantilla, this, &TFrmCrearWord::SBFilePlantillaClick);
    conectarClic(BitBtn5, this, &TFrmCrearWord::BitBtn5Click);
    conectarClic(BitBtnCrearP, this, &TFrmCrearWord::BitBtnCrearPClick);
    conectarClic(BitBtnCombinar, this, &TFrmCrearWord::BitBtnCombinarClick);
    conectarClic(BitBtnGuardar, this, &TFrmCrearWord::BitBtnGuardarClick);
    connect(BitBtnSalir, &QPushButton::clicked, this, &QDialog::reject);
    // `finished` is emitted for reject as well as accept, so the Salir button, which only rejects,
    // also passes through FormClose.
    connect(this, &QDialog::finished, this, guarded([this] { FormClose(); }, this));
    connect(ZLCDisp, &QListWidget::itemDoubleClicked, this, guarded([this] { ZLCDispDblClick(); }, ZLCDisp));
    connect(ZLCSele, &QListWidget::itemDoubleClicked, this, guarded([this] { ZLCSeleDblClick(); }, ZLCSele));
}

// Defined here and not in the class because destroying the unique_ptr needs the complete Ui type,
// which ui_UCrearWord.h provides.
TFrmCrearWord::~TFrmCrearWord() = default;

void TFrmCrearWord::AbrirCombinaciones() { AbrirCombinacionesPrograma(*CdsCWord, gStNombProg); }

// Both lists start empty, so an earlier selection is lost, and without a main query they stay
// empty. Each entry shows the display label and carries the field name as its code; the code is
// what later finds the field again.
void TFrmCrearWord::CargarCampos()
{
    ZLCDisp->Clear();
    ZLCSele->Clear();
    if (!gQrPrinc)
        return;
    for (TField *campo : CamposCombinacionWord(*gQrPrinc, gBoUsuaAudi))
        ZLCDisp->AddItem(campo->DisplayLabel(), campo->FieldName());
}

void TFrmCrearWord::showEvent(QShowEvent *event)
{
    // The fields are filled before the base class handles the event. The guard is there because an
    // exception must not travel out of a Qt event handler.
    runGuarded([this] { FormShow(); }, this);
    QDialog::showEvent(event);
}

void TFrmCrearWord::FormShow()
{
    LblDireDatos->clear();
    LblDirePlantilla->clear();
    gStDirectorio = CarpetaCombinacionWord();
    if (!gStDirectorio.isEmpty()) {
        MostrarCarpetaEnEtiqueta(LblDireDatos, gStDirectorio);
        MostrarCarpetaEnEtiqueta(LblDirePlantilla, gStDirectorio);
    }
    if (!CdsCWord->Active())
        AbrirCombinaciones();
    QList<int> numeros;
    for (CdsCWord->First(); !CdsCWord->Eof(); CdsCWord->Next())
        numeros << CdsCWord->FieldByName(QStringLiteral("RMT_CWOR")).AsInteger;
    CdsCWord->First();
    const int n = NumeroCombinacionSugerido(numeros);
    EdtNomRepo->setText(QStringLiteral("Combinación Word ") + QString::number(n));
    EdtFileDatos->setText(ArchivoDatosPorDefecto(n, gStForma));
    EdtFilePlantilla->setText(ArchivoPlantillaPorDefecto(n, gStForma));
    CdsCWord->SetFiltered(false);
}

void TFrmCrearWord::FormClose()
{
    // A generated file stays on disk until the merge is deleted; nothing else to release here.
    CdsCWord->Close();
    CdsTemporal->Close();
}

void TFrmCrearWord::SpeedButton1Click() { ZLCDisp->MoverSeleccionados(*ZLCSele); }
void TFrmCrearWord::SpeedButton2Click() { ZLCDisp->MoverTodos(*ZLCSele); }

// Discarded fields are deleted before the move, otherwise they would go back to the available
// list. The loop runs from the end because each removal shifts the rows after it: taking out row 3
// turns row 4 into row 3, and row 4 has been visited already. takeItem hands over ownership, hence
// the delete.
void TFrmCrearWord::SpeedButton3Click()
{
    // The employee's name columns are not offered again once taken out.
    for (int i = ZLCSele->Count() - 1; i >= 0; --i)
        if (ZLCSele->Selected(i) && CampoSeDescarta(ZLCSele->CodigoAt(i)))
            delete ZLCSele->takeItem(i);
    ZLCSele->MoverSeleccionados(*ZLCDisp);
}

// Same order and same backward loop as for the selected rows, but here the selection does not
// matter because the whole list is moved.
void TFrmCrearWord::SpeedButton4Click()
{
    for (int i = ZLCSele->Count() - 1; i >= 0; --i)
        if (CampoSeDescarta(ZLCSele->CodigoAt(i)))
            delete ZLCSele->takeItem(i);
    ZLCSele->MoverTodos(*ZLCDisp);
}

void ElegirCarpetaEnEtiqueta(QWidget *parent, QLabel *etiqueta)
{
    const QString carpeta = SelectDirectory(parent->windowTitle(), etiqueta->text());
    if (!carpeta.isEmpty())
        MostrarCarpetaEnEtiqueta(etiqueta, carpeta.endsWith(QLatin1Char('/')) ? carpeta : carpeta + QLatin1Char('/'));
}

void MostrarCarpetaEnEtiqueta(QLabel *etiqueta, const QString &carpeta)
{
    etiqueta->setText(carpeta);
    etiqueta->setToolTip(carpeta);
    QFont letra = etiqueta->parentWidget() ? etiqueta->parentWidget()->font() : etiqueta->font();
    const int ancho = etiqueta->contentsRect().width() > 0 ? etiqueta->contentsRect().width() : etiqueta->width();
    for (qreal puntos = letra.pointSizeF(); puntos >= 7.0; puntos -= 0.5) {
        letra.setPointSizeF(puntos);
        if (QFontMetrics(letra).horizontalAdvance(carpeta) <= ancho)
            break;
    }
    etiqueta->setFont(letra);
}

void TFrmCrearWord::SBFileDataClick() { ElegirCarpetaEnEtiqueta(this, LblDireDatos); }
void TFrmCrearWord::SBFilePlantillaClick() { ElegirCarpetaEnEtiqueta(this, LblDirePlantilla); }

// No separator is inserted, so the folder label has to end with one or be blank. Callers trim the
// result themselves.
QString TFrmCrearWord::RutaDatos() const { return LblDireDatos->text() + EdtFileDatos->text(); }
QString TFrmCrearWord::RutaPlantilla() const { return LblDirePlantilla->text() + EdtFilePlantilla->text(); }

// These three actions build on the data file, so they are switched on once it has been generated
// and off again after a save.
void TFrmCrearWord::habilitarAcciones(bool habilitado)
{
    BitBtnCrearP->setEnabled(habilitado);
    BitBtnCombinar->setEnabled(habilitado);
    BitBtnGuardar->setEnabled(habilitado);
}

QStringList TFrmCrearWord::titulosSeleccionados() const { return ZLCSele->Items(); }

void TFrmCrearWord::BitBtn5Click()
{
    TCursorGuard cursor(crHourGlass);
    if (ZLCSele->Count() == 0)
        throw Exception(QStringLiteral("No Ha Seleccionado ningun Campo."));
    // The null and active tests come before IsEmpty, which needs an open query.
    if (!gQrPrinc || !gQrPrinc->Active())
        throw Exception(QStringLiteral("No Hay Datos Abiertos. Por Favor Abra el Query Haciendo QBE"));
    if (gQrPrinc->IsEmpty())
        throw Exception(
            QStringLiteral("El Query QBE no Tiene Registros. Sin Registros Word no Permite Crear un Combinación."));
    // The file name is tested separately because the joined path is not blank when only the folder
    // is filled in.
    if (RutaDatos().trimmed().isEmpty() || EdtFileDatos->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("No Hay Definido Archivo de Datos."));
    // False means the user declined to overwrite the existing file. The flag and the buttons then
    // stay as they were; failures arrive as exceptions instead.
    if (!GenerarArchivoPlano(RutaDatos().trimmed(), ZLCSele->Codigos(), ZLCSele->Items()))
        return;
    gBoGeneroReporte = true;
    habilitarAcciones(true);
}

bool TFrmCrearWord::GenerarArchivoPlano(const QString &pStArchivo, const QStringList &pStlCodigos,
                                        const QStringList &pStlTitulos)
{
    if (!gQrPrinc)
        throw Exception(QStringLiteral("No Ha Sido Asignado SQL Interno."));
    const QString errorArchivo = QStringLiteral("Error Creando el Archivo de Datos. Verifique que el Directorio Exista y que "
                                                "el Nombre del Archivo este Correcto.")
                                 + QStringLiteral("\r\r");
    TDataSet &maestro = *gQrPrinc;
    // Controls bound to the query would otherwise follow the cursor through every record of the
    // loop below. The matching EnableControls is in the guard that follows.
    maestro.DisableControls();
    std::unique_ptr<TFrmInfoP50> progreso;
    // Undoes the changes on every way out: refusal, exception or success. It is declared after
    // `progreso` and is therefore destroyed first, while the window it refers to still exists.
    struct Restaurar
    {
        TDataSet &maestro;
        std::unique_ptr<TFrmInfoP50> &progreso;
        ~Restaurar()
        {
            if (progreso)
                progreso->close();
            // An exception leaving a destructor would end the program, so a failed rewind is
            // swallowed. EnableControls stands outside the try and runs either way.
            try {
                if (maestro.Active())
                    maestro.First();
            } catch (...) {
            }
            maestro.EnableControls();
        }
    } restaurar{maestro, progreso};

    bool utf8 = false;
    bool bom = false;
    if (QFileInfo::exists(pStArchivo)) {
        if (MessageBox(QStringLiteral("Desea Sobreescribir el Archivo de Datos Existente?"), Application().Title,
                       MB_YESNO | MB_ICONQUESTION) != IDYES)
            return false;
        QFile viejo(pStArchivo);
        if (!viejo.open(QIODevice::ReadOnly))
            throw EInOutError(errorArchivo + viejo.errorString());
        // The old file is read only to learn its encoding, so that the rewritten one keeps it,
        // including the UTF-8 byte order mark. A file that does not exist yet leaves both flags
        // false.
        const QByteArray contenido = viejo.readAll();
        utf8 = ArchivoEnUtf8(contenido);
        bom = contenido.startsWith("\xEF\xBB\xBF");
    }

    // The whole text is gathered in memory, headings first, and written in one go at the end. An
    // error while reading the records therefore leaves the existing file untouched.
    QString texto = LineaArchivoPlano(pStlTitulos);
    progreso = std::make_unique<TFrmInfoP50>(this);
    progreso->Inicializar(maestro.RecordCount(), true);
    for (maestro.First(); !maestro.Eof() && progreso->ContinuarProceso(); maestro.Next()) {
        progreso->NombreItemActual(QStringLiteral("Generando Registros..."));
        progreso->MensajeDelProceso(QStringLiteral("Combinación con Word"));
        QStringList valores;
        for (const QString &codigo : pStlCodigos) {
            TField *campo = maestro.FindField(codigo);
            // A field the query does not have yields an empty value instead of being skipped,
            // which keeps the later values under their headings: with the second of three codes
            // missing, the line holds first, empty, third.
            valores << (campo ? campo->AsString : QString());
        }
        texto += LineaArchivoPlano(valores);
        progreso->ItemActualTerminado();
    }
    progreso->Finalizar();
    // A byte order mark settles the encoding by itself, even if ArchivoEnUtf8 said no. It is put
    // in front only now because the conversion starts from the text alone.
    QByteArray bytes = BytesArchivoPlano(texto, utf8 || bom);
    if (bom)
        bytes.prepend("\xEF\xBB\xBF");
    try {
        EscribirArchivoCompleto(pStArchivo, bytes);
    } catch (const EInOutError &e) {
        throw EInOutError(errorArchivo + e.Message());
    }
    return true;
}

// The reverse of ListaCamposGenerados: it turns a stored list back into codes and titles. A name
// the query does not have is left out of both lists, so entry i of one still belongs to entry i of
// the other.
void TFrmCrearWord::GenerarListas(QStringList &pStlCodigos, QStringList &pStlTitulos, const QString &pStListaCampos) const
{
    pStlCodigos.clear();
    pStlTitulos.clear();
    if (!gQrPrinc)
        return;
    for (const QString &nombre : CamposDeLista(pStListaCampos)) {
        TField *campo = gQrPrinc->FindField(nombre);
        if (!campo)
            continue;
        pStlCodigos << campo->FieldName();
        pStlTitulos << campo->DisplayLabel();
    }
}

// Gives the selected field names in list order, joined by commas without spaces. This text is what
// goes into CAM_GENE and what GenerarListas reads back.
QString TFrmCrearWord::ListaCamposGenerados() const
{
    QStringList nombres;
    for (const QString &codigo : ZLCSele->Codigos())
        nombres << codigo.trimmed();
    return nombres.join(QLatin1Char(','));
}

void TFrmCrearWord::BitBtnCrearPClick()
{
    if (EdtFilePlantilla->text().trimmed().isEmpty())
        return;
    AbrirAplicacionWord(RutaPlantilla().trimmed(), RutaDatos().trimmed(), titulosSeleccionados());
}

void TFrmCrearWord::AbrirAplicacionWord(const QString &pStArchivoPlantilla, const QString &pStArchivoDatos,
                                        const QStringList &pStlCampos)
{
    if (!QFileInfo::exists(pStArchivoPlantilla)) {
        try {
            CrearPlantillaWord(pStArchivoPlantilla, pStArchivoDatos, pStlCampos);
        } catch (const EInOutError &e) {
            throw EInOutError(QStringLiteral("No fue posible crear la plantilla ") + pStArchivoPlantilla
                              + QStringLiteral(": ") + e.Message());
        }
    }
    TCursorGuard cursor(crHourGlass);
    // The path travels as one argument of its own, so it needs no quotes around it.
    const Shell::TResult r = Shell::Execute(QStringLiteral("open"), QStringLiteral("winword.exe"), {pStArchivoPlantilla});
    if (r == Shell::TResult::Ok) {
        // The word processor takes a while to show: meanwhile the dialog says it is on its way and the
        // button is not pressed twice.
        MostrarAbriendoPlantilla(kEsperaProcesador);
        return;
    }
    MessageBox(QStringLiteral("No Fue Posible Abrir la Aplicación Word") + QLatin1Char('\r')
                       + QStringLiteral("Posiblemente No se encuentra instalado."),
                   Application().Title, MB_OK | MB_ICONERROR);
}

void TFrmCrearWord::MostrarAbriendoPlantilla(int milisegundos)
{
    BitBtnCrearP->setEnabled(false);
    setCursor(Qt::BusyCursor);
    QTimer::singleShot(milisegundos, this, [this] {
        BitBtnCrearP->setEnabled(true);
        unsetCursor();
    });
}

bool TFrmCrearWord::AbriendoPlantilla() const { return !BitBtnCrearP->isEnabled() && cursor().shape() == Qt::BusyCursor; }

void TFrmCrearWord::BitBtnGuardarClick() { GuardarReporte(); }

// Despite its name it returns the next free number, the highest plus one. Numbering is separate
// for each FOR_CWOR, so two programs can both have a number 1.
int TFrmCrearWord::MaximoForma(const QString &pStForma)
{
    return SiguienteNumeroForma(*CdsTemporal, QStringLiteral(" SELECT MAX(RMT_CWOR) AS MAXIMO  FROM GN_CWORD  WHERE FOR_CWOR = :FORCWOR "),
                                QStringLiteral("FORCWOR"), pStForma);
}

void TFrmCrearWord::GuardarReporte()
{
    if (MessageBox(QStringLiteral("Desea Guardar Esta Definición de Combinación con Word?"), Application().Title,
                   MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    // Both files must exist before a row is stored, since the row keeps only their paths and not
    // their contents.
    if (!QFileInfo::exists(RutaDatos().trimmed()))
        throw Exception(QStringLiteral("Archivo de Datos no Existe o no ha sido Generado."));
    if (!QFileInfo::exists(RutaPlantilla().trimmed()))
        throw Exception(QStringLiteral("Archivo de Plantilla de Word no Existe o no ha sido Creado."));
    try {
        // Lengths are checked before the dataset is touched, so a text that is too long leaves no
        // pending row.
        VerificarLargosCombinacion(EdtNomRepo->text().trimmed(), RutaPlantilla().trimmed(), RutaDatos().trimmed(),
                                   ListaCamposGenerados());
        // The number is asked for at the moment of saving and the rows are reopened after it, so
        // the append works on the current list.
        const int numero = MaximoForma(gStNombProg);
        AbrirCombinaciones();
        CdsCWord->Append();
        try {
            CdsCWord->FieldByName(QStringLiteral("ACT_ESTA")).AsString = QStringLiteral("A");
            CdsCWord->FieldByName(QStringLiteral("ACT_USUA")).AsString = gStCodiUsua;
            // The time comes from the server the dataset is connected to, not from this computer's
            // clock.
            CdsCWord->FieldByName(QStringLiteral("ACT_HORA")).Value = Variant::FromDate(FechaServidor(CdsCWord->RemoteServer()));
            CdsCWord->FieldByName(QStringLiteral("FOR_CWOR")).AsString = gStNombProg;
            CdsCWord->FieldByName(QStringLiteral("RMT_CWOR")).AsInteger = numero;
            CdsCWord->FieldByName(QStringLiteral("NOM_CWOR")).AsString = EdtNomRepo->text().trimmed();
            CdsCWord->FieldByName(QStringLiteral("RUT_PLAN")).AsString = RutaPlantilla().trimmed();
            CdsCWord->FieldByName(QStringLiteral("RUT_DATA")).AsString = RutaDatos().trimmed();
            CdsCWord->FieldByName(QStringLiteral("CAM_GENE")).AsString = ListaCamposGenerados();
            CdsCWord->Post();
        } catch (...) {
            // A refused row does not stay half-typed in the dataset.
            if (CdsCWord->State() == dsInsert)
                CdsCWord->Cancel();
            throw;
        }
        gBoCreoReporte = true;
        // With the selection cleared and the buttons off, another definition has to begin with
        // choosing fields and generating its data file.
        ZLCSele->Clear();
        habilitarAcciones(false);
    } catch (const Exception &e) {
        gBoCreoReporte = false;
        throw Exception(QStringLiteral("Ocurrió un error al momento de guardar la plantilla: ") + e.Message());
    }
}

void TFrmCrearWord::BitBtnCombinarClick()
{
    TCursorGuard cursor(crHourGlass);
    const QString plantilla = RutaPlantilla().trimmed();
    const QString datos = RutaDatos().trimmed();
    if (!QFileInfo::exists(datos))
        throw Exception(QStringLiteral("Archivo de Datos no Existe o no ha sido Generado."));
    // Only the data file is required. A missing template is created on the spot from the titles
    // now selected, so merging works without having pressed the create button.
    if (!QFileInfo::exists(plantilla))
        CrearPlantillaWord(plantilla, datos, titulosSeleccionados());
    CombinarArchivos(plantilla, datos);
}

void CombinarArchivos(const QString &pStArchivoPlantilla, const QString &pStArchivoDatos)
{
    const QString docx = RutaCombinada(pStArchivoPlantilla, QStringLiteral(".docx"));
    const QString pdf = RutaCombinada(pStArchivoPlantilla, QStringLiteral(".pdf"));
    // Letters merged before may have been edited since: they are replaced only when the user says so.
    if ((QFileInfo::exists(docx) || QFileInfo::exists(pdf))
        && MessageBox(QStringLiteral("Desea Sobreescribir las Cartas Combinadas Existentes?"), Application().Title,
                      MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    const int cartas = CombinarCorrespondencia(pStArchivoPlantilla, pStArchivoDatos, docx, pdf);
    MessageBox(QStringLiteral("Se generaron ") + QString::number(cartas) + QStringLiteral(" cartas en:") + QLatin1Char('\r')
                   + docx + QLatin1Char('\r') + pdf,
               Application().Title, MB_OK | MB_ICONINFORMATION);
}

void TFrmCrearWord::AbrirCombinacion(int pInRmt)
{
    AbrirCombinaciones();
    // A number that is not among this program's rows ends the call without a message.
    if (!CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(pInRmt)))
        return;
    const QString plantilla = CdsCWord->FieldByName(QStringLiteral("RUT_PLAN")).GetAsString().trimmed();
    const QString datos = CdsCWord->FieldByName(QStringLiteral("RUT_DATA")).GetAsString().trimmed();
    // The stored paths are checked before the field lists are rebuilt and before the user is asked
    // about overwriting the data file.
    VerificarArchivosCombinacion(plantilla, datos);
    QStringList codigos;
    QStringList titulos;
    GenerarListas(codigos, titulos, CdsCWord->FieldByName(QStringLiteral("CAM_GENE")).AsString);
    // Kept or rewritten, the data file is there: the template opens in both cases.
    GenerarArchivoPlano(datos, codigos, titulos);
    AbrirAplicacionWord(plantilla, datos, titulos);
}

} // namespace zelto
