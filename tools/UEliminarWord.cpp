#include "tools/UEliminarWord.h"
#include "ui_UEliminarWord.h"

#include "platform/data/ClientDataSet.h"
#include "platform/data/Field.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/TZsListCodigo.h"
#include "tools/CombinacionWord.h"
#include "tools/UCrearWord.h"

#include <QFile>
#include <QFileInfo>
#include <QPushButton>

namespace zelto {

void LlenarListaCombinaciones(SClientDataSet &cdsCWord, TZsListCodigo &lista)
{
    lista.Clear();
    // Each item carries RMT_CWOR as its code, and the dialogs turn it back into a number to locate
    // the row.
    for (cdsCWord.First(); !cdsCWord.Eof(); cdsCWord.Next())
        lista.AddItem(cdsCWord.FieldByName(QStringLiteral("NOM_CWOR")).GetAsString().trimmed(),
                      cdsCWord.FieldByName(QStringLiteral("RMT_CWOR")).GetAsString().trimmed());
    cdsCWord.First();
}

TFrmEliminarWord::TFrmEliminarWord(QWidget *owner, IRemoteServer *pDCServidor)
    : QDialog(owner), ui(std::make_unique<Ui::TFrmEliminarWord>())
{
    ui->setupUi(this);
    Label1 = ui->Label1;
    ZLC = ui->ZLC;
    BitBtn1 = ui->BitBtn1;
    BitBtn2 = ui->BitBtn2;
    ZLC->SetMultiSelect(true);
    CdsCWord = CrearCdsCWord(this, pDCServidor);
    connect(BitBtn1, &QPushButton::clicked, this, guarded([this] { BitBtn1Click(); }, BitBtn1));
    connect(BitBtn2, &QPushButton::clicked, this, guarded([this] { BitBtn2Click(); }, BitBtn2));
    connect(ZLC, &QListWidget::itemDoubleClicked, this, guarded([this] { ZLCDblClick(); }, ZLC));
}

TFrmEliminarWord::~TFrmEliminarWord() = default;

void TFrmEliminarWord::CargarCombinaciones(const QString &pStCodiProg)
{
    AbrirCombinacionesPrograma(*CdsCWord, pStCodiProg);
    LlenarListaCombinaciones(*CdsCWord, *ZLC);
}

void TFrmEliminarWord::BitBtn1Click()
{
    gBoEliminoPlantilla = false;
    // Nothing chosen, nothing to confirm: the clerk is told and stays to choose.
    if (ZLC->selectedItems().isEmpty()) {
        MessageBox(QStringLiteral("Seleccione las combinaciones con Word que desea eliminar."), Application().Title,
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    struct Cerrar
    {
        QDialog &d;
        ~Cerrar() { d.done(QDialog::Accepted); }
    } cerrar{*this};
    if (MessageBox(QStringLiteral("Esta Seguro Desea Eliminar los Reportes Dinámicos Seleccionados?"), Application().Title,
                   MB_YESNO | MB_ICONQUESTION) == IDYES)
        gBoEliminoPlantilla = true;
}

void TFrmEliminarWord::BitBtn2Click()
{
    gBoEliminoPlantilla = false;
    done(QDialog::Rejected);
}

QStringList TFrmEliminarWord::EliminarSeleccionadas()
{
    QStringList quedan;
    const auto borrar = [&quedan](const QString &ruta, const QString &extension) {
        // exists() follows links and is false for a link whose target is gone. The isSymLink test
        // keeps such a link from passing as already deleted.
        if (ruta.isEmpty() || (!QFileInfo(ruta).exists() && !QFileInfo(ruta).isSymLink()))
            return;  // already gone
        if (!ArchivoBorrable(ruta, extension)) {
            quedan << ruta + QStringLiteral(" (no es un archivo ") + extension + QLatin1Char(')');
            return;
        }
        QFile archivo(ruta);
        // A failed removal is noted with the system's reason and does not stop the rest.
        if (!archivo.remove())
            quedan << ruta + QStringLiteral(" (") + archivo.errorString() + QLatin1Char(')');
    };
    for (const QString &codigo : ZLC->CodigosSeleccionados()) {
        if (!CdsCWord->Locate(QStringLiteral("RMT_CWOR"), Variant(codigo.toInt())))
            continue;
        // Both paths are read before Delete() takes the row away. The row goes even if a file
        // stays, so the returned list is what still names that file, for example "/datos/carta.pdf
        // (no es un archivo .docx)".
        borrar(CdsCWord->FieldByName(QStringLiteral("RUT_PLAN")).GetAsString().trimmed(), QStringLiteral(".docx"));
        borrar(CdsCWord->FieldByName(QStringLiteral("RUT_DATA")).GetAsString().trimmed(), QStringLiteral(".txt"));
        CdsCWord->Delete();
    }
    return quedan;
}

} // namespace zelto
