/*
 * Runs the button's SQL on a click and shows the rows in a read-only grid in a modal dialog.
 * Dataset, data source and dialog are locals of Click, so each click queries anew and nothing
 * stays open afterwards.
 */
#include "platform/ui/maker/TZPQuery.h"

#include "platform/data/ClientDataSet.h"
#include "platform/ui/Bitmaps.h"
#include "platform/ui/Guarded.h"
#include "platform/ui/TApplication.h"
#include "platform/ui/TDBGrid.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace zelto {

TZPQuery::TZPQuery(QWidget *parent) : QToolButton(parent)
{
    setIcon(ZeltoIcon(QStringLiteral("ZPQUERY")));
    connect(this, &QToolButton::clicked, this, guarded([this] { Click(); }, this));
}

void TZPQuery::Click()
{
    if (!m_sql.join(QString()).trimmed().isEmpty()) {
        SClientDataSet datos;
        datos.setObjectName(QStringLiteral("CdsZPQuery"));
        datos.SetProviderName(QStringLiteral("DtsPTemporal"));
        datos.SetRemoteServer(m_server);
        datos.SetReadOnly(true);
        datos.SetCommandText(m_sql.join(QLatin1Char('\n')));
        // Each of the three parameters is optional: FindParam's result is tested, so a query may
        // use just some. The company is narrowed to 16 bits, so Tag must lie within -32768 to
        // 32767.
        if (TParam *p = datos.Params.FindParam(QStringLiteral("P_COD_EMPR")))
            p->SetValue(Variant::FromSmallint(std::int16_t(Application().Tag)));
        if (TParam *p = datos.Params.FindParam(QStringLiteral("P_COD_PROG")))
            p->SetAsString(m_programa);
        if (TParam *p = datos.Params.FindParam(QStringLiteral("P_COD_USUA")))
            p->SetAsString(m_usuario);
        datos.Open();
        // Titles pair with columns by position and a blank one keeps the column's own label. With
        // titles "Code", "", "Name" over two columns, only the first column is renamed.
        for (int i = 0; i < m_titulos.size() && i < datos.FieldCount(); ++i)
            if (!m_titulos[i].trimmed().isEmpty())
                datos.Fields[i].SetDisplayLabel(m_titulos[i].trimmed());

        QDialog dialog(window());
        dialog.setObjectName(QStringLiteral("DlgZPQuery"));
        dialog.setWindowTitle(m_titulo.isEmpty() ? Application().Title : m_titulo);
        TDataSource fuente;
        fuente.SetDataSet(&datos);
        auto *grid = new TDBGrid(&dialog);
        grid->setObjectName(QStringLiteral("DBGConsulta"));
        grid->SetReadOnly(true);
        grid->SetDataSource(&fuente);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(grid, 1);
        layout->addWidget(buttons);
        dialog.resize(640, 400);
        Application().ExecModal(dialog);
        // fuente is declared after dialog and so destroyed before it, while the grid lives until
        // dialog goes. Detaching here keeps the grid from pointing at a destroyed source.
        grid->SetDataSource(nullptr);
    }
    if (OnClick)
        OnClick(this);
}

} // namespace zelto
