// TDataSet through the maker's client dataset on a provider double: event order, cursor, editing,
// validation, calculated fields, filters, Locate/Lookup, bookmarks.

#include "DataTestSupport.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

using test::FakeAppServer;

// Fixture for a client dataset named cdsEmpl, fed by an in-memory server double with three
// employees: 1 Ana (1000), 2 Bruno (2000) and 3 Carla (1500). The constructor sets up provider,
// fields and the OnCalcFields handler but leaves the dataset closed, so a test can change the
// server table or add fields before it calls Open. Tests then check two sides: what the dataset
// shows (state, cursor, field values) and what reached the server through server.applied or
// server.table.
class EmployeesTest : public ::testing::Test
{
protected:
    EmployeesTest()
    {
        ds.SetName(QStringLiteral("cdsEmpl"));
        ds.SetProviderName(QStringLiteral("dspEmpl"));
        ds.SetRemoteServer(&server);
        ds.SetCommandText(QStringLiteral("SELECT * FROM EMPLEADOS"));
        TField &cod = ds.AddField(QStringLiteral("COD_EMPL"), TFieldType::ftInteger);
        // COD_EMPL is the one required field and the one with its own label, so the error for a
        // missing value can be checked to name 'Código' and not the field name.
        cod.SetRequired(true);
        cod.SetDisplayLabel(QStringLiteral("Código"));
        ds.AddField(QStringLiteral("NOMBRE"), TFieldType::ftString, 30);
        ds.AddField(QStringLiteral("SUELDO"), TFieldType::ftCurrency);
        ds.AddField(QStringLiteral("FEC_INGR"), TFieldType::ftDate);
        ds.AddCalculatedField(QStringLiteral("ANUAL"), TFieldType::ftCurrency);
        // ANUAL is twelve times SUELDO, so Ana's 1000 gives 12000. The handler also notes the
        // state it runs in, which lets a test prove that calculation happens in dsCalcFields.
        ds.OnCalcFields = [this](TDataSet *d) {
            log.append(QStringLiteral("OnCalcFields"));
            calcStates.append(d->State());
            d->FieldByName(QStringLiteral("ANUAL")).AsFloat = d->FieldByName(QStringLiteral("SUELDO")).AsFloat() * 12;
        };
    }

    // Points the server and the dataset events at one shared log, so the place of "store" among
    // the events can be compared. OnCalcFields is left alone because the constructor's handler
    // already logs. It assigns every handler afresh, so calling it again does not double the
    // entries.
    void record()
    {
        server.log = &log;
        const auto hook = [this](TDataSetNotifyEvent &e, const char *name) {
            const QString n = QString::fromLatin1(name);
            // The name is captured by value: the handler runs long after this helper has returned.
            e = [this, n](TDataSet *) { log.append(n); };
        };
        hook(ds.BeforeOpen, "BeforeOpen");
        hook(ds.AfterOpen, "AfterOpen");
        hook(ds.BeforeClose, "BeforeClose");
        hook(ds.AfterClose, "AfterClose");
        hook(ds.BeforeInsert, "BeforeInsert");
        hook(ds.AfterInsert, "AfterInsert");
        hook(ds.BeforeEdit, "BeforeEdit");
        hook(ds.AfterEdit, "AfterEdit");
        hook(ds.BeforePost, "BeforePost");
        hook(ds.AfterPost, "AfterPost");
        hook(ds.BeforeCancel, "BeforeCancel");
        hook(ds.AfterCancel, "AfterCancel");
        hook(ds.BeforeDelete, "BeforeDelete");
        hook(ds.AfterDelete, "AfterDelete");
        hook(ds.BeforeScroll, "BeforeScroll");
        hook(ds.AfterScroll, "AfterScroll");
        hook(ds.OnNewRecord, "OnNewRecord");
        // ANUAL gets these handlers too, yet the expected lists hold no entry for it: writing a
        // calculated field inside OnCalcFields raises neither OnValidate nor OnChange.
        for (TField *f : ds.Fields) {
            const QString n = f->FieldName();
            f->OnValidate = [this, n](TField *) { log.append(QStringLiteral("OnValidate ") + n); };
            f->OnChange = [this, n](TField *) { log.append(QStringLiteral("OnChange ") + n); };
        }
    }

    TField &F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }
    // Reads the codes of the visible rows in their current order, by row index. The cursor stays
    // where it is, so a test can check the rows first and the current record afterwards.
    QStringList codes()
    {
        QStringList out;
        for (int r = 0; r < ds.RowCount(); ++r)
            out << ds.RowValue(r, F("COD_EMPL").Index()).DisplayText();
        return out;
    }

    FakeAppServer server;
    SClientDataSet ds;
    QStringList log;
    QVector<TDataSetState> calcStates;
};

// ---- event order ----------------------------------------------------------------------------------------

struct EventCase
{
    const char *name;
    // Brings the dataset to the starting state. What it logs is thrown away before the operation
    // runs.
    std::function<void(EmployeesTest &, SClientDataSet &)> setup;
    std::function<void(EmployeesTest &, SClientDataSet &)> op;
    // The complete log of the operation: an extra, absent or misplaced entry fails the case.
    QStringList expected;
};

