// The change of the current company: the company record, the server's session, the master query
// re-based on the company without loading its rows, the navigator's Insert button, the status panels
// and the program's flag variables.
#include "framework/FormaMaestro.h"

#include "platform/core/Formatting.h"
#include "platform/data/ClientDataSet.h"
#include "platform/remote/SDCOMConnection.h"
#include "platform/ui/Colors.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/maker/TAdjButton.h"
#include "platform/ui/maker/TZNavegador.h"
#include "platform/ui/maker/TZSDBQbe.h"
#include "platform/ui/maker/TZsCmbCodigo.h"

#include <QAction>
#include <QApplication>
#include <QLabel>

namespace zelto {

namespace {

//! Leaves the scratch dataset closed and without filter or command text, also on error.
class TemporalLimpio
{
public:
    explicit TemporalLimpio(TClientDataSet *cds) : m_cds(cds) { limpiar(); }
    ~TemporalLimpio() { limpiar(); }
    TemporalLimpio(const TemporalLimpio &) = delete;
    TemporalLimpio &operator=(const TemporalLimpio &) = delete;

private:
    void limpiar()
    {
        try {
            m_cds->Close();
            m_cds->SetFilter(QString());
            m_cds->SetFiltered(false);
            m_cds->SetCommandText(QString());
        } catch (...) {
            // Clean-up never hides the error being reported.
        }
    }
    TClientDataSet *m_cds;
};

} // namespace

QColor TfrmFormaMaestro::ColorPaneles() const
{
    return cmbEmpresa->Codigo() == gStCodiEmprLanzamiento ? QApplication::palette().color(QPalette::Button) : clInfoBk();
}

void TfrmFormaMaestro::cmbEmpresaChange()
{
    const QString codigo = cmbEmpresa->Codigo();
    // A code that is not a number changes nothing.
    const int numero = StrToInt(codigo);
    // 1-2
    DBQbe1->SetEmpresa(codigo);
    CdsGnEmpre->Close();
    CdsGnEmpre->Params.ParamByName(QStringLiteral("PSM_COD_EMPR")).AsSmallInt = numero;
    CdsGnEmpre->Open();
    if (TField *iniciales = CdsGnEmpre->FindField(QStringLiteral("INI_EMPR")))
        pnlEmpresa->setText(CdsGnEmpre->IsEmpty() ? QString() : Trim(iniciales->AsString));

    if (codigo == QLatin1String("0")) {
        // 3: no records can be added for company 0
        Application().Tag = 0;
        if (ZNvgdrFrm->Tag() == 0) {
            ZNvgdrFrm->SetTag(ZNvgdrFrm->IsVisibleButton(nbInsert) ? 1 : 0);
            TNavButtonSet visibles = ZNvgdrFrm->VisibleButtons();
            visibles.remove(nbInsert);
            ZNvgdrFrm->SetVisibleButtons(visibles);
        }
        if (!gBoCondicionInicial)
            DBQbe1->Zquery(DBQbe1->Tag() == 0 ? QStringLiteral(" WHERE 1=0") : QStringLiteral(" AND 1=0"));
    } else {
        // 4
        gStCodiEmprSesion = codigo;
        Application().Tag = numero;
        if (ZNvgdrFrm->Tag() != 0) {
            TNavButtonSet visibles = ZNvgdrFrm->VisibleButtons();
            visibles.insert(nbInsert);
            ZNvgdrFrm->SetVisibleButtons(visibles);
            ZNvgdrFrm->SetTag(0);
        }
        if (!gBoCondicionInicial)
            DBQbe1->Zquery(QStringLiteral(" AND 1=0"));
        const QColor color = ColorPaneles();
        for (QLabel *panel : {Panel4, PD, pnlUsuario, pnlPrograma, pnlEmpresa})
            PintarPanel(panel, color);
    }

    // 5-7
    QVector<Variant> args{Variant(QVector<Variant>{Application().Tag})};
    DCOMCnction->AppServer().Call(QStringLiteral("AsignaEmpresa"), args);
    for (TAdjButton *b : findChildren<TAdjButton *>())
        b->SetEmpresa(Application().Tag);
    if (auto *maestro = dynamic_cast<SClientDataSet *>(Maestro()))
        gStSqlBase = maestro->CommandText();

    // 8: the program's flag variables
    gLsVariablesFlags.clear();
    {
        TemporalLimpio limpio(CdsTemporal);
        CdsTemporal->SetCommandText(QStringLiteral("SELECT COD_VARI FROM GN_DNEXO WHERE UPPER(TRIM(COD_PROG)) = :P_COD_PROG"));
        CdsTemporal->Params.ParamByName(QStringLiteral("P_COD_PROG")).AsString = gStCodiProg.trimmed().toUpper();
        CdsTemporal->Open();
        for (CdsTemporal->First(); !CdsTemporal->Eof(); CdsTemporal->Next())
            gLsVariablesFlags << CdsTemporal->FieldByName(QStringLiteral("COD_VARI")).GetAsString().trimmed().toUpper();
    }

    // 9
    if (gRntmComps)
        if (auto *item = gRntmComps->Find<QAction>(QStringLiteral("MnuIGnNexof"), this))
            item->setEnabled(!gLsVariablesFlags.isEmpty());
}

} // namespace zelto
