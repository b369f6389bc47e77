// TClientDataSet / SClientDataSet against a provider double: open through the provider, params by name,
// each post stored at once, refusals that keep what the user typed, cached updates, refresh.

#include "DataTestSupport.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

using test::FakeAppServer;

// Puts one SClientDataSet in front of a FakeAppServer. Tests read what arrived in server.applied,
// server.opened and server.lastParams, and steer the replies through refuse, lost and failWhole.
class ClientDataSetTest : public ::testing::Test
{
protected:
    ClientDataSetTest()
    {
        ds.SetProviderName(QStringLiteral("dspEmpl"));
        ds.SetRemoteServer(&server);
        ds.SetCommandText(QStringLiteral("SELECT * FROM EMPLEADOS WHERE COD_EMPR = :COD_EMPR AND ESTADO = :ESTADO"));
        // The data set's own SevenReconcileError runs first and sets the action; answer is applied
        // after it so that a test can override that choice. The record is made before both, so
        // refusals are listed whatever action follows.
        ds.OnReconcileError = [this](TDataSet *d, const EReconcileError &e, TUpdateKind kind, TReconcileAction &action) {
            reconciled.append(QStringLiteral("%1:%2").arg(int(kind)).arg(e.Message()));
            ds.SevenReconcileError(d, e, kind, action);
            if (answer)
                action = *answer;
        };
    }

    // Looks the field up again on each call, because closing removes the fields built from the
    // packet and a reference kept from before would dangle.
    TField &F(const char *name) { return ds.FieldByName(QString::fromLatin1(name)); }
    //! A plain client dataset on the same provider: its changes wait in the log for ApplyUpdates.
    void openCached(TClientDataSet &cached)
    {
        // It gets no command text and no OnReconcileError handler; a test that wants refusals
        // handled sets its own.
        cached.SetProviderName(QStringLiteral("dspEmpl"));
        cached.SetRemoteServer(&server);
        cached.Open();
    }

    // Declared before ds, so it is destroyed after it: ds holds a pointer to this server for as
    // long as it lives.
    FakeAppServer server;
    SClientDataSet ds;
    // One entry for each refused change, as the number of the update kind, a colon and the
    // server's message.
    QStringList reconciled;
    // Without a value, the action chosen by SevenReconcileError stands, which makes a refused Post
    // or Delete throw.
    std::optional<TReconcileAction> answer;
};

TEST_F(ClientDataSetTest, OpenBuildsTheFieldsFromThePacketAndSendsTheParamsByName)
{
    // The two parameters come from the :COD_EMPR and :ESTADO marks in the command text set by the
    // fixture.
    EXPECT_EQ(ds.Params.Count(), 2);
    // The lower-case name finds the parameter, but line by line the server still receives the
    // spelling of the command text, COD_EMPR, with the smallint type given here.
    ds.Params.ParamByName(QStringLiteral("cod_empr")).AsSmallInt = 5;
    ds.Params.ParamByName(QStringLiteral("ESTADO")).AsString = QStringLiteral("A");
    ds.Open();
    ASSERT_EQ(server.opened.size(), 1);
    EXPECT_EQ(server.opened.first(), QStringLiteral("dspEmpl|") + ds.CommandText());
    ASSERT_EQ(server.lastParams.size(), 2);
    EXPECT_EQ(server.lastParams[0].name, QStringLiteral("COD_EMPR"));
    EXPECT_EQ(server.lastParams[0].type, TFieldType::ftSmallint);
    EXPECT_EQ(server.lastParams[0].value.ToInt(), 5);
    EXPECT_EQ(server.lastParams[1].value.ToString(), QStringLiteral("A"));

    // No field was defined in code, so the four columns of the packet become the fields.
    EXPECT_TRUE(ds.DefaultFields());
    ASSERT_EQ(ds.FieldCount(), 4);
    EXPECT_EQ(F("COD_EMPL").DataType(), TFieldType::ftInteger);
    EXPECT_TRUE(F("COD_EMPL").Required());
    EXPECT_TRUE(F("COD_EMPL").GetProviderFlags().testFlag(ProviderFlag::pfInKey));
    EXPECT_EQ(F("NOMBRE").Size(), 30);
    EXPECT_EQ(F("SUELDO").AsCurrency(), Currency::FromInt(1000));
    EXPECT_EQ(F("FEC_INGR").AsDateTime(), EncodeDate(2019, 5, 10));
    EXPECT_EQ(ds.RecordCount(), 3);

    // Changing the command text keeps same-named parameters.
    ds.Close();
    // ESTADO goes because its mark is no longer in the text, while COD_EMPR keeps the 5 assigned
    // before the first open.
    ds.SetCommandText(QStringLiteral("SELECT * FROM EMPLEADOS WHERE COD_EMPR = :COD_EMPR"));
    EXPECT_EQ(ds.Params.Count(), 1);
    EXPECT_EQ(ds.Params.ParamByName(QStringLiteral("COD_EMPR")).AsInteger(), 5);
    EXPECT_EQ(ds.FieldCount(), 0);   // fields from the metadata go with the close
}

