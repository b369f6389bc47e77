// The master grid's pop-up (colour commands and the column list), the saving of the grid colours, the
// column sum of "&Sumatoria Columna", and the record clipboard behind "Copiar Registro", "Pegar
// Registro" and "Cortar Registro".
#include "framework/FormaMaestroCuadricula.h"

#include "framework/FormaMaestro.h"
#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/io/IniFile.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TDBEdit.h"
#include "platform/ui/maker/LlaveRegistro.h"
#include "platform/ui/maker/TZeltoDBgrid.h"

#include <QAction>
#include <QCollator>
#include <QLineEdit>
#include <QMenu>
#include <algorithm>

namespace zelto {

namespace {

//! Marks the pop-up entries added at start-up, so that another start-up lists the columns afresh.
constexpr char kEntradaColumna[] = "zeltoEntradaColumna";

// Titles come in the order of the model's columns, so an index in this list can be passed to
// ColumnIndexAt, as SetupColumnaGrilla does.
QStringList titulosGrilla(const TZeltoDBgrid *grid)
{
    QStringList titulos;
    const TDBGridModel *m = grid->Model();
    for (int v = 0; v < m->columnCount(); ++v)
        titulos << m->headerData(v, Qt::Horizontal).toString();
    return titulos;
}

//! Closes the scratch dataset when the scope ends, also on error.
struct TemporalCerrado
{
    TClientDataSet *cds;
    ~TemporalCerrado()
    {
        // The destructor also runs while another exception is on its way out; a second one leaving
        // it would end the program.
        try {
            cds->Close();
        } catch (...) {
            // Closing never hides the error being reported.
        }
    }
};

} // namespace

// ---- Text rules --------------------------------------------------------------------------------------

QStringList TitulosOrdenados(QStringList titulos)
{
    // Spanish order, letter case ignored: "Área" comes before "cedula".
    QCollator orden{QLocale(QLocale::Spanish)};
    orden.setCaseSensitivity(Qt::CaseInsensitive);
    // The stable sort keeps titles that compare equal, such as "Valor" and "VALOR", in the order
    // of the grid.
    std::stable_sort(titulos.begin(), titulos.end(), [&orden](const QString &a, const QString &b) { return orden.compare(a, b) < 0; });
    return titulos;
}

// A single "&" in a menu caption marks the shortcut letter, so it is doubled to be shown: "Debe &
// Haber" becomes "Debe && Haber". TituloDeCaption turns it back.
QString CaptionDeTitulo(const QString &titulo)
{
    QString caption = titulo;
    return caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Undoes CaptionDeTitulo and also drops one shortcut mark: "&Debe && Haber" gives "Debe & Haber".
// The result has no outer blanks, so it must be compared with a trimmed title.
QString TituloDeCaption(const QString &caption)
{
    const QString texto = caption.trimmed();
    QString titulo;
    bool aceleradorQuitado = false;
    for (int i = 0; i < texto.size(); ++i) {
        if (texto[i] != QLatin1Char('&')) {
            titulo += texto[i];
        } else if (i + 1 < texto.size() && texto[i + 1] == QLatin1Char('&')) {
            titulo += QLatin1Char('&');
            // Steps over the second "&" of the pair, which would otherwise be read as a shortcut
            // mark.
            ++i;
        } else if (aceleradorQuitado) {
            // Only the first lone "&" is taken as the shortcut mark; later ones are kept as text.
            titulo += texto[i];
        } else {
            aceleradorQuitado = true;
        }
    }
    return titulo;
}

bool TipoSumable(TFieldType tipo)
{
    return tipo == TFieldType::ftSmallint || tipo == TFieldType::ftInteger || tipo == TFieldType::ftFloat;
}

QString PrefijoAliasSuma(const QString &alias)
{
    // "m" becomes "M.", while an empty alias, or one that already contains a dot, is returned just
    // trimmed.
    const QString a = alias.trimmed();
    return !a.isEmpty() && !a.contains(QLatin1Char('.')) ? a.toUpper() + QLatin1Char('.') : a;
}

// Keeps the master's tables and filters and replaces its column list. From "select m.valor from T
// m where m.x = :p order by m.x", alias "m" and field "valor", it builds " SELECT SUM(M.VALOR)", a
// line break and "from T m where m.x = :p ". The parameter names survive, and SumarColumna relies
// on that to copy their values.
QString SentenciaSumaColumna(const QString &commandText, const QString &alias, const QString &campo)
{
    QString c = commandText.trimmed();
    const int orden = c.indexOf(QLatin1String("ORDER BY"), 0, Qt::CaseInsensitive);
    if (orden >= 0)
        c.truncate(orden);
    const int desde = c.indexOf(QLatin1String("FROM"), 0, Qt::CaseInsensitive);
    const QString f = desde >= 0 ? c.mid(desde) : QString();
    return QStringLiteral(" SELECT SUM(") + PrefijoAliasSuma(alias) + campo.toUpper() + QStringLiteral(")\r\n") + f;
}

// ---- Pop-up of the grid ------------------------------------------------------------------------------

void TfrmFormaMaestro::CrearMenuColumnas()
{
    // actions() returns a copy of the list, so entries can be removed and deleted during the loop.
    // The mark tells them from the fixed colour commands, which stay.
    for (QAction *a : PpMGrilla->actions())
        if (a->property(kEntradaColumna).toBool()) {
            PpMGrilla->removeAction(a);
            delete a;
        }
    // The separator is marked too; otherwise each rebuild would leave one more behind.
    PpMGrilla->addSeparator()->setProperty(kEntradaColumna, true);
    for (const QString &titulo : TitulosOrdenados(titulosGrilla(DBGFrm))) {
        QAction *a = PpMGrilla->addAction(CaptionDeTitulo(titulo));
        a->setProperty(kEntradaColumna, true);
        connect(a, &QAction::triggered, this, guarded([this, a] { SetupColumnaGrilla(a); }, a));
    }
}

// Finds the column by its title and not by a stored index, so the entry still works after columns
// have been moved. With two equal titles the first is selected; with none, the selection does not
// change.
void TfrmFormaMaestro::SetupColumnaGrilla(QAction *sender)
{
    const QString titulo = TituloDeCaption(sender->text());
    const QStringList titulos = titulosGrilla(DBGFrm);
    for (int v = 0; v < titulos.size(); ++v)
        if (titulos[v].trimmed() == titulo) {
            DBGFrm->SetSelectedIndex(DBGFrm->Model()->ColumnIndexAt(v));
            return;
        }
}

void TfrmFormaMaestro::DesactivarColores1Click()
{
    // Passes no colour of its own, unlike CustomColor. The flag set afterwards makes FormClose
    // offer to save the colours.
    DBGFrm->EstablecerColores(true, QStringLiteral("G"), Variant::Null());
    gBoCambioColorGrilla = true;
}

void TfrmFormaMaestro::ColoresDefault1Click()
{
    DBGFrm->EstablecerColores(false, QStringLiteral("G"), Variant::Null());
    gBoCambioColorGrilla = true;
}

void TfrmFormaMaestro::ColorFoco1Click() { CustomColor(ColorFoco1); }
void TfrmFormaMaestro::ColorFilaA1Click() { CustomColor(ColorFilaA1); }
void TfrmFormaMaestro::ColorFilaB1Click() { CustomColor(ColorFilaB1); }

void TfrmFormaMaestro::CustomColor(QAction *sender)
{
    QString letra;
    QColor actual;
    if (sender == ColorFoco1) {
        letra = QStringLiteral("F");
        actual = DBGFrm->ColorFoco();
    } else if (sender == ColorFilaA1) {
        letra = QStringLiteral("A");
        actual = DBGFrm->ColorFilaA();
    } else if (sender == ColorFilaB1) {
        letra = QStringLiteral("B");
        actual = DBGFrm->ColorFilaB();
    } else {
        // An action that is none of the three has no letter or current colour to work with, so
        // nothing is opened.
        return;
    }
    const std::optional<QColor> elegido = ChooseColor(actual);
    // A cancelled dialog changes neither the grid nor the flag, so closing the form does not ask
    // about saving on its account.
    if (!elegido || !elegido->isValid())
        return;
    DBGFrm->EstablecerColores(false, letra, Variant(ColorToInt(*elegido)));
    gBoCambioColorGrilla = true;
}

// Called from FormClose when the user agrees to save. All three colours are written, including
// those that were not changed.
void TfrmFormaMaestro::GuardarColoresGrilla()
{
    TIniFile ini(QStringLiteral("c:\\Zelto\\Version\\textos.ini"));
    const QString seccion = QStringLiteral("GRILLA");
    ini.WriteString(seccion, QStringLiteral("ColorFilaA"), ColorToString(DBGFrm->ColorFilaA()));
    ini.WriteString(seccion, QStringLiteral("ColorFilaB"), ColorToString(DBGFrm->ColorFilaB()));
    ini.WriteString(seccion, QStringLiteral("ColorFoco"), ColorToString(DBGFrm->ColorFoco()));
}

// ---- Column sum ----------------------------------------------------------------------------------------

TField *TfrmFormaMaestro::CampoColumnaActiva() const
{
    // The cell editor of a grid has the focus while a cell is edited: its grid is the active control.
    for (QWidget *w = focusWidget(); w && w != this; w = w->parentWidget()) {
        // Climbs from the focused widget towards the form and stops at the first field control. An
        // edit is tested before a grid at each step, so a cell editor answers with its own field
        // before its grid is reached.
        if (auto *edit = qobject_cast<TDBEdit *>(w))
            return edit->Field();
        if (auto *grid = qobject_cast<TDBGrid *>(w))
            return grid->SelectedField();
    }
    return nullptr;
}

// Lets the server add up the column under the focus, over the whole statement of the master and
// not just the rows already fetched. Without an open, non-empty master or a field in focus it does
// nothing.
void TfrmFormaMaestro::SumarColumna()
{
    auto *maestro = dynamic_cast<TClientDataSet *>(Maestro());
    if (!maestro || !maestro->Active() || maestro->IsEmpty())
        return;
    TField *campo = CampoColumnaActiva();
    if (!campo)
        return;
    // The type is tested before IsComputed, so a computed text column raises the message, while a
    // computed numeric one is passed over in silence.
    if (!TipoSumable(campo->DataType()))
        throw Exception(QStringLiteral("Funcionalidad No Aplica Para Este Tipo de Dato!!!"));
    if (campo->IsComputed())
        return;

    // Declared outside the block so that the sum outlives the scratch dataset, which is closed
    // before the message box waits for the user.
    Variant suma;
    {
        TemporalCerrado cerrado{CdsTemporal};
        CdsTemporal->Close();
        CdsTemporal->SetCommandText(SentenciaSumaColumna(maestro->CommandText(), BuscarAliasTabla(), campo->FieldName()));
        for (int i = 0; i < maestro->Params.Count(); ++i) {
            const TParam &origen = maestro->Params[i];
            // Matched by name: a parameter that the sum statement no longer has, for instance one
            // from the replaced column list, is skipped.
            if (TParam *destino = CdsTemporal->Params.FindParam(origen.Name())) {
                destino->SetDataType(origen.DataType());
                destino->SetValue(origen.GetValue());
            }
        }
        CdsTemporal->Open();
        suma = CdsTemporal->FieldCount() > 0 ? CdsTemporal->Fields[0].GetValue() : Variant::Null();
    }
    // SUM gives NULL when there is no value to add, and then no message is shown.
    if (suma.IsClear())
        return;
    MessageBox(campo->DisplayLabel() + QStringLiteral(" : ") + FormatFloat(QStringLiteral("#,###.##"), suma.ToDouble()),
               Application().Title, MB_OK | MB_ICONINFORMATION);
}

// ---- Record clipboard ------------------------------------------------------------------------------------

void TfrmFormaMaestro::spCopiarClick()
{
    TDataSet *ds = Maestro();
    if (!ds || !ds->Active())
        return;
    gBoCopyPaste = true;
    // Values are kept by field position, without names, so SpbPegarClick puts them back by the
    // same positions.
    gArRegistroCopia.resize(ds->FieldCount());
    for (int i = 0; i < ds->FieldCount(); ++i)
        gArRegistroCopia[i] = ds->Fields[i].GetValue();
}

void TfrmFormaMaestro::SpbPegarClick()
{
    TDataSet *ds = Maestro();
    if (!ds)
        return;
    // Changes pending on the current record are discarded before the new one is started; they are
    // not posted.
    if (ds->State() == dsEdit || ds->State() == dsInsert)
        ds->Cancel();
    ds->Insert();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TField &campo = ds->Fields[i];
        // The three audit fields do not take the copied values: the new record gets the present
        // user, the server's date and the state "A". Names are compared in upper case, so
        // "act_usua" matches. The record is left unposted.
        const QString nombre = campo.FieldName().toUpper();
        // One field that refuses its value (read-only, computed, a conversion, its own validation, a copy
        // of fewer fields) leaves the others to be pasted.
        try {
            if (nombre == QLatin1String("ACT_USUA"))
                campo.SetValue(gStCodiUsua);
            else if (nombre == QLatin1String("ACT_HORA"))
                campo.SetValue(Variant::FromDate(FechaServidor(DCOMCnction)));
            else if (nombre == QLatin1String("ACT_ESTA"))
                campo.SetValue(QStringLiteral("A"));
            else if (i < gArRegistroCopia.size())
                campo.SetValue(gArRegistroCopia[i]);
        } catch (const Exception &) {
        }
    }
}

void TfrmFormaMaestro::SpbCortarClick()
{
    TDataSet *ds = Maestro();
    if (!ds || !ds->Active())
        return;
    // Edit comes first, so if it throws, the earlier copy is still there. The copy must in turn be
    // made before the loop, which empties the fields.
    ds->Edit();
    spCopiarClick();
    for (TField *campo : ds->Fields)
        if (!campo->IsComputed() && !campo->ReadOnly())
            campo->Clear();
    // If a line editor has the focus, its selected text is also cut to the system clipboard, which
    // is separate from the record copy.
    if (auto *edit = qobject_cast<QLineEdit *>(focusWidget()))
        edit->cut();
}

} // namespace zelto
