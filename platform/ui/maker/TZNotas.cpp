/*
 * Keeps text notes per program and record in GN_NOTAS behind a tool button. A click opens a modal
 * dialog that reads and adds notes through the button's own Notas and AgregarNota, then the icon
 * is refreshed. Both methods take the key of the data source's record at that moment, open one
 * shared client dataset through abrir and close it when done. m_conNotas remembers the last known
 * result for the icon.
 */
#include "platform/ui/maker/TZNotas.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/LlaveRegistro.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace zelto {

namespace {

const QString kSinRegistro = QStringLiteral("*");   // notes of the program as a whole

// Works on the button by reference and keeps no notes of its own. Click creates it on the stack,
// so the button must outlive the modal run.
class DlgNotas : public QDialog
{
public:
    DlgNotas(TZNotas &boton) : QDialog(boton.window()), m_boton(boton)
    {
        setObjectName(QStringLiteral("DlgNotas"));
        setWindowTitle(QStringLiteral("Notas - ") + boton.TituloForma());
        m_lista = new QListWidget(this);
        m_lista->setObjectName(QStringLiteral("LstNotas"));
        m_lista->setWordWrap(true);
        m_texto = new QPlainTextEdit(this);
        m_texto->setObjectName(QStringLiteral("MemNota"));
        m_texto->setPlaceholderText(QStringLiteral("Escriba una nota nueva"));
        auto *agregar = new QPushButton(QStringLiteral("&Agregar"), this);
        agregar->setObjectName(QStringLiteral("BtnAgregar"));
        connect(agregar, &QPushButton::clicked, this, guarded([this] { Agregar(); }, this));
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        auto *layout = new QVBoxLayout(this);
        // The record's key ("COD_EMPR=1;...") is for support: behind the label's tip, not in the clerk's sight.
        auto *encabezado = new QLabel(QStringLiteral("Notas del registro actual"), this);
        encabezado->setObjectName(QStringLiteral("LblRegistro"));
        encabezado->setToolTip(QStringLiteral("Registro: ") + m_boton.Llave());
        layout->addWidget(encabezado);
        layout->addWidget(m_lista, 1);
        layout->addWidget(m_texto);
        layout->addWidget(agregar, 0, Qt::AlignRight);
        layout->addWidget(buttons);
        resize(480, 420);
        // Comes last because it fills m_lista from the table. An exception here leaves the
        // constructor, so Click never shows the dialog.
        Mostrar();
    }

    // Reads the table again on each call, so after adding a note the list also picks up notes
    // stored elsewhere in the meantime.
    void Mostrar()
    {
        m_lista->clear();
        for (const TNota &n : m_boton.Notas())
            m_lista->addItem(n.usuario + "  " + FormatDateTime(FormatSettings().ShortDateFormat + " hh:nn", n.fecha) +
                             "\n" + n.texto);
    }

    void Agregar()
    {
        // Throws on a blank text or a failed store, so the lines below run only after success and
        // the typed text is kept for another try.
        m_boton.AgregarNota(m_texto->toPlainText());
        m_texto->clear();
        Mostrar();
    }

private:
    TZNotas &m_boton;
    QListWidget *m_lista;
    QPlainTextEdit *m_texto;
};

} // namespace

TZNotas::TZNotas(QWidget *parent) : QToolButton(parent)
{
    setIcon(ZeltoIcon(QStringLiteral("NOTAS")));
    connect(this, &QToolButton::clicked, this, guarded([this] { Click(); }, this));
}

TZNotas::~TZNotas() = default;

void TZNotas::SetDataSource(TDataSource *source) { m_source = source; }

// The cut to 20 characters applies to reading and storing alike, so a long form name still finds
// its notes. Names that agree in their first 20 characters share them.
QString TZNotas::Programa() const
{
    const QString form = m_forma.isEmpty() ? NombreForma(this) : m_forma;
    return form.trimmed().left(20);
}

QString TZNotas::Llave() const
{
    TDataSet *ds = m_source ? m_source->DataSet() : nullptr;
    // An empty dataset gives the whole-program key "*", except while inserting, when there is a
    // record being typed whose key fields can be read.
    if (!ds || !ds->Active() || (ds->IsEmpty() && ds->State() != dsInsert))
        return kSinRegistro;
    const QString llave = TextoLlave(CamposLlave(*ds, m_campo));
    // A record whose key text is empty also falls back to "*". The limit of 255 is applied here so
    // that the stored key and the searched key are cut the same way.
    return llave.isEmpty() ? kSinRegistro : llave.left(255);
}