TEST_F(ClientDataSetTest, CalculatedFieldsInCodeBesideColumnsFromTheMetadata)
{
    ds.AddCalculatedField(QStringLiteral("DtfNombre"), TFieldType::ftString, 40);
    ds.OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("DtfNombre")).AsString = d->FieldByName(QStringLiteral("NOMBRE")).AsString().toUpper();
    };
    // The second pass shows that closing and reopening neither duplicates nor loses the calculated
    // field: four columns plus one give 5 each time.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ds.Open();
        ASSERT_EQ(ds.FieldCount(), 5);
        // The columns come first even though DtfNombre was added before the open, so a calculated
        // field's index depends on how many columns the packet brings.
        EXPECT_EQ(ds.Fields[0].FieldName(), QStringLiteral("COD_EMPL"));
        EXPECT_EQ(ds.Fields[4].FieldName(), QStringLiteral("DtfNombre"));
        EXPECT_EQ(F("DtfNombre").AsString(), QStringLiteral("ANA"));
        EXPECT_EQ(F("SUELDO").AsCurrency(), Currency::FromInt(1000));
        ds.Close();
        EXPECT_EQ(ds.FieldCount(), 1);   // the columns go with the close, the field defined in code stays
    }

    TClientDataSet mem;
    mem.FieldDefs.Add(QStringLiteral("A"), TFieldType::ftInteger);
    mem.AddCalculatedField(QStringLiteral("DOBLE"), TFieldType::ftInteger);
    mem.OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("DOBLE")).AsInteger = d->FieldByName(QStringLiteral("A")).AsInteger() * 2;
    };
    mem.CreateDataSet();
    // A value is given for A alone; DOBLE is filled by OnCalcFields, 21 * 2 = 42.
    mem.AppendRecord({Variant(21)});
    EXPECT_EQ(mem.FieldByName(QStringLiteral("DOBLE")).AsInteger(), 42);
}

