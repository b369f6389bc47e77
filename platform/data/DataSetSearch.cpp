// TDataSet: bookmarks, Locate and Lookup.

#include "platform/data/DataSet.h"

#include "platform/data/DataSetInternal.h"

#include "platform/core/Formatting.h"
#include "platform/data/DataSetFilter.h"
#include "platform/data/DataSource.h"
#include <algorithm>

namespace zelto {

using namespace dataset_internal;

// ---- Bookmarks and search -----------------------------------------------------------------------------

TBookmark TDataSet::GetBookmark() const
{
    if (m_state == dsInactive || m_state == dsInsert || m_cursor < 0 || m_cursor >= m_view.size())
        return TBookmark();
    return TBookmark{m_view[m_cursor], m_generation};
}

bool TDataSet::BookmarkValid(const TBookmark &bookmark) const
{
    if (bookmark.IsNull() || bookmark.generation != m_generation || !Active())
        return false;
    if (bookmark.id >= std::int64_t(m_rows.size()) || m_rows[size_t(bookmark.id)].deleted)
        return false;
    return viewIndexOfId(bookmark.id) >= 0;
}

void TDataSet::GotoBookmark(const TBookmark &bookmark)
{
    CheckBrowseMode();
    if (!BookmarkValid(bookmark))
        DatabaseError(QStringLiteral("Registro no encontrado"));
    if (BeforeScroll)
        BeforeScroll(this);
    const int row = viewIndexOfId(bookmark.id);
    m_bof = m_eof = false;
    moveCursorTo(row);
    if (AfterScroll)
        AfterScroll(this);
}

int TDataSet::CompareBookmarks(const TBookmark &a, const TBookmark &b) const
{
    if (a.IsNull() || b.IsNull())
        return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
    const int ia = viewIndexOfId(a.id), ib = viewIndexOfId(b.id);
    return ia < ib ? -1 : (ia > ib ? 1 : 0);
}

namespace {

QVector<Variant> keyList(const Variant &keyValues, int count)
{
    QVector<Variant> out;
    if (count == 1) {
        if (keyValues.IsArray() && keyValues.ArrayCount() >= 1)
            out.append(keyValues[0]);
        else
            out.append(keyValues);
        return out;
    }
    if (!keyValues.IsArray() || keyValues.ArrayCount() < count)
        throw EDatabaseError(QStringLiteral("Cantidad de valores de búsqueda no coincide con los campos"));
    for (int i = 0; i < count; ++i)
        out.append(keyValues[i]);
    return out;
}

} // namespace

bool TDataSet::matchesRow(int viewRow, const QVector<int> &fields, const QVector<Variant> &values,
                          TLocateOptions options)
{
    const bool ci = options.testFlag(loCaseInsensitive);
    const bool partial = options.testFlag(loPartialKey);
    for (int i = 0; i < fields.size(); ++i) {
        const Variant v = RowValue(viewRow, fields[i]);
        const Variant &k = values[i];
        if (k.IsClear()) {
            if (!v.IsClear())
                return false;
            continue;
        }
        if (v.IsClear())
            return false;
        const TField *f = Fields.m_raw[fields[i]];
        if (IsStringFieldType(f->DataType()) || v.IsString()) {
            const QString a = v.ToString();
            const QString b = k.IsString() ? k.ToString() : k.DisplayText();
            const Qt::CaseSensitivity cs = ci ? Qt::CaseInsensitive : Qt::CaseSensitive;
            if (partial ? !a.startsWith(b, cs) : a.compare(b, cs) != 0)
                return false;
            continue;
        }
        if (IsDateTimeFieldType(f->DataType()) && k.IsString()) {
            TDateTime d = 0;
            if (!TryStrToDateTime(k.ToString(), d) || d != v.ToDateTime())
                return false;
            continue;
        }
        try {
            if (!(v == k))
                return false;
        } catch (const Exception &) {
            return false;
        }
    }
    return true;
}

int TDataSet::FindRow(const QString &keyFields, const Variant &keyValues, TLocateOptions options, int startRow)
{
    if (!Active())
        return -1;
    const QVector<int> fields = fieldIndexes(keyFields);
    if (fields.isEmpty())
        return -1;
    const QVector<Variant> values = keyList(keyValues, int(fields.size()));
    const int n = int(m_view.size());
    for (int row = std::max(startRow, 0); row < n; ++row) {
        if (m_state == dsInsert && row == m_cursor)
            continue;
        if (matchesRow(row, fields, values, options))
            return row;
    }
    return -1;
}

bool TDataSet::Locate(const QString &keyFields, const Variant &keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const QVector<int> fields = fieldIndexes(keyFields);
    const QVector<Variant> values = keyList(keyValues, int(fields.size()));
    if (BeforeScroll)
        BeforeScroll(this);
    int found = -1;
    for (int row = 0; row < m_view.size(); ++row)
        if (matchesRow(row, fields, values, options)) {
            found = row;
            break;
        }
    if (found < 0)
        return false;
    m_bof = m_eof = false;
    moveCursorTo(found);
    if (AfterScroll)
        AfterScroll(this);
    return true;
}

Variant TDataSet::Lookup(const QString &keyFields, const Variant &keyValues, const QString &resultFields)
{
    const int row = FindRow(keyFields, keyValues);
    if (row < 0)
        return Variant::Null();
    const QVector<int> result = fieldIndexes(resultFields);
    if (result.size() == 1)
        return RowValue(row, result.first());
    QVector<Variant> items;
    for (int idx : result)
        items.append(RowValue(row, idx));
    return Variant(items);
}

} // namespace zelto
