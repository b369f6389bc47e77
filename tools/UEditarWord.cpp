#include "tools/UEditarWord.h"
#include "ui_UEditarWord.h"

#include "platform/core/Exceptions.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/TZsListCodigo.h"
#include "tools/CombinacionWord.h"
#include "tools/UCrearWord.h"
#include "tools/UEliminarWord.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace zelto {

namespace {

//! Folder (with its trailing separator) and file name of a stored path.
void PartirRuta(const QString &ruta, QLabel *carpeta, QLineEdit *archivo)
{
    const QString r = ruta.trimmed();
    const qsizetype corte = std::max(r.lastIndexOf(QLatin1Char('/')), r.lastIndexOf(QLatin1Char('\\')));
    MostrarCarpetaEnEtiqueta(carpeta, r.left(corte + 1));
    archivo->setText(r.mid(corte + 1));
}

} // namespace

TFrmEditarWord::TFrmEditarWord(QWidget *owner, IRemoteServer *pDCServidor)
    : QDialog(owner), ui(std::make_unique<Ui::TFrmEditarWord>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    ZLC = ui->ZLC;
    EdtNomRepo = ui->EdtNomRepo;
    LblDireDatos = ui->LblDireDatos;
    EdtFileDatos = ui->EdtFileDatos;
    SBFileData = ui->SBFileData;
    LblDirePlantilla = ui->LblDirePlantilla;
    EdtFilePlantilla = ui->EdtFilePlantilla;
    SBFilePlantilla = ui->SBFilePlantilla;
    BitBtnCombinar = ui->BitBtnCombinar;
    BitBtnAceptar = ui->BitBtnAceptar;
    BitBtnCancelar = ui->BitBtnCancelar;
    ZLC->SetMultiSelect(false);
    CdsCWord = CrearCdsCWord(this, pDCServidor);
    connect(ZLC, &QListWidget::itemSelectionChanged, this, guarded([this] { ZLCClick(); }, ZLC));
    connect(EdtNomRepo, &QLineEdit::textChanged, this, guarded([this] { EdtNomRepoChange(); }, EdtNomRepo));
    connect(EdtFileDatos, &QLineEdit::textChanged, this, guarded([this] { EdtFileDatosChange(); }, EdtFileDatos));
    connect(EdtFilePlantilla, &QLineEdit::textChanged, this, guarded([this] { EdtFilePlantillaChange(); }, EdtFilePlantilla));
    connect(SBFileData, &QToolButton::clicked, this, guarded([this] { SBFileDataClick(); }, SBFileData));
    connect(SBFilePlantilla, &QToolButton::clicked, this, guarded([this] { SBFilePlantillaClick(); }, SBFilePlantilla));
    connect(BitBtnAceptar, &QPushButton::clicked, this, guarded([this] { BitBtnAceptarClick(); }, BitBtnAceptar));
    connect(BitBtnCombinar, &QPushButton::clicked, this, guarded([this] { BitBtnCombinarClick(); }, BitBtnCombinar));
    connect(BitBtnCancelar, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmEditarWord::~TFrmEditarWord() = default;

void TFrmEditarWord::CargarCombinaciones(const QString &pStCodiProg)
{
    // clear() emits textChanged on a box that held text; with the flag down those signals do not
    // enable the accept button.
    gBoEnabled = false;
    EdtNomRepo->clear();
    EdtFileDatos->clear();
    EdtFilePlantilla->clear();
    LblDireDatos->clear();
    LblDirePlantilla->clear();
    ZLC->Clear();
    BitBtnCombinar->setEnabled(false);
    AbrirCombinacionesPrograma(*CdsCWord, pStCodiProg);
    LlenarListaCombinaciones(*CdsCWord, *ZLC);
    gBoEnabled = true;
}

void TFrmEditarWord::habilitarSiEdita()
{
    if (gBoEnabled)
        BitBtnAceptar->setEnabled(true);
}

void TFrmEditarWord::ZLCClick()
{
    // The signal also comes when a selection is cleared. Returning before gBoEnabled is touched
    // keeps the value that CargarCombinaciones may have set.
    if (ZLC->currentRow() < 0 || ZLC->selectedItems().isEmpty())
        return;
    gBoEnabled = false;
    // Raises the flag again on every way out, including the early return when the row is not found
    // and an exception from a field read. Otherwise later typing would no longer enable the accept
    // button.
    struct Reponer
    {
        bool &habilitado;
        bool valor;
        ~Reponer() { habilitado = valor; }
    } reponer{gBoEnabled, true};
    EdtNomRepo->setText(ZLC->ItemText(ZLC->currentRow()));
    BitBtnCombinar->setEnabled(true);
    if (!CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(ZLC->Codigo().toInt())))
        return;
    PartirRuta(CdsCWord->FieldByName(QStringLiteral("RUT_DATA")).AsString, LblDireDatos, EdtFileDatos);
    PartirRuta(CdsCWord->FieldByName(QStringLiteral("RUT_PLAN")).AsString, LblDirePlantilla, EdtFilePlantilla);
}

void TFrmEditarWord::elegirCarpeta(QLabel *etiqueta)
{
    ElegirCarpetaEnEtiqueta(this, etiqueta);
    // A QLabel has no textChanged signal, so a new folder has to enable the accept button by hand.
    habilitarSiEdita();
}

void TFrmEditarWord::SBFileDataClick() { elegirCarpeta(LblDireDatos); }
void TFrmEditarWord::SBFilePlantillaClick() { elegirCarpeta(LblDirePlantilla); }

void TFrmEditarWord::BitBtnAceptarClick()
{
    if (ZLC->currentRow() < 0 || ZLC->selectedItems().isEmpty())
        return;
    if (MessageBox(QStringLiteral("Esta Seguro Desea Cambiar la Información de la Combinación con Word?"), Application().Title,
                   MB_YESNO | MB_ICONQUESTION) == IDYES) {
        if (EdtNomRepo->text().trimmed().isEmpty())
            throw Exception(QStringLiteral("Nuevo Nombre del Reporte Inválido."));
        if (EdtFileDatos->text().trimmed().isEmpty())
            throw Exception(QStringLiteral("Nombre Archivo de Datos Inválido."));
        if (EdtFilePlantilla->text().trimmed().isEmpty())
            throw Exception(QStringLiteral("Nombre Archivo de Plantilla de Word Inválido."));
        // Checks the same joined paths that are stored below. This and the checks above come
        // before Edit(), so a rejected value leaves the row untouched.
        VerificarLargosCombinacion(EdtNomRepo->text(), LblDirePlantilla->text() + EdtFilePlantilla->text(),
                                   LblDireDatos->text() + EdtFileDatos->text(), QString());
        if (CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(ZLC->Codigo().toInt()))) {
            CdsCWord->Edit();
            try {
                CdsCWord->FieldByName(QStringLiteral("NOM_CWOR")).AsString = EdtNomRepo->text();
                CdsCWord->FieldByName(QStringLiteral("RUT_DATA")).AsString = LblDireDatos->text() + EdtFileDatos->text();
                CdsCWord->FieldByName(QStringLiteral("RUT_PLAN")).AsString = LblDirePlantilla->text() + EdtFilePlantilla->text();
                CdsCWord->Post();
            } catch (...) {
                // A failed assignment or Post can leave the row in edit state with some new values
                // in it. Cancel drops them, and the error still goes on to the caller.
                if (CdsCWord->State() == dsEdit)
                    CdsCWord->Cancel();
                throw;
            }
            // The list is not refilled after a post. ZLCClick takes the name from the item's text,
            // so without this line it would show the old name on the next pick.
            ZLC->item(ZLC->currentRow())->setText(EdtNomRepo->text());
        }
    }
    // An exception above skips this line, so the button stays enabled and the user can correct the
    // text and try again.
    BitBtnAceptar->setEnabled(false);
}

void TFrmEditarWord::BitBtnCombinarClick()
{
    // Locates the row again, because the paths come from the data set's current row. Changes not
    // yet accepted in the boxes have no effect here.
    if (ZLC->currentRow() < 0 || !CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(ZLC->Codigo().toInt())))
        return;
    TCursorGuard cursor(crHourGlass);
    // Trimmed because the accept button stores the text of the boxes as typed.
    const QString plantilla = CdsCWord->FieldByName(QStringLiteral("RUT_PLAN")).GetAsString().trimmed();
    const QString datos = CdsCWord->FieldByName(QStringLiteral("RUT_DATA")).GetAsString().trimmed();
    VerificarArchivosCombinacion(plantilla, datos);
    CombinarArchivos(plantilla, datos);
}

} // namespace zelto