TEST_F(ClientDataSetTest, ServerErrorsOnOpenLeaveTheDataSetClosed)
{
    // arrange breaks one thing just before Open, and message is the exact text the resulting error
    // must carry.
    struct Case
    {
        const char *what;
        std::function<void()> arrange;
        QString message;
    };
    FakeAppServer *srv = &server;
    const Case cases[] = {
        {"unknown provider", [this] { ds.SetProviderName(QStringLiteral("dspNada")); },
         QStringLiteral("El proveedor 'dspNada' no existe")},
        {"lost server", [srv] { srv->lost = true; }, QStringLiteral("Se perdió la conexión con el servidor")},
        {"no connection", [this] { ds.SetRemoteServer(nullptr); }, QStringLiteral("Falta la conexión remota")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        try {
            ds.Open();
            FAIL();
        } catch (const EDatabaseError &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(ds.Active());
        EXPECT_EQ(ds.FieldCount(), 0);
        // All three settings are restored after each case, whichever one it broke, so that the
        // next case fails for its own reason and not for a leftover one.
        ds.SetProviderName(QStringLiteral("dspEmpl"));
        ds.SetRemoteServer(&server);
        server.lost = false;
    }
}

TEST_F(ClientDataSetTest, EachPostAndDeleteIsStoredAtOnce)
{
    ds.Open();
    ds.Edit();
    F("NOMBRE").AsString = QStringLiteral("Ana María");
    ds.Post();
    ASSERT_EQ(server.applied.size(), 1);
    // This refers into server.applied, so it must be read before the next post adds an entry there
    // and may move the stored rows. Index 0 is COD_EMPL, 1 is NOMBRE and 2 is SUELDO.
    const DeltaRow &update = server.applied[0].rows.first();
    EXPECT_EQ(update.kind, DeltaRow::Update);
    EXPECT_EQ(update.oldValues[1].ToString(), QStringLiteral("Ana"));
    EXPECT_EQ(update.newValues[1].ToString(), QStringLiteral("Ana María"));
    // Unchanged columns travel Empty, so that the server writes only what the user changed.
    EXPECT_TRUE(update.newValues[0].IsEmpty());
    EXPECT_TRUE(update.newValues[2].IsEmpty());
    // SUELDO was Empty in the delta, and the stored 1000 must survive: the server takes Empty as
    // no change, not as a blank to write.
    EXPECT_EQ(server.table.rows[0][2].ToCurrency(), Currency::FromInt(1000));
    // A post sends its change with no errors allowed, so a refusal cannot pass as a partial
    // success.
    EXPECT_EQ(server.lastMaxErrors, 0);
    EXPECT_EQ(ds.ChangeCount(), 0);
    EXPECT_EQ(server.table.rows[0][1].ToString(), QStringLiteral("Ana María"));

    // The name set here travels in the delta as the table to write to.
    ds.SetSMainTable(QStringLiteral("NM_EMPLEADOS"));
    ds.Append();
    F("COD_EMPL").AsInteger = 7;
    ds.Post();
    EXPECT_EQ(server.applied.last().tableName, QStringLiteral("NM_EMPLEADOS"));
    EXPECT_EQ(server.applied.last().rows.first().kind, DeltaRow::Insert);
    // rowOf gives the row's index in the server's table, or a negative number when the key is
    // absent.
    EXPECT_GE(server.rowOf(7), 0);

    // The cursor is still on the record just appended, so this removes key 7 and the count returns
    // to 3.
    ds.Delete();
    EXPECT_EQ(server.applied.last().rows.first().kind, DeltaRow::Delete);
    EXPECT_LT(server.rowOf(7), 0);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(ds.ChangeCount(), 0);
}

TEST_F(ClientDataSetTest, RefusedPostKeepsEveryTypedValueInTheStateBeforeThePost)
{
    // An empty text means accepted. value(0) yields a default variant when there are no new
    // values, and an unchanged key travels Empty; both read as 0, so those rows pass.
    server.refuse = [](const DeltaRow &r) {
        return r.newValues.value(0).ToInt() == 2 ? QStringLiteral("Violación de clave primaria") : QString();
    };
    ds.Open();

    // An insert the server refuses: still inserting, with the values typed.
    ds.Append();
    F("COD_EMPL").AsInteger = 2;
    F("NOMBRE").AsString = QStringLiteral("Duplicado");
    try {
        ds.Post();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Violación de clave primaria"));
    }
    // Comparing the whole list also shows that the handler ran once for the refused insert.
    EXPECT_EQ(reconciled, QStringList{QStringLiteral("%1:Violación de clave primaria").arg(int(ukInsert))});
    EXPECT_EQ(ds.State(), dsInsert);
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 2);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Duplicado"));
    // The refused insert is not counted as a record while it is still being typed.
    EXPECT_EQ(ds.RecordCount(), 3);
    // The user corrects and posts again.
    F("COD_EMPL").AsInteger = 8;
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_GE(server.rowOf(8), 0);
    EXPECT_EQ(ds.RecordCount(), 4);

    // An edit the server refuses: still editing, with the values typed; the row keeps its old values.
    ds.First();
    ds.Edit();
    // The key is changed to 2 so that it travels in newValues and triggers the refusal; an edit of
    // NOMBRE alone would be accepted.
    F("COD_EMPL").AsInteger = 2;
    F("NOMBRE").AsString = QStringLiteral("Otra");
    EXPECT_THROW(ds.Post(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Otra"));
    EXPECT_EQ(ds.RowValue(0, F("NOMBRE").Index()).ToString(), QStringLiteral("Otra"));   // the edit buffer
    // Leaving the record posts it first: refused, the cursor does not move and the typing stays.
    EXPECT_THROW(ds.Next(), EDatabaseError);
    EXPECT_EQ(ds.State(), dsEdit);
    // RecNo counts from 1, so this is still the first record.
    EXPECT_EQ(ds.RecNo(), 1);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Otra"));
    // Cancel is what finally drops the typed values; until then neither the failed Post nor the
    // failed Next may touch them.
    ds.Cancel();
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Ana"));
    EXPECT_EQ(server.table.rows[0][1].ToString(), QStringLiteral("Ana"));
}

TEST_F(ClientDataSetTest, RefusedDeleteKeepsTheRecord)
{
    server.refuse = [](const DeltaRow &r) {
        return r.kind == DeltaRow::Delete ? QStringLiteral("El empleado tiene liquidaciones") : QString();
    };
    ds.Open();
    // Moves to the second record, COD_EMPL 2, so that the check below can tell a cursor that
    // stayed from one that jumped back to the start.
    ds.Next();
    EXPECT_THROW(ds.Delete(), EDatabaseError);
    EXPECT_EQ(ds.RecordCount(), 3);
    EXPECT_EQ(F("COD_EMPL").AsInteger(), 2);
    EXPECT_EQ(reconciled.size(), 1);
    // The delete kind is the part before the colon of the recorded entry.
    EXPECT_TRUE(reconciled.first().startsWith(QString::number(int(ukDelete))));
}

TEST_F(ClientDataSetTest, ReconcileActionsOtherThanAbort)
{
    server.refuse = [](const DeltaRow &) { return QStringLiteral("No"); };
    ds.Open();

    // Post must return normally here: the refusal is settled by restoring Ana, so nothing is left
    // to raise.
    answer = raCancel;   // the change is undone locally, without an error
    ds.Edit();
    F("NOMBRE").AsString = QStringLiteral("X");
    ds.Post();
    EXPECT_EQ(ds.State(), dsBrowse);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Ana"));

    answer = raSkip;     // the change stays in the log
    // The row was restored by the previous step, so this is a fresh change and accounts for the
    // single entry counted below.
    ds.Edit();
    F("NOMBRE").AsString = QStringLiteral("Y");
    ds.Post();
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Y"));
    EXPECT_EQ(ds.ChangeCount(), 1);

    answer = raMerge;    // taken as stored
    // Leaves the record whose change is still logged, so that the delete concerns another row.
    ds.Next();
    ds.Delete();
    EXPECT_EQ(ds.RecordCount(), 2);
    // The remaining entry is the skipped edit of the first record. The delete left the log
    // although the server refused it, so the row is gone here while the server still has it.
    EXPECT_EQ(ds.ChangeCount(), 1);
}

TEST_F(ClientDataSetTest, CachedUpdatesAreAppliedInOneDelta)
{
    TClientDataSet cached;
    openCached(cached);
    cached.Edit();
    cached.FieldByName(QStringLiteral("SUELDO")).AsFloat = 1100.0;
    cached.Post();
    cached.Edit();
    cached.FieldByName(QStringLiteral("SUELDO")).AsFloat = 1200.0;   // the same record counts once
    cached.Post();
    cached.Append();
    cached.FieldByName(QStringLiteral("COD_EMPL")).AsInteger = 5;
    cached.Post();
    // Goes to the second row, whose key is 2, so the delete touches neither the edited nor the
    // appended record.
    cached.First();
    cached.Next();
    cached.Delete();
    // Posts and deletes of a plain client data set stay local until ApplyUpdates.
    EXPECT_TRUE(server.applied.isEmpty());
    // One update, one insert and one delete; the two edits of SUELDO share an entry.
    EXPECT_EQ(cached.ChangeCount(), 3);

    // A refusal: the whole delta was rolled back by the server, so everything stays logged.
    server.refuse = [](const DeltaRow &r) { return r.kind == DeltaRow::Insert ? QStringLiteral("Clave") : QString(); };
    // With 0 no refusal is tolerated, so the refused insert raises an error. With -1 below there
    // is no limit, and the number of refused rows is returned instead.
    EXPECT_THROW(cached.ApplyUpdates(0), EDatabaseError);
    EXPECT_EQ(cached.ChangeCount(), 3);
    EXPECT_EQ(server.table.rows.size(), 3);
    int refused = -1;
    // With raSkip the refused change stays logged and no error is raised, so the call can return
    // its count.
    cached.OnReconcileError = [](TDataSet *, const EReconcileError &, TUpdateKind, TReconcileAction &a) { a = raSkip; };
    refused = cached.ApplyUpdates(-1);
    EXPECT_EQ(refused, 1);
    // Just the insert was refused, yet all three changes remain: the update and the delete were
    // not stored either, and clearing them from the log would lose them.
    EXPECT_EQ(cached.ChangeCount(), 3);

    // A lost server, or an error of the whole apply: raised, and everything stays logged.
    server.lost = true;
    EXPECT_THROW(cached.ApplyUpdates(-1), EDatabaseError);
    server.lost = false;
    EXPECT_EQ(cached.ChangeCount(), 3);
    // An error of the whole apply concerns no single row, so it does not count as a refused one;
    // its text becomes the message of the exception even with -1.
    server.failWhole = QStringLiteral("La base de datos está bloqueada");
    try {
        cached.ApplyUpdates(-1);
        ADD_FAILURE();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), server.failWhole);
    }
    // Both faults must be lifted before the last apply, or the logged changes could not get
    // through.
    server.failWhole.clear();
    EXPECT_EQ(cached.ChangeCount(), 3);

    server.refuse = nullptr;
    EXPECT_EQ(cached.ApplyUpdates(-1), 0);
    EXPECT_EQ(cached.ChangeCount(), 0);
    // Rows come in the order the changes were first made. The update joins both edits: the old
    // value is the original 1000, the new one the final 1200, and the 1100 in between is not sent.
    const Delta &d = server.applied.last();
    ASSERT_EQ(d.rows.size(), 3);
    EXPECT_EQ(d.rows[0].kind, DeltaRow::Update);
    EXPECT_EQ(d.rows[0].oldValues[2].ToCurrency(), Currency::FromInt(1000));
    EXPECT_EQ(d.rows[0].newValues[2].ToCurrency(), Currency::FromInt(1200));
    EXPECT_TRUE(d.rows[0].newValues[1].IsEmpty());
    EXPECT_EQ(d.rows[1].kind, DeltaRow::Insert);
    EXPECT_EQ(d.rows[2].kind, DeltaRow::Delete);
    EXPECT_EQ(d.rows[2].oldValues[0].ToInt(), 2);
    // -1 is the answer for a key that is not in the server's table.
    EXPECT_EQ(server.rowOf(2), -1);
    EXPECT_GE(server.rowOf(5), 0);
    EXPECT_EQ(cached.ApplyUpdates(), 0);   // nothing left: nothing sent
}

TEST_F(ClientDataSetTest, CancelUpdatesRestoresTheOriginalRows)
{
    TClientDataSet cached;
    openCached(cached);
    cached.Edit();
    cached.FieldByName(QStringLiteral("NOMBRE")).AsString = QStringLiteral("Z");
    cached.Post();
    // Deletes the last row, Carla, so that the cancel has to bring back a row as well as undo an
    // edit and an insert.
    cached.Last();
    cached.Delete();
    cached.AppendRecord({Variant(9), Variant("Nuevo")});
    EXPECT_EQ(cached.ChangeCount(), 3);
    cached.CancelUpdates();
    EXPECT_EQ(cached.ChangeCount(), 0);
    EXPECT_EQ(cached.RecordCount(), 3);
    QStringList names;
    // Walks the rows to check their order too: the deleted row must return to its old place and
    // the appended one must be gone.
    for (cached.First(); !cached.Eof(); cached.Next())
        names << cached.FieldByName(QStringLiteral("NOMBRE")).AsString();
    EXPECT_EQ(names, (QStringList{"Ana", "Bruno", "Carla"}));
}

TEST_F(ClientDataSetTest, RefreshFetchesAgainAndAFailureKeepsTheRows)
{
    ds.Open();
    ds.Next();
    // Writes straight into the server's table, behind the data set's back, so that just a new
    // fetch can show the change.
    server.table.rows[1][1] = Variant("Bruno Díaz");
    // The new first row pushes Bruno from position 2 to 3. Restoring the cursor by position would
    // land on Ana, so this tells a search by key from a plain row number.
    server.table.rows.prepend({Variant(0), Variant("Cero"), Variant::Null(), Variant::Null()});
    ds.Refresh();
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Bruno Díaz"));   // found again by its key
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.RecordCount(), 4);
    // One entry for the open and one for the refresh, which asks the provider again.
    EXPECT_EQ(server.opened.size(), 2);

    server.lost = true;
    // The old rows and the cursor must stay in place until a new packet has arrived, otherwise a
    // lost connection would empty the data set.
    EXPECT_THROW(ds.Refresh(), EDatabaseError);
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RecordCount(), 4);
    EXPECT_EQ(F("NOMBRE").AsString(), QStringLiteral("Bruno Díaz"));
}