// Pins the exact sequence of events for each operation. Application handlers depend on it, for
// example on BeforePost running before anything is stored and AfterPost running only once the
// calculated fields are up to date.
TEST_F(EmployeesTest, EventOrderOfEveryOperation)
{
    const auto nothing = [](EmployeesTest &, SClientDataSet &) {};
    const auto open = [](EmployeesTest &, SClientDataSet &d) { d.Open(); };
    const auto openEdit = [](EmployeesTest &, SClientDataSet &d) {
        d.Open();
        d.Edit();
        d.FieldByName(QStringLiteral("NOMBRE")).AsString = QStringLiteral("Ana María");
    };
    // Posting an edit and posting an insert must look the same from outside, so both cases share
    // this list.
    const QStringList postSteps{"BeforePost", "store", "OnCalcFields", "AfterPost"};
    // OnCalcFields shows up where another record becomes current or its values change. Next at the
    // end therefore logs both scroll events without it, and a Locate that finds nothing stops
    // after BeforeScroll. Setting a field recalculates between OnValidate and OnChange, so an
    // OnChange handler already reads the new ANUAL. A scroll with a pending edit logs the whole
    // post sequence first and then its own.
    const std::vector<EventCase> cases = {
        {"open", nothing, open, {"BeforeOpen", "OnCalcFields", "AfterOpen", "AfterScroll"}},
        {"close", open, [](auto &, auto &d) { d.Close(); }, {"BeforeClose", "AfterClose"}},
        {"next", open, [](auto &, auto &d) { d.Next(); }, {"BeforeScroll", "OnCalcFields", "AfterScroll"}},
        {"next at the end", [](auto &, auto &d) { d.Open(); d.Last(); },
         [](auto &, auto &d) { d.Next(); }, {"BeforeScroll", "AfterScroll"}},
        {"insert", open, [](auto &, auto &d) { d.Insert(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "OnCalcFields", "AfterInsert", "AfterScroll"}},
        {"append", open, [](auto &, auto &d) { d.Append(); },
         {"BeforeInsert", "BeforeScroll", "OnNewRecord", "OnCalcFields", "AfterInsert", "AfterScroll"}},
        {"edit", open, [](auto &, auto &d) { d.Edit(); }, {"BeforeEdit", "AfterEdit"}},
        {"set a field", [](auto &, auto &d) { d.Open(); d.Edit(); },
         [](auto &, auto &d) { d.FieldByName(QStringLiteral("SUELDO")).AsFloat = 1200.0; },
         {"OnValidate SUELDO", "OnCalcFields", "OnChange SUELDO"}},
        {"post an edit", openEdit, [](auto &, auto &d) { d.Post(); }, postSteps},
        {"post an insert",
         [](auto &, auto &d) {
             d.Open();
             d.Insert();
             d.FieldByName(QStringLiteral("COD_EMPL")).AsInteger = 9;
         },
         [](auto &, auto &d) { d.Post(); }, postSteps},
        {"cancel an edit", openEdit, [](auto &, auto &d) { d.Cancel(); }, {"BeforeCancel", "AfterCancel"}},
        {"cancel an insert", [](auto &, auto &d) { d.Open(); d.Insert(); }, [](auto &, auto &d) { d.Cancel(); },
         {"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}},
        {"delete", open, [](auto &, auto &d) { d.Delete(); },
         {"BeforeDelete", "BeforeScroll", "store", "OnCalcFields", "AfterDelete", "AfterScroll"}},
        {"scroll posts the pending edit", openEdit, [](auto &, auto &d) { d.Next(); },
         {"BeforePost", "store", "OnCalcFields", "AfterPost", "BeforeScroll", "OnCalcFields", "AfterScroll"}},
        {"locate found", open,
         [](auto &, auto &d) { d.Locate(QStringLiteral("COD_EMPL"), Variant(3)); },
         {"BeforeScroll", "OnCalcFields", "AfterScroll"}},
        {"locate not found", open,
         [](auto &, auto &d) { d.Locate(QStringLiteral("COD_EMPL"), Variant(99)); }, {"BeforeScroll"}},
    };
    for (const EventCase &c : cases) {
        SCOPED_TRACE(c.name);
        FakeAppServer fresh;
        // The cases share one server, so each starts from fresh rows. Without this, the row
        // removed by the delete case would be gone for the cases after it.
        server.table = fresh.table;
        // Ends whatever the previous case left open, such as the insert that the insert case never
        // posts. The handlers are still attached at this point, so the log is cleared after it.
        ds.Close();
        log.clear();
        record();
        c.setup(*this, ds);
        // Drops the entries made by the setup; the expected lists begin with the operation itself.
        log.clear();
        c.op(*this, ds);
        EXPECT_EQ(log, c.expected) << qPrintable(log.join(QStringLiteral(", ")));
    }
}

// A Before handler can veto an operation by calling Abort. The EAbort reaches the caller, and the
// state, the rows and the cursor must be as they were before the call.
TEST_F(EmployeesTest, AbortInABeforeHandlerLeavesTheDataSetAsItWas)
{
    ds.Open();
    // The cursor is moved off the first record so that a reset to the top would be noticed by the
    // RecNo check.
    ds.Next();
    ds.BeforeInsert = [](TDataSet *) { Abort(); };
    EXPECT_THROW(ds.Insert(), EAbort);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.RecNo(), 2);

    ds.BeforeDelete = [](TDataSet *) { Abort(); };
    EXPECT_THROW(ds.Delete(), EAbort);
    EXPECT_EQ(ds.RecordCount(), 3);
    // The veto comes before the delete is sent, so the server has received nothing.
    EXPECT_TRUE(server.applied.isEmpty());

    ds.Edit();
    F("NOMBRE").AsString = QStringLiteral("Beto");
    ds.BeforePost = [](TDataSet *) { Abort(); };
    EXPECT_THROW(ds.Post(), EAbort);
    // A vetoed Post keeps the edit open with the typed value, so the user can correct it and post
    // again.
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Beto"));
}

// OnNewRecord runs when the new row already exists in the dataset. If it throws, that row has to
// be taken out again, or an empty fourth record would stay behind.
TEST_F(EmployeesTest, FailingOnNewRecordCancelsTheInsert)
{
    ds.Open();
    ds.OnNewRecord = [](TDataSet *) { throw EDatabaseError(QStringLiteral("sin número")); };
    EXPECT_THROW(ds.Append(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(ds.RecordCount(), 3);
    // RecordCount and RowCount are both checked, so that the row is gone from the record total as
    // well as from the rows a grid would draw.
    EXPECT_EQ(ds.RowCount(), 3);
}

// Values written by OnNewRecord are defaults and not user input, so Modified stays false. This is
// what lets an untouched new record vanish when the user moves away.
TEST_F(EmployeesTest, NewRecordValuesDoNotMarkTheRecordModified)
{
    ds.Open();
    ds.OnNewRecord = [this](TDataSet *) { F("SUELDO").AsFloat = 500.0; };
    ds.Append();
    EXPECT_FALSE(ds.Modified());
    EXPECT_EQ(F("SUELDO").AsFloat(), 500.0);
    // Leaving an unmodified new record cancels it, as the grid expects.
    ds.First();
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_TRUE(server.applied.isEmpty());
}

// ---- cursor ---------------------------------------------------------------------------------------------

TEST_F(EmployeesTest, CursorWalksTheRecords)
{
    ds.Open();
    EXPECT_TRUE(ds.Bof());
    EXPECT_FALSE(ds.Eof());
    // RecNo counts from 1, unlike the row indexes taken by RowValue and RowDisplayText, which
    // count from 0.
    EXPECT_EQ(ds.RecNo(), 1);
    QStringList names;
    // The usual loop over a dataset. Eof turns true only when Next fails to move beyond the last
    // record, so Carla is still visited and RecNo stays at 3 afterwards.
    for (ds.First(); !ds.Eof(); ds.Next())
        names << F("NOMBRE").AsString();
    EXPECT_EQ(names, (QStringList{"Ana", "Bruno", "Carla"}));
    EXPECT_EQ(ds.RecNo(), 3);
    ds.Prior();
    EXPECT_EQ(ds.RecNo(), 2);
    EXPECT_FALSE(ds.Eof());
    // MoveBy returns the distance really moved. From record 2 only one step back is possible, so a
    // request for -5 gives -1 and sets Bof.
    EXPECT_EQ(ds.MoveBy(-5), -1);
    EXPECT_TRUE(ds.Bof());
    ds.SetRecNo(3);
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 3);
    ds.Last();
    EXPECT_TRUE(ds.Eof());

    ds.EmptyDataSet();
    EXPECT_TRUE(ds.IsEmpty());
    // With no records both ends are reached at once, RecNo is 0 and fields read as Null. Reading
    // is allowed in this state, but Delete throws because there is no current record.
    EXPECT_TRUE(ds.Bof() && ds.Eof());
    EXPECT_EQ(ds.RecNo(), 0);
    EXPECT_TRUE(F("NOMBRE").IsNull());
    EXPECT_THROW(ds.Delete(), EDatabaseError);
}

TEST(DataSetCursor, TryingToMovePastAnEndClearsTheOtherFlag)
{
    // One row: each attempt to move clears the flag of the end it leaves, as Delphi's MoveBy does.
    TClientDataSet mem;
    mem.FieldDefs.Add(QStringLiteral("N"), TFieldType::ftInteger);
    mem.CreateDataSet();
    mem.AppendRecord({Variant(1)});
    struct Step { const char *move; bool bof, eof; };
    // The flags tell which end was last run into, not where the cursor stands: RecNo is 1
    // throughout. A repeated Next keeps Eof, and Prior then swaps it for Bof although the record
    // is the same.
    const Step steps[] = {{"First", true, false}, {"Next", false, true}, {"Next", false, true},
                          {"Prior", true, false}, {"Last", false, true}, {"Prior", true, false}};
    for (const Step &s : steps) {
        const QString move = QString::fromLatin1(s.move);
        if (move == QLatin1String("First")) mem.First();
        else if (move == QLatin1String("Last")) mem.Last();
        else if (move == QLatin1String("Next")) mem.Next();
        else mem.Prior();
        EXPECT_EQ(mem.Bof(), s.bof) << s.move;
        EXPECT_EQ(mem.Eof(), s.eof) << s.move;
        EXPECT_EQ(mem.RecNo(), 1);
    }
}

// Counting the records of a closed dataset gives 0 without an error, whereas moving or editing
// throws. The message starts with the dataset name, so it can be traced to its component.
TEST_F(EmployeesTest, ClosedDataSetRefusesCursorAndEditing)
{
    EXPECT_FALSE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 0);
    try {
        ds.Next();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("cdsEmpl: No se puede realizar esta operación en un conjunto de datos cerrado"));
    }
    EXPECT_THROW(ds.Edit(), EDatabaseError);
}

// ---- editing and validation -----------------------------------------------------------------------------

TEST_F(EmployeesTest, WritingOutsideEditModeIsRefused)
{
    ds.Open();
    try {
        F("NOMBRE").AsString = QStringLiteral("X");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("cdsEmpl: El conjunto de datos no está en modo de edición o inserción"));
    }
    F("NOMBRE").SetReadOnly(true);
    // Edit succeeds although NOMBRE is read-only, because that setting concerns one field and not
    // the dataset.
    ds.Edit();
    try {
        F("NOMBRE").AsString = QStringLiteral("X");
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No se puede modificar el campo 'NOMBRE'"));
    }
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Ana"));
    EXPECT_FALSE(F("NOMBRE").CanModify());
}

