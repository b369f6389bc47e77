#pragma once
// Word merges: the rules behind the merge dialogs that need no window. The data file (tab-separated,
// CR LF, Windows-1252 unless the old file was UTF-8), the default folder and file names, the stored
// column list, the template package (a mail-merge main document bound to its data file) and the merged
// letters written without a word processor.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

namespace zelto {

class TDataSet;
class TField;

//! The columns a merge may list: every field in field order (invisible ones too), never CAS_CONT, and
//! the company and audit columns only for auditors.
QList<TField *> CamposCombinacionWord(const TDataSet &dataSet, bool usuarioAuditor);
//! Columns dropped, not returned to the available list, when taken out of the selection.
bool CampoSeDescarta(const QString &campo);

//! The user's desktop folder followed by "Zelto Combinacion Word/"; empty when it cannot be created.
QString CarpetaCombinacionWord();
//! "CW_Data03_FrmNmDipre.txt" and "CW_Plan03_FrmNmDipre.docx".
QString ArchivoDatosPorDefecto(int numero, const QString &forma);
QString ArchivoPlantillaPorDefecto(int numero, const QString &forma);
//! The first free number: count + 1, raised while taken.
int NumeroCombinacionSugerido(const QList<int> &numerosExistentes);

//! CAM_GENE split at "," into trimmed names; an empty piece ends the list.
QStringList CamposDeLista(const QString &camGene);

//! One line of the data file: every value followed by a tab, then CR LF.
QString LineaArchivoPlano(const QStringList &valores);
//! The bytes of the data file text. `utf8` keeps an old UTF-8 file in UTF-8; otherwise Windows-1252,
//! a character it lacks written as "?" (as Windows writes it).
QByteArray BytesArchivoPlano(const QString &texto, bool utf8);
//! Whether an existing data file is UTF-8 with something beyond ASCII (its encoding to keep).
bool ArchivoEnUtf8(const QByteArray &contenido);
//! The heading and the records of a data file (the trailing tab of each line dropped).
struct TDatosCombinacion
{
    QStringList titulos;
    QVector<QStringList> registros;
};
TDatosCombinacion LeerArchivoPlano(const QByteArray &contenido);

//! The stored sizes of GN_CWORD (name 50, paths 150, columns 255): a longer value fails with a message
//! that says which, before the server would cut or refuse it. An empty `camGene` is not checked.
void VerificarLargosCombinacion(const QString &nombre, const QString &rutaPlantilla, const QString &rutaDatos,
                                const QString &camGene);

//! A saved merge's two files must be there; the message names the one that is not.
void VerificarArchivosCombinacion(const QString &plantilla, const QString &datos);

//! The template: a letter page (215.9 x 279.4 mm, margins 30 mm left and right, 25 mm top and bottom),
//! a form-letter main document whose data source is the tab-separated `archivoDatos`, and one
//! paragraph per column with its merge field. Written whole or not at all.
void CrearPlantillaWord(const QString &ruta, const QString &archivoDatos, const QStringList &campos);

//! The merged letters: the template's body once per record of the data file, each on its own page, the
//! merge fields replaced by the record's values; a .docx and, when `rutaPdf` is not empty, a PDF.
//! Returns the number of letters written. Fails with EInOutError when a file cannot be read or written.
int CombinarCorrespondencia(const QString &rutaPlantilla, const QString &rutaDatos, const QString &rutaDocx,
                            const QString &rutaPdf);
//! The merge in memory: the template package's bytes and the records give the letters' package, the
//! entries it does not change copied as they are stored. `nombre` names the template in messages. A
//! template past the limits (64 MB for a part read, 256 MB for the file or its entries inflated,
//! elements nested 256 deep) or damaged fails with EInOutError saying which.
QByteArray CombinarPaqueteWord(const QByteArray &plantilla, const TDatosCombinacion &datos, const QString &nombre);
//! "<template without .docx>_Combinada" + extension, beside the template.
QString RutaCombinada(const QString &rutaPlantilla, const QString &extension);

//! Whether a merge file may be deleted: a regular file, not a link, with the extension of its role.
bool ArchivoBorrable(const QString &ruta, const QString &extension);

//! Reads one entry of a zip package (for the merge and for tests); empty when missing.
QByteArray LeerEntradaZip(const QString &rutaZip, const QString &entrada);

} // namespace zelto
