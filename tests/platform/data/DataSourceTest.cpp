// TDataSource, TDataLink and TFieldDataLink: what grids and data-aware edits hear of a dataset.

#include "DataTestSupport.h"
#include "platform/data/ClientDataSet.h"
#include "platform/data/DataSource.h"

#include <gtest/gtest.h>

namespace zelto {
namespace {

// A link that writes each notification it receives into a list of short texts, so tests can
// compare both content and order. Rows are reported by their index from 0, and the texts for
// activity and editing are taken from the link's own state at the moment of the call.
class RecordingLink : public TDataLink
{
public:
    QStringList log;

    void ActiveChanged() override { log << (Active() ? QStringLiteral("active") : QStringLiteral("inactive")); }
    void DataSetChanged() override { log << QStringLiteral("changed"); }
    void DataSetScrolled(int distance) override { log << QStringLiteral("scrolled %1").arg(distance); }
    void RecordChanged(TField *field) override
    {
        // A null field means that the whole record has to be redrawn; otherwise only the named
        // field changed.
        log << (field ? QStringLiteral("record ") + field->FieldName() : QStringLiteral("record"));
    }
    void EditingChanged() override { log << (Editing() ? QStringLiteral("editing") : QStringLiteral("browsing")); }
    void LayoutChanged() override { log << QStringLiteral("layout"); }
    void RowInserted(int row) override { log << QStringLiteral("row+ %1").arg(row); }
    void RowRemoved(int row) override { log << QStringLiteral("row- %1").arg(row); }
    void RowChanged(int row) override { log << QStringLiteral("row* %1").arg(row); }
    // Does not log, so the expected lists hold no entry for this call.
    void CheckBrowseMode() override {}
};

// Connects dataset, source and link in a chain but leaves the dataset closed, so a test can watch
// it being opened. Members are destroyed in reverse order: the link goes first and the dataset
// last.
class DataSourceTest : public ::testing::Test
{
protected:
    DataSourceTest()
    {
        ds.FieldDefs.Add(QStringLiteral("COD"), TFieldType::ftInteger);
        ds.FieldDefs.Add(QStringLiteral("NOM"), TFieldType::ftString, 20);
        source.SetDataSet(&ds);
        link.SetDataSource(&source);
    }

    // Returns what was heard since the last call and empties the log, so each check covers one
    // step only.
    QStringList take()
    {
        const QStringList out = link.log;
        link.log.clear();
        return out;
    }

    // Opens the dataset with three records, puts the cursor on the first and discards the
    // notifications this caused. Handlers a test has attached itself do hear them, so such tests
    // reset their own counters afterwards.
    void fill()
    {
        ds.CreateDataSet();
        ds.AppendRecord({Variant(1), Variant("uno")});
        ds.AppendRecord({Variant(2), Variant("dos")});
        ds.AppendRecord({Variant(3), Variant("tres")});
        ds.First();
        take();
    }