TEST_F(ClientDataSetTest, InMemoryDataSets)
{
    TClientDataSet mem;
    try {
        // Without a provider the columns must come from FieldDefs, so creating it with none is an
        // error.
        mem.CreateDataSet();
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("No hay definiciones de campos para crear el conjunto de datos"));
    }
    // The last argument marks the column as required, and the field built from it inherits that.
    mem.FieldDefs.Add(QStringLiteral("A"), TFieldType::ftInteger, 0, true);
    mem.FieldDefs.Add(QStringLiteral("B"), TFieldType::ftString, 10);
    mem.CreateDataSet();
    mem.AppendRecord({Variant(1), Variant("uno")});
    mem.AppendRecord({Variant(2), Variant("dos")});
    EXPECT_EQ(mem.RecordCount(), 2);
    EXPECT_TRUE(mem.FieldByName(QStringLiteral("A")).Required());
    // Takes the two appended rows as original data, which empties the log without sending
    // anything.
    mem.MergeChangeLog();
    EXPECT_EQ(mem.ChangeCount(), 0);
    mem.Refresh();   // the rows are the data
    EXPECT_EQ(mem.RecordCount(), 2);
    // Null in the required column A is refused. Unlike a refused Post, AppendRecord leaves no
    // half-made record: the state is dsBrowse again and the count is unchanged.
    EXPECT_THROW(mem.AppendRecord({Variant::Null(), Variant("x")}), EDatabaseError);
    EXPECT_EQ(mem.RecordCount(), 2);
    EXPECT_EQ(mem.State(), dsBrowse);
}

} // namespace
} // namespace zelto

