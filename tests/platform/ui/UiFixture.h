/*
 * Gives the screen tests an in-memory dataset with four stored fields and one calculated field,
 * joined to a data source. SetUp builds the fields and leaves the dataset open without rows; a
 * test calls Llenar when it wants some. Errors reported to the application collect in errores, and
 * calculos counts the runs of the calculation handler.
 */
#pragma once
// The in-memory dataset the screen tests drive, and the exception event they read.

#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/TApplication.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace zelto::test {

struct UiFixture : ::testing::Test
{
    ScriptedDialogScope dialogs;
    QStringList errores;
    TClientDataSet ds;
    TDataSource fuente;
    int calculos = 0;

    void SetUp() override
    {
        Application().Title = "Pre Pensionados";
        Application().OnException = [this](QObject *, const Exception &e) { errores << e.Message(); };
        ds.SetName("QryNmDipre");
        ds.FieldDefs.Add("COD_EMPL", TFieldType::ftInteger, 0, true);
        ds.FieldDefs.Add("NOM_EMPL", TFieldType::ftString, 20);
        ds.FieldDefs.Add("FEC_INGR", TFieldType::ftDate);
        ds.FieldDefs.Add("SEM_COTO", TFieldType::ftFloat);
        ds.CreateFieldsFromDefs();
        ds.AddCalculatedField("DtfDoble", TFieldType::ftFloat);
        ds.OnCalcFields = [this](TDataSet *d) {
            ++calculos;
            d->FieldByName("DtfDoble").SetAsFloat(d->FieldByName("SEM_COTO").GetAsFloat() * 2);
        };
        ds.CreateDataSet();
        fuente.SetDataSet(&ds);
    }

    void Llenar(int filas)
    {
        ds.DisableControls();
        // Row 3 gets code 3, "Empleado 3", 4 January 2000 and 30, so its DtfDoble is 60.
        for (int i = 1; i <= filas; ++i)
            ds.AppendRecord({Variant(i), Variant(QString("Empleado %1").arg(i)), Variant::FromDate(EncodeDate(2000, 1, 1) + i),
                             Variant(double(i * 10))});
        ds.First();
        ds.EnableControls();
    }

    void TearDown() override
    {
        // The handler captured this fixture, which dies before the application object does.
        Application().OnException = nullptr;
        Application().Tag = 0;
    }
};

} // namespace zelto::test