TClientDataSet &TZNotas::tabla()
{
    if (!m_tabla) {
        auto *cds = new SClientDataSet(this);
        cds->setObjectName(QStringLiteral("CdsGnNotas"));
        cds->SetProviderName(QStringLiteral("DtsPGnNotas"));
        cds->SetSMainTable(QStringLiteral("GN_NOTAS"));
        m_tabla = cds;
    }
    // Set on each call, not just at creation, so a connection given later through SetRemoteServer
    // reaches a dataset that already exists.
    m_tabla->SetRemoteServer(m_server);
    return *m_tabla;
}

// Leaves the dataset open on the notes of this program and key; the caller must close it. An
// earlier opening is closed first, and the command text is set before the parameters it names are
// looked up.
void TZNotas::abrir(const QString &llave)
{
    TClientDataSet &t = tabla();
    t.Close();
    t.SetCommandText(QStringLiteral("SELECT * FROM GN_NOTAS WHERE COD_PROG = :PST_COD_PROG AND TXT_LLAV = :PST_TXT_LLAV "
                                    "ORDER BY FEC_NOTA, RMT_NOTA"));
    t.Params.ParamByName(QStringLiteral("PST_COD_PROG")).SetAsString(Programa());
    t.Params.ParamByName(QStringLiteral("PST_TXT_LLAV")).SetAsString(llave);
    t.Open();
    // The number is given by the database.
    if (TField *rmt = t.FindField(QStringLiteral("RMT_NOTA")))
        rmt->SetProviderFlags(rmt->GetProviderFlags() & ~ProviderFlags(ProviderFlag::pfInUpdate));
}

// Copies the rows into values, so the result stays usable after the table closes. It also updates
// m_conNotas; if opening fails, the earlier value stays.
QList<TNota> TZNotas::Notas()
{
    abrir(Llave());
    QList<TNota> out;
    TClientDataSet &t = tabla();
    for (t.First(); !t.Eof(); t.Next())
        out << TNota{t.FieldByName("COD_USUA").GetAsString().trimmed(), t.FieldByName("FEC_NOTA").GetAsDateTime(),
                     t.FieldByName("TXT_NOTA").GetAsString()};
    t.Close();
    m_conNotas = !out.isEmpty();
    return out;
}

// Queries the server each time. MuestraNotas gives the last known answer without a query.
bool TZNotas::HayNotas() { return !Notas().isEmpty(); }

void TZNotas::AgregarNota(const QString &texto)
{
    if (texto.trimmed().isEmpty())
        throw Exception(QStringLiteral("Escriba el texto de la nota."));
    if (m_usuario.isEmpty())
        throw Exception(QStringLiteral("No hay un usuario de conexión para registrar la nota."));
    // Key and server time are fetched before the table opens, so a failure in either leaves no
    // dataset open and no row begun.
    const QString llave = Llave();
    const TDateTime fecha = FechaServidor(m_server);
    abrir(llave);
    TClientDataSet &t = tabla();
    try {
        t.Append();
        // A Tag of 0 means no current company, and the field is then left unset.
        if (Application().Tag != 0)
            t.FieldByName("COD_EMPR").SetAsInteger(Application().Tag);
        t.FieldByName("COD_PROG").SetAsString(Programa());
        t.FieldByName("TXT_LLAV").SetAsString(llave);
        t.FieldByName("COD_USUA").SetAsString(m_usuario.left(8));
        t.FieldByName("FEC_NOTA").SetAsDateTime(fecha);
        t.FieldByName("TXT_NOTA").SetAsString(texto.trimmed());
        t.Post();
    } catch (...) {
        // A failed Post can leave the new row in insert state, while a failed Append may not have
        // begun one, hence the test. The row is dropped and the table closed before the error goes
        // on to the caller.
        if (t.State() == dsInsert)
            t.Cancel();
        t.Close();
        throw;
    }
    t.Close();
    // A note was just stored, so the icon can change without another query.
    m_conNotas = true;
    setIcon(ZeltoIcon(QStringLiteral("NOTASB")));
}

void TZNotas::ActualizarImagen()
{
    // Called for its side effect on m_conNotas, which the next line reads.
    HayNotas();
    setIcon(ZeltoIcon(m_conNotas ? QStringLiteral("NOTASB") : QStringLiteral("NOTAS")));
}

// The inner block destroys the dialog before the icon is refreshed and OnClick runs. OnClick runs
// whether or not a note was added, but an exception on the way skips it.
void TZNotas::Click()
{
    {
        DlgNotas dialog(*this);
        Application().ExecModal(dialog);
    }
    ActualizarImagen();
    if (OnClick)
        OnClick(this);
}

} // namespace zelto