namespace zelto {
namespace {

// Fields are found by name whatever the case; a column name a join repeats becomes NAME_1; computed
// fields follow the columns; a packet of other columns leaves none of the old names behind.
TEST(ClientDataSetFields, FoundByNameAfterEachPacket)
{
    // Builds one row in which column i holds i + 1, so the value read through a field tells which
    // column it is bound to.
    const auto packet = [](const QStringList &names) {
        DataPacket p;
        for (const QString &n : names)
            p.fields << FieldDef{n, TFieldType::ftInteger};
        QVector<Variant> row;
        for (int i = 0; i < names.size(); ++i)
            row << Variant(i + 1);
        p.rows << row;
        return p;
    };
    TClientDataSet ds;
    ds.AddCalculatedField(QStringLiteral("Total"), TFieldType::ftInteger);
    // Repeats are counted whatever their case: A, a, A become A, then suffix _1 and suffix _2. In
    // the last case Total matches index 2 exactly, while total has no exact match and takes index
    // 0.
    const struct
    {
        QStringList columns;
        QList<std::pair<const char *, int>> found;   // name -> index, -1 when absent
    } cases[] = {
        {{"cod_empl", "Nom", "COD_EMPL"}, {{"cod_empl", 0}, {"COD_EMPL", 0}, {"Cod_Empl", 0}, {"nom", 1}, {"NOM", 1},
                                           {"COD_EMPL_1", 2}, {"cod_empl_1", 2}, {"TOTAL", 3}, {"Total", 3}, {"X", -1}}},
        {{"X", "nom"}, {{"x", 0}, {"Nom", 1}, {"cod_empl", -1}, {"COD_EMPL_1", -1}, {"total", 2}}},
        {{"A", "a", "A"}, {{"a", 0}, {"A", 0}, {"a_1", 1}, {"A_2", 2}, {"total", 3}, {"nom", -1}}},
        // A column named as the computed field but for case: the exact spelling first, then the first field.
        {{"TOTAL", "x"}, {{"TOTAL", 0}, {"total", 0}, {"Total", 2}, {"X", 1}}},
    };
    // One data set serves all cases, so a name left from the previous packet would be found where
    // -1 is expected.
    for (const auto &c : cases) {
        ds.Close();
        ds.LoadFromPacket(packet(c.columns));
        // The extra field is Total, which was defined in code and survives the Close.
        ASSERT_EQ(ds.Fields.Count(), c.columns.size() + 1) << c.columns.join(',').toStdString();
        for (const auto &[name, index] : c.found) {
            EXPECT_EQ(ds.Fields.IndexOf(QString::fromLatin1(name)), index) << name;
            if (index >= 0) {
                EXPECT_EQ(ds.Fields[index].Index(), index) << name;
                // Calculated fields are left out because they have no column in the packet, and so
                // no i + 1 value to compare.
                if (index < c.columns.size() && ds.Fields[index].FieldKind() == fkData) {
                    EXPECT_EQ(ds.FieldByName(QString::fromLatin1(name)).AsInteger, index + 1) << name;
                }
            }
        }
    }
}

} // namespace
} // namespace zelto