// A write that fails, either in OnValidate or while its text is converted, must leave the previous
// value in the field.
TEST_F(EmployeesTest, RefusedValueKeepsTheOldOne)
{
    ds.Open();
    ds.Edit();
    // The handler reads the proposed value through the field itself: it sees -5 and throws, after
    // which the field must read 1000 again.
    F("SUELDO").OnValidate = [](TField *f) {
        if (f->AsFloat() < 0)
            throw EDatabaseError(QStringLiteral("El sueldo no puede ser negativo"));
    };
    EXPECT_THROW(F("SUELDO").AsFloat = -5.0, EDatabaseError);
    EXPECT_EQ(F("SUELDO").AsFloat(), 1000.0);
    // A refused value is no change, so it must not make the record look edited.
    EXPECT_FALSE(ds.Modified());

    struct Bad
    {
        const char *field;
        const char *text;
    };
    // One unreadable text for each type: a word for an integer, a number with a stray letter at
    // its end, and a day that February does not have. Each throws EConvertError instead of storing
    // a partial or adjusted value.
    for (const Bad &b : {Bad{"COD_EMPL", "doce"}, Bad{"SUELDO", "1.000,5x"}, Bad{"FEC_INGR", "31/02/2020"}}) {
        SCOPED_TRACE(b.field);
        const Variant before = F(b.field).Value();
        EXPECT_THROW(F(b.field).AsString = QString::fromLatin1(b.text), EConvertError);
        EXPECT_TRUE(F(b.field).Value() == before);
    }
    F("SUELDO").AsString = QString();   // an empty text clears a number
    EXPECT_TRUE(F("SUELDO").IsNull());
}