    TClientDataSet ds;
    TDataSource source;
    RecordingLink link;
};

// Lists the notifications a grid relies on to redraw as little as possible: a scroll reports its
// distance, and an inserted, removed or changed row reports its index.
TEST_F(DataSourceTest, LinksHearWhatTheDataSetDoes)
{
    ds.CreateDataSet();
    EXPECT_EQ(take(), QStringList{"active"});
    ds.AppendRecord({Variant(1), Variant("uno")});
    ds.AppendRecord({Variant(2), Variant("dos")});
    ds.First();
    take();

    struct Step
    {
        const char *what;
        std::function<void()> op;
        QStringList expected;
    };
    TField &nom = ds.FieldByName(QStringLiteral("NOM"));
    // Each step starts where the one before it ended, so their order matters. After the scroll the
    // cursor is on row 1, the edit is posted there, and the append adds row 2. Cancelling removes
    // row 2 again and leaves row 1 to be deleted.
    const Step steps[] = {
        {"scroll", [&] { ds.Next(); }, {"scrolled 1"}},
        {"edit", [&] { ds.Edit(); }, {"editing", "record"}},
        {"set a field", [&] { nom.AsString = QStringLiteral("DOS"); }, {"record NOM"}},
        {"post", [&] { ds.Post(); }, {"browsing", "row* 1", "record"}},
        {"append", [&] { ds.Append(); }, {"row+ 2", "editing", "record"}},
        {"cancel the append", [&] { ds.Cancel(); }, {"row- 2", "browsing", "record"}},
        {"delete", [&] { ds.Delete(); }, {"row- 1", "record"}},
        {"close", [&] { ds.Close(); }, {"inactive"}},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        s.op();
        EXPECT_EQ(take(), s.expected) << qPrintable(link.log.join(QStringLiteral(", ")));
    }
}

// DisableControls calls are counted, so nested code can use it freely. However many edits and
// scrolls happen meanwhile, the links get a single "changed" when the last EnableControls matches
// the first call.
TEST_F(DataSourceTest, DisabledControlsHearOneChangeAtTheEnd)
{
    fill();
    ds.DisableControls();
    ds.DisableControls();
    for (ds.First(); !ds.Eof(); ds.Next()) {
        ds.Edit();
        ds.FieldByName(QStringLiteral("NOM")).AsString = QStringLiteral("x");
        ds.Post();
    }
    EXPECT_TRUE(take().isEmpty());
    ds.EnableControls();
    EXPECT_TRUE(take().isEmpty());   // still disabled once
    ds.EnableControls();
    EXPECT_EQ(take(), QStringList{"changed"});
    EXPECT_FALSE(ds.ControlsDisabled());
}

// Follows the source's own events, its automatic switch to editing, and what a link hears when the
// source is disabled.
TEST_F(DataSourceTest, SourceEventsAndAutoEdit)
{
    QStringList heard;
    source.OnStateChange = [&](TDataSource *s) { heard << QStringLiteral("state %1").arg(int(s->State())); };
    source.OnDataChange = [&](TDataSource *, TField *f) { heard << (f ? QStringLiteral("data ") + f->FieldName() : QStringLiteral("data")); };
    fill();
    heard.clear();

    EXPECT_TRUE(link.Edit());   // AutoEdit: the control's first key puts the dataset in edit
    EXPECT_EQ(ds.State(), dsEdit);
    ds.FieldByName(QStringLiteral("COD")).AsInteger = 10;
    ds.Cancel();
    // State 2 is dsEdit and state 1 is dsBrowse. Each change of state is followed by an event
    // without a field, because the whole record is shown again; writing COD names just that field.
    EXPECT_EQ(heard, (QStringList{"state 2", "data", "data COD", "state 1", "data"}));

    // Without AutoEdit the link may not start an edit: it returns false and the dataset stays in
    // browse.
    source.SetAutoEdit(false);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(ds.State(), dsBrowse);

    take();
    // For its links a disabled source looks like a closed dataset, although the dataset stays open
    // and can still move. Enabling it reports "active" once, and the scroll made in between is not
    // reported later.
    source.SetEnabled(false);
    EXPECT_EQ(take(), QStringList{"inactive"});
    EXPECT_FALSE(link.Active());
    ds.Next();
    EXPECT_TRUE(take().isEmpty());
    source.SetEnabled(true);
    EXPECT_EQ(take(), QStringList{"active"});
}

// A field link is what a single edit control uses: it finds its field by name, hears only what
// concerns that field, and passes typed text on before the record is posted.
TEST_F(DataSourceTest, FieldDataLinkFollowsItsField)
{
    TFieldDataLink edit;
    int shown = 0, written = 0, focused = 0;
    QString typed;
    edit.OnDataChange = [&] { ++shown; };
    // Writes the control's text into the field. The dataset must be in edit or insert mode by
    // then, or the assignment throws.
    edit.OnUpdateData = [&] {
        ++written;
        edit.Field()->AsString = typed;
    };
    edit.OnFocusControl = [&] { ++focused; };
    edit.SetDataSource(&source);
    edit.SetFieldName(QStringLiteral("NOM"));
    // The name is only remembered while the dataset is closed; the field is found once it opens
    // and given up again on Close.
    EXPECT_EQ(edit.Field(), nullptr);   // closed
    fill();
    ASSERT_EQ(edit.Field(), &ds.FieldByName(QStringLiteral("NOM")));
    EXPECT_TRUE(edit.CanModify());

    shown = 0;
    ds.Next();
    EXPECT_EQ(shown, 1);
    ds.Edit();
    // Entering edit mode also refreshes the control, so the count starts again before the other
    // field is written.
    shown = 0;
    ds.FieldByName(QStringLiteral("COD")).AsInteger = 5;   // another field: nothing to show
    EXPECT_EQ(shown, 0);

    // The control holds a pending text: Post asks it to write it first.
    typed = QStringLiteral("escrito");
    // Tells the link that the control holds text not yet in the field. Post then calls
    // OnUpdateData once and clears the mark, so the text is part of the stored record.
    edit.SetModified(true);
    ds.Post();
    EXPECT_EQ(written, 1);
    EXPECT_FALSE(edit.Modified());
    EXPECT_EQ(ds.FieldByName(QStringLiteral("NOM")).AsString(), QStringLiteral("escrito"));

    ds.FieldByName(QStringLiteral("NOM")).FocusControl();
    EXPECT_EQ(focused, 1);
    ds.FieldByName(QStringLiteral("NOM")).SetReadOnly(true);
    EXPECT_FALSE(edit.CanModify());

    ds.Close();
    EXPECT_EQ(edit.Field(), nullptr);
}

// Writing COD also changes the calculated DOBLE. A control bound to DOBLE must hear of that
// although its own field was never written directly.
TEST_F(DataSourceTest, CalculatedFieldLinkFollowsTheDataFields)
{
    ds.AddCalculatedField(QStringLiteral("DOBLE"), TFieldType::ftInteger);
    ds.OnCalcFields = [](TDataSet *d) {
        d->FieldByName(QStringLiteral("DOBLE")).AsInteger = d->FieldByName(QStringLiteral("COD")).AsInteger() * 2;
    };
    TFieldDataLink label;
    QStringList shown;
    label.OnDataChange = [&] { shown << (label.Field() ? label.Field()->AsString() : QStringLiteral("-")); };
    label.SetDataSource(&source);
    label.SetFieldName(QStringLiteral("DOBLE"));
    fill();
    shown.clear();
    ds.Edit();
    shown.clear();
    ds.FieldByName(QStringLiteral("COD")).AsInteger = 21;
    // One entry, and already the new value 21 * 2: recalculation comes before the notification.
    EXPECT_EQ(shown, QStringList{"42"});
}

// Dataset, source and link may be destroyed in any convenient order by their owners. Here the
// dataset goes first and then the source, and each time the remaining objects must drop their
// pointer and not keep one to freed memory.
TEST_F(DataSourceTest, LinksOutliveTheirSourceAndDataSet)
{
    auto *other = new TClientDataSet;
    other->FieldDefs.Add(QStringLiteral("A"), TFieldType::ftInteger);
    other->CreateDataSet();
    auto *src = new TDataSource;
    src->SetDataSet(other);
    RecordingLink l;
    l.SetDataSource(src);
    EXPECT_TRUE(l.Active());
    delete other;
    // Deleting the dataset makes the link inactive at once, while it stays attached to the source.
    EXPECT_FALSE(l.Active());
    EXPECT_EQ(src->DataSet(), nullptr);
    delete src;
    EXPECT_EQ(l.DataSource(), nullptr);
}

} // namespace
} // namespace zelto