// Required fields are checked when the record is posted, not while it is typed. After the error
// the insert stays open with its values, so filling in the code and posting again is enough.
TEST_F(EmployeesTest, RequiredFieldIsCheckedOnPost)
{
    ds.Open();
    ds.Append();
    F("NOMBRE").AsString = QStringLiteral("Diego");
    try {
        ds.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Se requiere un valor para el campo 'Código'"));
    }
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Diego"));
    EXPECT_TRUE(server.applied.isEmpty());
    F("COD_EMPL").AsInteger = 4;
    ds.Post();
    EXPECT_EQ(ds.RecordCount(), 4);
    // rowOf counts from 0, so index 3 is the fourth row: the new record was stored after the three
    // existing ones.
    EXPECT_EQ(server.rowOf(4), 3);
}

// During an edit OldValue gives the value from before the edit and NewValue the current one.
// Cancel brings the old value back.
TEST_F(EmployeesTest, OldValueIsTheStoredOne)
{
    ds.Open();
    ds.Edit();
    F("NOMBRE").AsString = QStringLiteral("Anita");
    EXPECT_EQ(F("NOMBRE").OldValue().ToString(), QStringLiteral("Ana"));
    EXPECT_EQ(F("NOMBRE").NewValue().ToString(), QStringLiteral("Anita"));
    ds.Cancel();
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Ana"));
}

TEST_F(EmployeesTest, EditOnAnEmptyDataSetInserts)
{
    // The server table must be emptied before Open, because that is when the dataset fetches its
    // rows.
    server.table.rows.clear();
    ds.Open();
    ds.Edit();
    // There is no record to edit, so Edit starts a new one. Code that calls Edit must therefore be
    // ready to find the dataset in dsInsert.
    EXPECT_EQ(ds.State(), dsInsert);
}

// Edit, Append and Delete are each refused, and the record count shows that none of them took
// partial effect.
TEST_F(EmployeesTest, ReadOnlyDataSetRefusesChanges)
{
    ds.Open();
    ds.SetReadOnly(true);
    EXPECT_FALSE(ds.CanModify());
    EXPECT_THROW(ds.Edit(), EDatabaseError);
    EXPECT_THROW(ds.Append(), EDatabaseError);
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 3);
}

// ---- fields ---------------------------------------------------------------------------------------------

TEST_F(EmployeesTest, FieldPresentation)
{
    FormatSettingsGuard guard;
    // The separators are set explicitly, so the expected texts do not depend on the regional
    // settings of the machine.
    FormatSettings().DecimalSeparator = QLatin1Char(',');
    FormatSettings().ThousandSeparator = QLatin1Char('.');
    ds.Open();
    EXPECT_EQ(F("COD_EMPL").DisplayLabel(), QStringLiteral("Código"));
    EXPECT_EQ(F("NOMBRE").DisplayLabel(), QStringLiteral("NOMBRE"));
    EXPECT_TRUE(F("SUELDO").Currency());
    EXPECT_EQ(F("SUELDO").DisplayText(), QStringLiteral("1.000,00"));
    // In a display format the comma and the point are placeholders for the thousand and decimal
    // separators. "#,###.0" therefore gives 1.000,0 with the settings above.
    F("SUELDO").SetDisplayFormat(QStringLiteral("#,###.0"));
    EXPECT_EQ(F("SUELDO").DisplayText(), QStringLiteral("1.000,0"));
    EXPECT_EQ(F("FEC_INGR").DisplayText(), QStringLiteral("10/05/2019"));
    F("FEC_INGR").SetDisplayFormat(QStringLiteral("mmmm yyyy"));
    // Compared in lower case, so the capitalisation of month names does not matter.
    EXPECT_EQ(F("FEC_INGR").DisplayText().toLower(), QStringLiteral("mayo 2019"));
    EXPECT_EQ(F("SUELDO").Alignment(), taRightJustify);
    EXPECT_EQ(F("NOMBRE").Alignment(), taLeftJustify);
    EXPECT_EQ(F("COD_EMPL").FieldNo(), 1);
    // FieldNo counts the data fields from 1. A calculated field has no column in the provider's
    // data and reports 0.
    EXPECT_EQ(F("ANUAL").FieldNo(), 0);
    EXPECT_TRUE(F("ANUAL").Calculated());
    EXPECT_TRUE(F("COD_EMPL").GetProviderFlags().testFlag(ProviderFlag::pfInUpdate));
    // The display flag separates the text to show from the text to edit: DisplayText is upper
    // case, while Text keeps the stored spelling, so the decoration never gets into an editor.
    F("NOMBRE").OnGetText = [](TField *, QString &text, bool display) {
        if (display)
            text = text.toUpper();
    };
    EXPECT_EQ(F("NOMBRE").DisplayText(), QStringLiteral("ANA"));
    EXPECT_EQ(F("NOMBRE").Text(), QStringLiteral("Ana"));
    // Row index 1 is Bruno while Ana is the current record: OnGetText is applied to the row asked
    // for, not to the current one.
    EXPECT_EQ(ds.RowDisplayText(1, F("NOMBRE").Index()), QStringLiteral("BRUNO"));
    EXPECT_THROW(ds.FieldByName(QStringLiteral("NO_EXISTE")), EDatabaseError);
    // Field names are matched without regard to case.
    EXPECT_EQ(ds.FindField(QStringLiteral("nombre")), &F("NOMBRE"));
}

// A text that is too long is cut without an error: 40 characters go in and the declared 30 remain.
TEST_F(EmployeesTest, TextsAreCutToTheFieldSize)
{
    ds.Open();
    ds.Edit();
    F("NOMBRE").AsString = QString(40, QLatin1Char('x'));
    EXPECT_EQ(F("NOMBRE").AsString().size(), 30);
}

// ---- calculated fields ----------------------------------------------------------------------------------

TEST_F(EmployeesTest, CalculatedFieldsFollowTheRecordAndNeverReachTheProvider)
{
    ds.Open();
    EXPECT_EQ(F("ANUAL").AsFloat(), 12000.0);
    for (TDataSetState s : calcStates)
        EXPECT_EQ(s, dsCalcFields);
    // Row index 2 is Carla, so the value is 1500 * 12. Calculating it for her must not move the
    // cursor away from Ana.
    EXPECT_EQ(ds.RowValue(2, F("ANUAL").Index()).ToDouble(), 18000.0);   // another row, on demand
    EXPECT_EQ(ds.RecNo(), 1);

    ds.Edit();
    F("SUELDO").AsFloat = 100.0;
    EXPECT_EQ(F("ANUAL").AsFloat(), 1200.0);   // recalculated while editing
    ds.Post();
    ASSERT_EQ(server.applied.size(), 1);
    const Delta &delta = server.applied.first();
    for (const FieldDef &f : delta.fields)
        EXPECT_NE(f.name, QStringLiteral("ANUAL"));
    // Four is the number of data fields; ANUAL would be the fifth.
    EXPECT_EQ(delta.fields.size(), 4);
    EXPECT_EQ(delta.rows.first().newValues.size(), 4);
    EXPECT_EQ(ds.ToDataPacket().fields.size(), 4);

    // OnCalcFields cannot write a data field: the error surfaces and the row keeps its value.
    ds.OnCalcFields = [](TDataSet *d) { d->FieldByName(QStringLiteral("NOMBRE")).AsString = QStringLiteral("x"); };
    // InvalidateCalcFields forces a recalculation, which runs the faulty handler at once. The
    // dataset must then leave dsCalcFields despite the exception, or it would be stuck in a state
    // that allows no normal work.
    EXPECT_THROW(ds.InvalidateCalcFields(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Ana"));
}

// A lookup field takes the value of SUELDO, searches for it in COD of the other dataset and shows
// that row's NOM. Ana's 1000 finds "Mil", Bruno's 2000 finds "Dos mil", and Carla's 1500 has no
// match, which gives Null and no error.
TEST_F(EmployeesTest, LookupFieldReadsAnotherDataSet)
{
    TClientDataSet areas;
    areas.FieldDefs.Add(QStringLiteral("COD"), TFieldType::ftInteger);
    areas.FieldDefs.Add(QStringLiteral("NOM"), TFieldType::ftString, 20);
    areas.CreateDataSet();
    areas.AppendRecord({Variant(1000), Variant("Mil")});
    areas.AppendRecord({Variant(2000), Variant("Dos mil")});
    ds.Close();
    ds.AddLookupField(QStringLiteral("NOM_SUELDO"), TFieldType::ftString, 20, &areas, QStringLiteral("SUELDO"),
                      QStringLiteral("COD"), QStringLiteral("NOM"));
    ds.Open();
    EXPECT_EQ(F("NOM_SUELDO").AsString(), QStringLiteral("Mil"));
    ds.Next();
    EXPECT_EQ(F("NOM_SUELDO").AsString(), QStringLiteral("Dos mil"));
    ds.Next();
    EXPECT_TRUE(F("NOM_SUELDO").IsNull());
    // Appending left the cursor of areas on its second row. A lookup that moved it would disturb
    // any control showing that dataset.
    EXPECT_EQ(areas.RecNo(), 2);   // the looked-up dataset does not move
}

// ---- filters --------------------------------------------------------------------------------------------

TEST_F(EmployeesTest, FilterExpressions)
{
    ds.Open();
    ds.Edit();
    F("NOMBRE").Clear();
    ds.Post();   // Ana's name is now Null
    struct Case
    {
        const char *filter;
        TFilterOptions options;
        const char *codes;
    };
    // Null matches only IS NULL and = NULL; other comparisons with it fail, so <> 'Bruno' leaves
    // out record 1. A trailing * compares just the beginning of a text unless foNoPartialCompare
    // makes it an ordinary character. LIKE uses % and _ instead. Letter case counts unless
    // foCaseInsensitive is given. Dates may be written day first or year first, brackets may
    // enclose a field name, and a blank filter lets everything through.
    const Case cases[] = {
        {"COD_EMPL = 2", {}, "2"},
        {"COD_EMPL <> 2", {}, "1,3"},
        {"COD_EMPL >= 2 AND SUELDO < 2000", {}, "3"},
        {"COD_EMPL = 1 OR NOMBRE = 'Carla'", {}, "1,3"},
        {"NOT (COD_EMPL = 1)", {}, "2,3"},
        {"NOMBRE IS NULL", {}, "1"},
        {"NOMBRE IS NOT NULL", {}, "2,3"},
        {"NOMBRE = NULL", {}, "1"},
        {"NOMBRE <> 'Bruno'", {}, "3"},           // Null passes no comparison
        {"NOMBRE = 'b*'", {}, ""},
        {"NOMBRE = 'b*'", foCaseInsensitive, "2"},
        {"NOMBRE = 'B*'", foNoPartialCompare, ""},
        {"NOMBRE LIKE '%a'", {}, "3"},
        {"NOMBRE LIKE 'c_rl%'", foCaseInsensitive, "3"},
        {"NOMBRE NOT LIKE 'C%'", {}, "2"},
        {"COD_EMPL IN (1, 3)", {}, "1,3"},
        {"COD_EMPL NOT IN (1, 3)", {}, "2"},
        {"FEC_INGR >= '01/01/2019'", {}, "1,2"},
        {"FEC_INGR < '2019-01-01'", {}, "3"},
        {"FEC_INGR = 'mañana'", {}, ""},         // not a date: matches nothing
        {"SUELDO = 1500.0", {}, "3"},
        {"[NOMBRE] = 'O''Hara'", {}, ""},
        {"  ", {}, "1,2,3"},
    };
    ds.SetFiltered(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.filter);
        ds.SetFilterOptions(c.options);
        ds.SetFilter(QString::fromLatin1(c.filter));
        EXPECT_EQ(codes().join(QLatin1Char(',')), QString::fromLatin1(c.codes));
        // While a filter is active RecordCount counts the visible records, not the stored ones.
        EXPECT_EQ(ds.RecordCount(), codes().size());
    }
    ds.SetFilter(QStringLiteral("COD_EMPL = 2"));
    // The expression stays set, but with Filtered off it has no effect.
    ds.SetFiltered(false);
    EXPECT_EQ(ds.RecordCount(), 3);
}

// An expression is parsed before it replaces the current one, so a refused filter leaves both the
// text and the visible rows untouched.
TEST_F(EmployeesTest, BadFilterIsRefusedWithAClearMessage)
{
    ds.Open();
    ds.SetFiltered(true);
    ds.SetFilter(QStringLiteral("COD_EMPL > 1"));
    // In order: a missing operand, an unclosed quote, an unclosed parenthesis, an unknown
    // operator, and LIKE with a number where a text pattern is needed.
    for (const char *bad : {"COD_EMPL = ", "COD_EMPL = 'abc", "(COD_EMPL = 1", "COD_EMPL ! 2", "NOMBRE LIKE 5"}) {
        SCOPED_TRACE(bad);
        try {
            ds.SetFilter(QString::fromLatin1(bad));
            FAIL();
        } catch (const EDatabaseError &e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Expresión de filtro no válida"))) << qPrintable(e.Message());
        }
        // The filter in force stays.
        EXPECT_EQ(ds.Filter(), QStringLiteral("COD_EMPL > 1"));
        EXPECT_EQ(codes(), (QStringList{"2", "3"}));
    }
    ds.Edit();
    F("NOMBRE").AsString = QStringLiteral("Bruna");
    ds.Post();   // the dataset keeps working
    // Renaming Bruno does not affect a filter on the code, so the same two records stay visible.
    EXPECT_EQ(codes(), (QStringList{"2", "3"}));

    try {
        ds.SetFilter(QStringLiteral("APELLIDO = 'x'"));
        FAIL();
    } catch (const EDatabaseError &e) {
        // An unknown field gets its own message, because the syntax of the expression is correct.
        EXPECT_EQ(e.Message(), QStringLiteral("Campo 'APELLIDO' no encontrado"));
    }

    // A bad expression stored while unfiltered is refused when filtering starts.
    ds.SetFiltered(false);
    // With filtering off the text is accepted without an error, so its mistakes come to light only
    // in SetFiltered.
    ds.SetFilter(QStringLiteral("COD_EMPL >"));
    EXPECT_THROW(ds.SetFiltered(true), EDatabaseError);
    EXPECT_FALSE(ds.Filtered());
    EXPECT_EQ(ds.RecordCount(), 3);
}

// Changes are checked against the filter again when they are posted. A record that no longer
// passes disappears from view but is still stored.
TEST_F(EmployeesTest, FilteredDataSetHidesPostedRecordsThatDoNotPass)
{
    ds.Open();
    ds.OnFilterRecord = [](TDataSet *d, bool &accept) {
        // While the handler runs the dataset is in dsFilter and its fields read the row being
        // tested, so FieldByName does not give the current record here.
        EXPECT_EQ(d->State(), dsFilter);
        accept = d->FieldByName(QStringLiteral("SUELDO")).AsFloat() >= 1500;
    };
    ds.SetFiltered(true);
    EXPECT_EQ(codes(), (QStringList{"2", "3"}));
    // Ana's 1000 is below the limit, so the cursor moves from her to the first record that passes.
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 2);

    ds.Edit();
    F("SUELDO").AsFloat = 100.0;
    ds.Post();
    EXPECT_EQ(codes(), QStringList{"3"});
    // Bruno has just dropped to 100 and is hidden. The next visible record becomes the current
    // one.
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 3);
    // The values go to the fields in order: code, name and salary. The entry date is not given.
    ds.AppendRecord({Variant(4), Variant("Diego"), Variant(5000)});
    EXPECT_EQ(codes(), (QStringList{"3", "4"}));
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 4);
    ds.SetFiltered(false);
    // Three records at the start plus the appended one: Ana and Bruno were hidden, not removed.
    EXPECT_EQ(ds.RecordCount(), 4);
}

// Append adds a record at the end, but posting moves it to its place in the index. Sorted by name,
// Beatriz falls between Ana and Bruno, and the cursor goes with her to position 2.
TEST_F(EmployeesTest, PostedRecordTakesItsPlaceInTheOrder)
{
    ds.Open();
    ds.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    ds.Append();
    F("COD_EMPL").AsInteger = 4;
    F("NOMBRE").AsString = QStringLiteral("Beatriz");
    ds.Post();
    EXPECT_EQ(codes(), (QStringList{"1", "4", "2", "3"}));
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 4);
    EXPECT_EQ(ds.RecNo(), 2);
}

// ---- search and positions -------------------------------------------------------------------------------

TEST_F(EmployeesTest, LocateAndLookup)
{
    ds.Open();
    struct Case
    {
        const char *fields;
        Variant values;
        TLocateOptions options;
        int found;   // COD_EMPL, 0: not found
    };
    // Numbers are compared by value, so 2.0 finds the integer 2, and a date can be searched for as
    // a date or as text. With several fields the values come as an array in the same order, and
    // all of them must match in the same record: Bruno with 1 finds nothing.
    const Case cases[] = {
        {"COD_EMPL", Variant(2), {}, 2},
        {"COD_EMPL", Variant(2.0), {}, 2},
        {"NOMBRE", Variant("carla"), {}, 0},
        {"NOMBRE", Variant("carla"), loCaseInsensitive, 3},
        {"NOMBRE", Variant("Br"), {}, 0},
        {"NOMBRE", Variant("Br"), loPartialKey, 2},
        {"NOMBRE;SUELDO", Variant(QVector<Variant>{Variant("Bruno"), Variant(2000)}), {}, 2},
        {"NOMBRE;SUELDO", Variant(QVector<Variant>{Variant("Bruno"), Variant(1)}), {}, 0},
        {"FEC_INGR", Variant::FromDate(EncodeDate(2018, 7, 1)), {}, 3},
        {"FEC_INGR", Variant("01/07/2018"), {}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fields);
        // Each search starts from Ana, which is why a failed one is expected to leave code 1
        // current.
        ds.First();
        const bool found = ds.Locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(found, c.found != 0);
        EXPECT_EQ(F("COD_EMPL").AsInteger(), c.found ? c.found : 1);   // not found: the cursor stays
    }
    ds.First();
    EXPECT_EQ(ds.Lookup(QStringLiteral("COD_EMPL"), Variant(3), QStringLiteral("NOMBRE")).ToString(),
              QStringLiteral("Carla"));
    // Several result fields come back as an array in the order asked for. ANUAL is calculated for
    // the row found, 2000 * 12, although that row is not the current one.
    const Variant both = ds.Lookup(QStringLiteral("COD_EMPL"), Variant(2), QStringLiteral("NOMBRE;ANUAL"));
    ASSERT_TRUE(both.IsArray());
    EXPECT_EQ(both[0].ToString(), QStringLiteral("Bruno"));
    EXPECT_EQ(both[1].ToDouble(), 24000.0);
    EXPECT_TRUE(ds.Lookup(QStringLiteral("COD_EMPL"), Variant(9), QStringLiteral("NOMBRE")).IsNull());
    EXPECT_EQ(ds.RecNo(), 1);
}

// A bookmark marks a record and not a position, so it still leads to Carla after the order
// changes. Once she is deleted it is invalid for good.
TEST_F(EmployeesTest, BookmarksSurviveOrderAndFilterButNotDeletion)
{
    ds.Open();
    ds.Last();
    const TBookmark carla = ds.GetBookmark();
    ds.First();
    ds.SetIndexFieldNames(QStringLiteral("NOMBRE"));
    ds.GotoBookmark(carla);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Carla"));
    ds.SetIndexFieldNames(QStringLiteral("SUELDO"));
    // Ascending by salary: 1000, 1500, 2000, which puts Carla before Bruno.
    EXPECT_EQ(codes(), (QStringList{"1", "3", "2"}));
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Carla"));   // the order change keeps the record
    ds.First();
    // Bookmarks are compared by their place in the current order; a negative result means that the
    // first one comes earlier.
    EXPECT_LT(ds.CompareBookmarks(ds.GetBookmark(), carla), 0);
    ds.GotoBookmark(carla);
    ds.Delete();
    EXPECT_FALSE(ds.BookmarkValid(carla));
    try {
        ds.GotoBookmark(carla);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("cdsEmpl: Registro no encontrado"));
    }
    ds.Close();
    ds.Open();
    // Opening the dataset again must not make a bookmark to a deleted record valid once more.
    EXPECT_FALSE(ds.BookmarkValid(carla));
}

// Uses the expression class without any filtering by a dataset. Parse needs the field list to
// resolve names, and Evaluate then takes a bare row of values in the order of those fields, here A
// and B.
TEST(FilterExpression, ParsesOnceAndEvaluatesRows)
{
    TClientDataSet d;
    d.FieldDefs.Add(QStringLiteral("A"), TFieldType::ftInteger);
    d.FieldDefs.Add(QStringLiteral("B"), TFieldType::ftBoolean);
    d.CreateDataSet();
    const TFilterExpression e = TFilterExpression::Parse(QStringLiteral("A > 1 AND B"), d.Fields);
    // A boolean field can stand as a condition by itself, without a comparison.
    EXPECT_TRUE(e.Evaluate({Variant(2), Variant(true)}));
    EXPECT_FALSE(e.Evaluate({Variant(2), Variant(false)}));
    // Null > 1 counts as false, so the whole AND fails although B is true.
    EXPECT_FALSE(e.Evaluate({Variant::Null(), Variant(true)}));
    EXPECT_TRUE(TFilterExpression::Parse(QString(), d.Fields).IsEmpty());
}

} // namespace
} // namespace zelto
