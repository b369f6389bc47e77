// The Jet 4 file layout, page by page:
//   0  the database page (engine name, format version, the RC4-encoded area with the database key 0)
//   1  a data page holding the page usage maps of both tables as rows
//   2  the table definition of the catalog MSysObjects (readers look for it there)
//   3  the catalog's rows
//   4… the exported table's definition, then its data pages and LVAL pages as the rows need them;
//      usage map pages (type 5) for a table too spread out for an inline map go at the end.
#include "platform/io/MdbWriter.h"

#include "platform/core/Exceptions.h"
#include "platform/io/ArchivoSeguro.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace zelto {

namespace {

constexpr int PageSize = 4096;
constexpr int DataHeader = 14;             // type, 1, free space, owner, write stamp, row count
// 4080 bytes: what an empty page has left after its header and the 2-byte offset of its one row.
constexpr int MaxRowSize = PageSize - DataHeader - 2;
constexpr int LvalChunk = MaxRowSize - 4;  // a chained long value keeps 4 bytes for the next pointer
constexpr int LongHeader = 12;             // length and kind, LVAL pointer, stamp
// The top two bits of a long value's length field tell where it is kept (0x80000000 in the row,
// 0x40000000 whole on one LVAL page), which leaves 30 bits for the length.
constexpr std::uint32_t MaxLongLength = 0x3FFFFFFF;
// One bit per page after a 4-byte header: a map page covers 4092 * 8 = 32,736 pages.
constexpr int MapPageBits = (PageSize - 4) * 8;
constexpr int InlineMapMaxBytes = 64; // the size Access gives its inline maps (512 pages)
constexpr std::uint32_t StructureTag = 1625;
constexpr int MaxNameLength = 64;
// Jet's date range: 1 January 100 to 31 December 9999.
constexpr double MinJetDate = -657434.0;
// Exclusive: 31 December 9999 is day 2958465, and any time of that day stays below this.
constexpr double MaxJetDate = 2958466.0;

// Row numbers on page 1. A table takes two rows in a sequence, the map of its data pages and a
// second map, so the catalog has 0 and 1 and the exported table 2 and 3.
constexpr int CatalogMapRow = 0;
constexpr int TableMapRow = 2;
constexpr int CatalogTdefPage = 2;
constexpr int CatalogDataPage = 3;
constexpr int FirstTablePage = 4;

void put16(QByteArray &b, int at, std::uint32_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
}
void put32(QByteArray &b, int at, std::uint32_t v)
{
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}
void append16(QByteArray &b, std::uint32_t v)
{
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
}
void append32(QByteArray &b, std::uint32_t v)
{
    append16(b, v & 0xFFFF);
    append16(b, v >> 16);
}
void append64(QByteArray &b, std::uint64_t v)
{
    append32(b, std::uint32_t(v & 0xFFFFFFFFu));
    append32(b, std::uint32_t(v >> 32));
}
void appendDouble(QByteArray &b, double d)
{
    std::uint64_t bits;
    static_assert(sizeof bits == sizeof d);
    std::memcpy(&bits, &d, sizeof d);
    append64(b, bits);
}
// The bytes pass through uint8_t because char may be signed: 0xF0 would otherwise extend to a
// negative number and spoil the high bits.
std::uint32_t get16(const QByteArray &b, int at) { return std::uint8_t(b[at]) | (std::uint32_t(std::uint8_t(b[at + 1])) << 8); }

//! UCS-2, little-endian: the text form of Jet 4.
QByteArray ucs2(const QString &s)
{
    QByteArray b;
    b.reserve(s.size() * 2);
    for (QChar c : s)
        append16(b, c.unicode());
    return b;
}

bool isFixed(MdbType t) { return t != MdbType::Text && t != MdbType::Memo && t != MdbType::Ole; }
bool isLong(MdbType t) { return t == MdbType::Memo || t == MdbType::Ole; }

int fixedSize(MdbType t)
{
    switch (t) {
    case MdbType::Boolean: return 0; // the value is the null-mask bit
    case MdbType::Byte: return 1;
    case MdbType::Integer: return 2;
    case MdbType::Long:
    case MdbType::Single: return 4;
    case MdbType::Currency:
    case MdbType::Double:
    case MdbType::DateTime: return 8;
    default: return 0;
    }
}

std::uint8_t typeCode(MdbType t)
{
    switch (t) {
    case MdbType::Boolean: return 0x01;
    case MdbType::Byte: return 0x02;
    case MdbType::Integer: return 0x03;
    case MdbType::Long: return 0x04;
    case MdbType::Currency: return 0x05;
    case MdbType::Single: return 0x06;
    case MdbType::Double: return 0x07;
    case MdbType::DateTime: return 0x08;
    case MdbType::Text: return 0x0A;
    case MdbType::Ole: return 0x0B;
    case MdbType::Memo: return 0x0C;
    }
    return 0;
}

QByteArray newPage(std::uint8_t type)
{
    QByteArray p(PageSize, '\0');
    p[0] = char(type);
    p[1] = 0x01;
    return p;
}

// An empty page starts with 4096 - 14 = 4082 free bytes. The four bytes at 4 hold the page of the
// owning table's definition or, on a page of long values, the mark LVAL.
QByteArray newDataPage(std::uint32_t owner, bool lval)
{
    QByteArray p = newPage(0x01);
    if (lval)
        p.replace(4, 4, "LVAL");
    else
        put32(p, 4, owner);
    put16(p, 2, PageSize - DataHeader);
    return p;
}

int rowsOn(const QByteArray &page) { return int(get16(page, 12)); }
int freeOn(const QByteArray &page) { return int(get16(page, 2)); }

//! Places a row on a data page (rows grow down from the end, offsets up from the header); the row's
//! number on the page.
int placeRow(QByteArray &page, const QByteArray &row)
{
    // On an empty page a row of 100 bytes starts at 3996, its offset goes to byte 14 and 3980
    // bytes stay free; a second row of 50 bytes then starts at 3946. Room is not tested here:
    // callers ask fits first or use a page they know has room.
    const int n = rowsOn(page);
    const int end = n == 0 ? PageSize : int(get16(page, DataHeader + 2 * (n - 1)) & 0x1FFF);
    const int start = end - int(row.size());
    page.replace(start, row.size(), row);
    put16(page, DataHeader + 2 * n, std::uint32_t(start));
    put16(page, 12, std::uint32_t(n + 1));
    put16(page, 2, std::uint32_t(freeOn(page) - row.size() - 2));
    return n;
}

// A page pointer keeps the row number in one byte, hence the limit of 255 rows. The 2 extra bytes
// are the row's offset: a row of 4080 bytes needs 4082 and just fills an empty page.
bool fits(const QByteArray &page, int rowSize) { return rowsOn(page) < 255 && freeOn(page) >= rowSize + 2; }

//! The RC4 stream the database page's encoded area is XORed with (the format's fixed key).
void rc4(QByteArray &data, int from, int length)
{
    // XOR with the same stream undoes itself, so this function both encodes and decodes. The
    // stream starts afresh at `from`, so an area must be done in one call, not in pieces.
    static constexpr std::array<std::uint8_t, 4> key{0xC7, 0xDA, 0x39, 0x6B};
    std::array<std::uint8_t, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = std::uint8_t(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + key[i % key.size()]) & 0xFF;
        std::swap(s[i], s[j]);
    }
    for (int k = 0, i = 0, j = 0; k < length; ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        data[from + k] = char(std::uint8_t(data[from + k]) ^ s[(s[i] + s[j]) & 0xFF]);
    }
}

double jetNow()
{
    // Days since 30 December 1899 in local time, with the time of day as the fraction: 1 January
    // 1900 at 06:00 is 2.25.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
    return double(base.daysTo(now)) + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

void checkName(const QString &name, const QString &what)
{
    static const QString forbidden = QStringLiteral(".!`[]");
    bool bad = name.trimmed().isEmpty() || name.size() > MaxNameLength || name.startsWith(QLatin1Char(' '));
    for (QChar c : name)
        bad = bad || forbidden.contains(c) || c.unicode() < 0x20;
    if (bad)
        throw EConvertError(QStringLiteral("El nombre %1 \"%2\" no es válido en MS Access.").arg(what, name));
}

} // namespace

// ---- One table: its columns, layout and pages --------------------------------------------------------

struct MdbWriter::Impl
{
    struct Table
    {
        QString name;
        QList<MdbColumn> columns;
        QList<int> fixedOffset; // per column; -1 for variable columns
        QList<int> varIndex;    // per column; -1 for fixed columns
        int varCount = 0;
        int fixedLength = 0;
        bool system = false;
        int tdefPage = 0;
        int tdefPages = 1;
        int mapRow = 0;
        // In ascending order, since new pages go at the end; usageMap relies on it for the first
        // and last page.
        QList<int> dataPages;
        int rows = 0;
    };

    // A page's index here is its number in the file. Pages that are built only in Save have an
    // empty placeholder.
    QList<QByteArray> pages;
    Table catalog;
    Table table;
    int lvalPage = -1;

    static void layOut(Table &t)
    {
        // Offsets count from the start of the fixed area. Long, Boolean, Text, Double get 0, 4, -1
        // and 4, as the Boolean adds no bytes, and the Text is variable column 0. Call it once per
        // table: it appends to the lists.
        int fixed = 0, var = 0;
        for (const MdbColumn &c : t.columns) {
            if (isFixed(c.type)) {
                t.fixedOffset << fixed;
                t.varIndex << -1;
                fixed += fixedSize(c.type);
            } else {
                t.fixedOffset << -1;
                t.varIndex << var++;
            }
        }
        t.fixedLength = fixed;
        t.varCount = var;
    }

    //! The definition's bytes after the 8-byte page header.
    static QByteArray definition(const Table &t)
    {
        // Positions here are 8 less than on the page, whose header definitionPageList adds. The
        // size depends on the columns and not on the row count, so the constructor can reserve the
        // pages before the rows are known.
        QByteArray d(55, '\0');
        put32(d, 4, StructureTag);
        put32(d, 8, std::uint32_t(t.rows));
        d[32] = char(t.system ? 0x53 : 0x4E);
        put16(d, 33, std::uint32_t(t.columns.size()));
        put16(d, 35, std::uint32_t(t.varCount));
        put16(d, 37, std::uint32_t(t.columns.size()));
        // A pointer is the page number shifted by 8 with the row in the low byte: for the exported
        // table 0x102 and 0x103, rows 2 and 3 of page 1.
        put32(d, 47, (1u << 8) | std::uint32_t(t.mapRow));
        put32(d, 51, (1u << 8) | std::uint32_t(t.mapRow + 1));
        for (int i = 0; i < t.columns.size(); ++i) {
            const MdbColumn &c = t.columns[i];
            QByteArray k(25, '\0');
            k[0] = char(typeCode(c.type));
            put32(k, 1, StructureTag);
            put16(k, 5, std::uint32_t(i));
            // The -1 of a fixed column is stored as 0, as is that of a variable one in the fixed
            // offset; bit 0x01 of the flags tells which position counts.
            put16(k, 7, std::uint32_t(std::max(0, t.varIndex[i])));
            put16(k, 9, std::uint32_t(i));
            if (c.type == MdbType::Text || c.type == MdbType::Memo)
                put16(k, 11, 0x0409); // "General" sort order
            std::uint8_t flags = 0x02;
            if (isFixed(c.type))
                flags |= 0x01;
            if (t.system)
                flags |= 0x10;
            k[15] = char(flags);
            put16(k, 21, std::uint32_t(std::max(0, t.fixedOffset[i])));
            // Text is measured in bytes, so 50 characters give 100. Long values put 0, as their
            // length is kept with each value.
            const int length = c.type == MdbType::Boolean ? 1
                : c.type == MdbType::Text                 ? c.length * 2
                : isLong(c.type)                          ? 0
                                                          : fixedSize(c.type);
            put16(k, 23, std::uint32_t(length));
            d += k;
        }
        for (const MdbColumn &c : t.columns) {
            const QByteArray n = ucs2(c.name);
            append16(d, std::uint32_t(n.size()));
            d += n;
        }
        append16(d, 0xFFFF);
        put32(d, 0, std::uint32_t(d.size()));
        return d;
    }

    // Rounds up: 4088 bytes of definition need one page, 4089 need two.
    static int definitionPages(const Table &t) { return int((definition(t).size() + PageSize - 9) / (PageSize - 8)); }

    //! The definition split over its pages, each after an 8-byte header that links to the next.
    static QList<QByteArray> definitionPageList(const Table &t)
    {
        const QByteArray d = definition(t);
        QList<QByteArray> list;
        // The pages of a definition are consecutive, so the next one is tdefPage + i + 1, and 0
        // ends the chain. tdefPages must be right by now: the catalog keeps the default of 1, its
        // 14 columns taking 619 bytes.
        for (int i = 0; i < t.tdefPages; ++i) {
            QByteArray p = newPage(0x02);
            const QByteArray part = d.mid(qsizetype(i) * (PageSize - 8), PageSize - 8);
            p.replace(8, part.size(), part);
            put16(p, 2, std::uint32_t(PageSize - 8 - part.size()));
            put32(p, 4, i + 1 < t.tdefPages ? std::uint32_t(t.tdefPage + i + 1) : 0u);
            list << p;
        }
        return list;
    }

    int allocate(QByteArray page)
    {
        if ((std::int64_t(pages.size()) + 1) * PageSize > MdbMaxFileSize)
            throw EInOutError(QStringLiteral("La base de datos de MS Access pasaría de 2 GB, el máximo que admite."));
        pages << std::move(page);
        return int(pages.size() - 1);
    }

    //! Stores a long value on LVAL pages; the 12-byte reference the row keeps.
    QByteArray storeLong(const QByteArray &data)
    {
        QByteArray ref;
        // Values of up to 4080 bytes share the current LVAL page. When one does not fit, a new
        // page takes over and the room left on the old one is not used again.
        if (data.size() <= MaxRowSize) {
            if (lvalPage < 0 || !fits(pages[lvalPage], int(data.size())))
                lvalPage = allocate(newDataPage(0, true));
            const int row = placeRow(pages[lvalPage], data);
            append32(ref, std::uint32_t(data.size()) | 0x40000000u);
            append32(ref, (std::uint32_t(lvalPage) << 8) | std::uint32_t(row));
        } else {
            // One chunk per page, so each chunk knows the page of the next before it is placed.
            const int chunks = int((data.size() + LvalChunk - 1) / LvalChunk);
            // A value of 10,000 bytes needs three chunks, of 4076, 4076 and 1848. Nothing else is
            // allocated in this loop, so their pages are consecutive and `first` is enough to find
            // them.
            int first = -1;
            for (int k = 0; k < chunks; ++k) {
                const int page = allocate(newDataPage(0, true));
                if (k == 0)
                    first = page;
            }
            for (int k = 0; k < chunks; ++k) {
                QByteArray row;
                // Each chunk is row 0 of its page, so the pointer to the next is just its page
                // number shifted by 8; 0 marks the last chunk.
                append32(row, k + 1 < chunks ? (std::uint32_t(first + k + 1) << 8) : 0u);
                row += data.mid(qsizetype(k) * LvalChunk, LvalChunk);
                placeRow(pages[first + k], row);
            }
            append32(ref, std::uint32_t(data.size()));
            append32(ref, std::uint32_t(first) << 8);
        }
        append32(ref, 0);
        return ref;
    }

    //! The value's bytes as the row (or the LVAL pages) keep them; the variant has been checked.
    static QByteArray valueBytes(const MdbColumn &c, const QVariant &v)
    {
        QByteArray b;
        switch (c.type) {
        case MdbType::Boolean: break;
        case MdbType::Byte: b.append(char(v.toLongLong())); break;
        case MdbType::Integer: append16(b, std::uint32_t(v.toLongLong())); break;
        case MdbType::Long: append32(b, std::uint32_t(std::int32_t(v.toLongLong()))); break;
        // The integer is stored as it comes. Jet counts currency in ten-thousandths, so 125000
        // stands for 12.5.
        case MdbType::Currency: append64(b, std::uint64_t(v.toLongLong())); break;
        case MdbType::Single: {
            const float f = v.toFloat();
            std::uint32_t bits;
            std::memcpy(&bits, &f, sizeof f);
            append32(b, bits);
            break;
        }
        case MdbType::Double:
        case MdbType::DateTime: appendDouble(b, v.toDouble()); break;
        case MdbType::Text:
        case MdbType::Memo: b = ucs2(v.toString()); break;
        case MdbType::Ole: b = v.toByteArray(); break;
        }
        return b;
    }

    //! The row's bytes; long values that do not fit in the row go to LVAL pages.
    QByteArray encodeRow(const Table &t, const QList<QVariant> &values, int rowNumber)
    {
        const int n = int(t.columns.size());
        QByteArray fixed(t.fixedLength, '\0');
        QByteArray mask((n + 7) / 8, '\0');
        QList<QByteArray> var(t.varCount);
        QList<int> longColumns;
        int varBytes = 0;
        for (int i = 0; i < n; ++i) {
            const MdbColumn &c = t.columns[i];
            const QVariant &v = values[i];
            const bool null = v.isNull();
            // A Boolean's mask bit is its value, so a null one is stored as false. For the other
            // types the bit says that a value is present.
            if (c.type == MdbType::Boolean) {
                if (!null && v.toBool())
                    mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
                continue;
            }
            // A null leaves zero bytes in a fixed column and no bytes in a variable one; the clear
            // mask bit tells it from a real zero or an empty text.
            if (null)
                continue;
            mask[i / 8] = char(mask[i / 8] | (1 << (i % 8)));
            const QByteArray b = valueBytes(c, v);
            if (isFixed(c.type))
                fixed.replace(t.fixedOffset[i], b.size(), b);
            else if (isLong(c.type)) {
                var[t.varIndex[i]] = b;
                longColumns << i;
                // Only the 12-byte header is sure to be in the row; whether the content joins it
                // is decided once the rest is counted.
                varBytes += LongHeader;
            } else {
                var[t.varIndex[i]] = b;
                varBytes += int(b.size());
            }
        }
        // Column count, fixed area, the trailer of the variable columns (end of data, offsets,
        // count) and the mask. For a Long, a Text "Ana" and a Memo this is 2 + 4 + 8 + 1 = 15, and
        // varBytes is 6 + 12 = 18. Room is then 4080 - 33 = 4047 bytes, so a memo of up to 2023
        // characters stays in the row.
        const int overhead = 2 + t.fixedLength + (t.varCount > 0 ? 2 + 2 * t.varCount + 2 : 0) + int(mask.size());
        int room = MaxRowSize - overhead - varBytes;
        if (room < 0) {
            int widest = -1;
            for (int i = 0; i < n; ++i)
                if (t.columns[i].type == MdbType::Text
                    && (widest < 0 || var[t.varIndex[i]].size() > var[t.varIndex[widest]].size()))
                    widest = i;
            throw EConvertError(QStringLiteral("No se puede exportar a MS Access el registro %1, columna \"%2\": "
                                               "los textos del registro pasan de los %3 bytes que caben en una página.")
                                    .arg(rowNumber)
                                    .arg(widest >= 0 ? t.columns[widest].name : t.columns[0].name)
                                    .arg(MaxRowSize));
        }
        // Short long values stay in the row, the smallest first; the others go to LVAL pages.
        std::sort(longColumns.begin(), longColumns.end(),
                  [&](int a, int b) { return var[t.varIndex[a]].size() < var[t.varIndex[b]].size(); });
        // Once one value does not fit, neither do the larger ones after it, since room only
        // shrinks.
        for (int i : longColumns) {
            QByteArray &b = var[t.varIndex[i]];
            QByteArray ref;
            if (b.size() <= room) {
                append32(ref, std::uint32_t(b.size()) | 0x80000000u);
                append32(ref, 0);
                append32(ref, 0);
                // The 12-byte header was already counted in varBytes, so only the content is taken
                // off.
                room -= int(b.size());
                b = ref + b;
            } else {
                b = storeLong(b);
            }
        }

        QByteArray row;
        row.reserve(MaxRowSize);
        append16(row, std::uint32_t(n));
        row += fixed;
        QList<int> offsets;
        // A null variable column shares its offset with whatever follows it. For a Long, "Ana" and
        // a null Memo the offsets are 6 and 12, after 2 bytes of count and 4 of fixed area.
        for (const QByteArray &b : var) {
            offsets << int(row.size());
            row += b;
        }
        if (t.varCount > 0) {
            // The argument is worked out before the append, so it is the end of the data. The same
            // row goes on with 12, then the offsets backwards (12, 6), the count 2 and the mask
            // 0x03: 21 bytes in all.
            append16(row, std::uint32_t(row.size()));
            for (int k = t.varCount - 1; k >= 0; --k)
                append16(row, std::uint32_t(offsets[k]));
            append16(row, std::uint32_t(t.varCount));
        }
        row += mask;
        return row;
    }

    void addRow(Table &t, const QList<QVariant> &values, int rowNumber)
    {
        // Encoding comes first: it may throw, and its LVAL pages take their numbers before a new
        // data page takes its own. Only the last data page is tried below, so room left on earlier
        // ones stays unused.
        const QByteArray row = encodeRow(t, values, rowNumber);
        if (t.dataPages.isEmpty() || !fits(pages[t.dataPages.last()], int(row.size())))
            t.dataPages << allocate(newDataPage(std::uint32_t(t.tdefPage), false));
        placeRow(pages[t.dataPages.last()], row);
        ++t.rows;
    }

    //! The usage map row of a table's data pages: inline (type 0) when the pages are close together,
    //! otherwise a list of map pages (type 1), which are appended to `extra` from page `nextPage` on.
    static QByteArray usageMap(const Table &t, QList<QByteArray> &extra, int nextPage)
    {
        QByteArray map;
        if (t.dataPages.isEmpty()) {
            map.append(char(0));
            append32(map, 0);
            return map;
        }
        const int first = t.dataPages.first();
        const int last = t.dataPages.last();
        // LVAL pages between data pages leave gaps, so the span decides, not the count. Pages 5, 6
        // and 9 need (9 - 5) / 8 + 1 = 1 byte, and bits 0, 1 and 4 give 0x13.
        if ((last - first) / 8 + 1 <= InlineMapMaxBytes) {
            map.append(char(0));
            append32(map, std::uint32_t(first));
            QByteArray bits((last - first) / 8 + 1, '\0');
            for (int p : t.dataPages)
                bits[(p - first) / 8] = char(bits[(p - first) / 8] | (1 << ((p - first) % 8)));
            return map + bits;
        }
        map.append(char(1));
        // One slot for each 32,736 pages of the file; its map page is made only when a data page
        // falls in it. Page 40,000 goes to slot 1, bit 7264, which is byte 4 + 908 of that map
        // page.
        const int maps = last / MapPageBits + 1;
        QList<int> pageOf(maps, -1);
        for (int p : t.dataPages) {
            const int m = p / MapPageBits;
            if (pageOf[m] < 0) {
                pageOf[m] = nextPage + int(extra.size());
                QByteArray mp = newPage(0x05);
                extra << mp;
            }
            QByteArray &mp = extra[pageOf[m] - nextPage];
            const int bit = p % MapPageBits;
            mp[4 + bit / 8] = char(mp[4 + bit / 8] | (1 << (bit % 8)));
        }
        for (int m = 0; m < maps; ++m)
            append32(map, pageOf[m] < 0 ? 0u : std::uint32_t(pageOf[m]));
        return map;
    }

    static QByteArray emptyMap()
    {
        QByteArray map(1, '\0');
        append32(map, 0);
        return map + QByteArray(64, '\0');
    }

    static QByteArray databasePage()
    {
        QByteArray p(PageSize, '\0');
        p[1] = 0x01;
        p.replace(4, 16, QByteArray("Standard Jet DB\0", 16));
        p[0x14] = 0x01; // Jet 4
        put16(p, 0x3C, 1252);
        put32(p, 0x3E, 0);       // no database key: pages are not encoded
        put32(p, 0x6E, 0x0409);  // "General" sort order
        // Must come after the fields at 0x3C, 0x3E and 0x6E are set, as they lie in the encoded
        // area, 0x18 to 0x97. The engine name and the version are outside it and stay readable.
        rc4(p, 0x18, 128);
        return p;
    }
};

// ---- The writer ---------------------------------------------------------------------------------------

MdbWriter::MdbWriter(const QString &table, const QList<MdbColumn> &columns) : d(std::make_unique<Impl>())
{
    checkName(table, QStringLiteral("de tabla"));
    if (table.startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
        throw EConvertError(QStringLiteral("El nombre de tabla \"%1\" está reservado en MS Access.").arg(table));
    if (columns.isEmpty())
        throw EConvertError(QStringLiteral("No hay columnas que exportar a MS Access."));
    QSet<QString> seen;
    for (const MdbColumn &c : columns) {
        checkName(c.name, QStringLiteral("de columna"));
        // Compared in upper case, so "Id" and "ID" count as the same column.
        if (seen.contains(c.name.toUpper()))
            throw EConvertError(QStringLiteral("La columna \"%1\" está repetida.").arg(c.name));
        seen.insert(c.name.toUpper());
        if (c.type == MdbType::Text && (c.length < 1 || c.length > 255))
            throw EConvertError(QStringLiteral("La columna de texto \"%1\" admite de 1 a 255 caracteres.").arg(c.name));
    }

    // The catalog: the containers, itself and the exported table.
    Impl::Table &cat = d->catalog;
    cat.name = QStringLiteral("MSysObjects");
    cat.system = true;
    cat.mapRow = CatalogMapRow;
    cat.tdefPage = CatalogTdefPage;
    const auto col = [](const char *name, MdbType type, int length = 255) { return MdbColumn{QString::fromLatin1(name), type, length}; };
    // The values in `entry` below follow the order of these columns; change both together.
    cat.columns = {col("Connect", MdbType::Memo),      col("Database", MdbType::Memo),   col("DateCreate", MdbType::DateTime),
                   col("DateUpdate", MdbType::DateTime), col("Flags", MdbType::Long),      col("ForeignName", MdbType::Text, 255),
                   col("Id", MdbType::Long),            col("Lv", MdbType::Ole),          col("LvExtra", MdbType::Ole),
                   col("LvModule", MdbType::Ole),       col("LvProp", MdbType::Ole),      col("Name", MdbType::Text, 255),
                   col("ParentId", MdbType::Long),      col("Type", MdbType::Integer)};
    Impl::layOut(cat);

    Impl::Table &t = d->table;
    t.name = table;
    t.columns = columns;
    t.mapRow = TableMapRow;
    t.tdefPage = FirstTablePage;
    Impl::layOut(t);
    t.tdefPages = Impl::definitionPages(t);

    // Placeholders, so that the first page allocated for rows gets number 4 + tdefPages: 5 when
    // the definition takes one page. Save writes the real pages in their place; page 3 alone is
    // filled now.
    for (int i = 0; i < FirstTablePage + t.tdefPages; ++i)
        d->pages << QByteArray();
    d->pages[CatalogDataPage] = newDataPage(CatalogTdefPage, false);
    cat.dataPages << CatalogDataPage;

    const QVariant now = jetNow();
    constexpr std::int64_t tablesId = 0x0F000001, databasesId = 0x0F000002, relationshipsId = 0x0F000003, rootId = 0x0F000000;
    // An empty property block ("MR2" and no chunks): readers of the properties find none instead of
    // stumbling on a missing one.
    const QVariant sinPropiedades = QByteArray("MR2\0", 4);
    const auto entry = [&](std::int64_t id, std::int64_t parent, const QString &name, int type, std::int64_t flags) {
        const QList<QVariant> row{QVariant(), QVariant(), now, now, QVariant(qint64(flags)), QVariant(), QVariant(qint64(id)),
                                  QVariant(), QVariant(), QVariant(), sinPropiedades, name, QVariant(qint64(parent)),
                                  QVariant(qint64(type))};
        // Goes straight to page 3, without addRow or CheckValue. A row takes at most 198 bytes: 54
        // of frame and fixed values, 16 of properties and 128 for a name of 64 characters. The
        // five entries therefore fit on that page.
        const QByteArray bytes = d->encodeRow(cat, row, cat.rows + 1);
        placeRow(d->pages[CatalogDataPage], bytes);
        ++cat.rows;
    };
    entry(tablesId, rootId, QStringLiteral("Tables"), 3, 0);
    entry(databasesId, rootId, QStringLiteral("Databases"), 3, 0);
    entry(relationshipsId, rootId, QStringLiteral("Relationships"), 3, 0);
    // A table's Id is the page of its definition, which is how readers get from the catalog to the
    // table. These flags exceed a signed 32-bit integer and would fail CheckValue; valueBytes
    // stores the same 32 bits as a negative number.
    entry(CatalogTdefPage, tablesId, cat.name, 1, std::int64_t(0x80000000u) | 0x2);
    entry(FirstTablePage, tablesId, t.name, 1, 0);
}

MdbWriter::~MdbWriter() = default;

QString MdbWriter::CheckValue(const MdbColumn &column, const QVariant &value)
{
    // An empty result means the value can be stored; otherwise it is the end of a sentence, which
    // AddRow completes with the row and column. Null passes for all types.
    if (value.isNull())
        return {};
    bool ok = true;
    const auto integer = [&](std::int64_t lo, std::int64_t hi, const QString &what) -> QString {
        const qlonglong v = value.toLongLong(&ok);
        if (!ok)
            return QStringLiteral("el valor no es un número entero");
        if (v < lo || v > hi)
            return QStringLiteral("%1 está fuera del rango de %2 (%3 a %4)").arg(v).arg(what).arg(lo).arg(hi);
        return {};
    };
    switch (column.type) {
    case MdbType::Boolean: return {};
    case MdbType::Byte: return integer(0, 255, QStringLiteral("un byte"));
    case MdbType::Integer: return integer(-32768, 32767, QStringLiteral("un entero"));
    case MdbType::Long:
        return integer(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(),
                       QStringLiteral("un entero largo"));
    case MdbType::Currency: return integer(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), QStringLiteral("moneda"));
    case MdbType::Single:
    case MdbType::Double: {
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v))
            return QStringLiteral("el valor no es un número");
        if (column.type == MdbType::Single && std::fabs(v) > double(std::numeric_limits<float>::max()))
            return QStringLiteral("%1 está fuera del rango de un número de precisión simple").arg(v);
        return {};
    }
    case MdbType::DateTime: {
        const double v = value.toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < MinJetDate || v >= MaxJetDate)
            return QStringLiteral("la fecha está fuera del rango de MS Access (1 de enero del año 100 a 31 de diciembre de 9999)");
        return {};
    }
    case MdbType::Text: {
        const qsizetype n = value.toString().size();
        if (n > column.length)
            return QStringLiteral("el texto tiene %1 caracteres y la columna admite %2").arg(n).arg(column.length);
        return {};
    }
    case MdbType::Memo: {
        const qsizetype n = value.toString().size();
        // Two bytes per character, multiplied in 64 bits so the product cannot overflow: the most
        // is 536,870,911 characters.
        if (std::int64_t(n) * 2 > MaxLongLength)
            return QStringLiteral("el texto tiene %1 caracteres y un memo admite %2").arg(n).arg(MaxLongLength / 2);
        return {};
    }
    case MdbType::Ole: {
        const qsizetype n = value.toByteArray().size();
        if (std::int64_t(n) > MaxLongLength)
            return QStringLiteral("el objeto tiene %1 bytes y la columna admite %2").arg(n).arg(MaxLongLength);
        return {};
    }
    }
    return {};
}

std::int64_t MdbWriter::EstimatedRowSize(const QList<MdbColumn> &columns, const QList<QVariant> &values)
{
    // A Long and a Text "Ana" give 9 + 4 + 2 + 6 = 21: the row's 19 bytes and its 2-byte offset on
    // the page. Long values count in full wherever they end up, without page headers or the unused
    // ends of pages.
    std::int64_t size = 2 + 2 + 2 + (columns.size() + 7) / 8 + 2; // counts, end of data, mask, row offset
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        const MdbType t = columns[i].type;
        if (isFixed(t))
            size += fixedSize(t);
        else {
            size += 2;
            if (t == MdbType::Ole)
                size += LongHeader + values[i].toByteArray().size();
            else
                size += (isLong(t) ? LongHeader : 0) + 2 * values[i].toString().size();
        }
    }
    return size;
}

void MdbWriter::AddRow(const QList<QVariant> &values, int rowNumber)
{
    const Impl::Table &t = d->table;
    if (values.size() != t.columns.size())
        throw EConvertError(QStringLiteral("El registro %1 tiene %2 valores y la tabla %3 columnas.")
                                .arg(rowNumber)
                                .arg(values.size())
                                .arg(t.columns.size()));
    // All values are checked before anything is stored. valueBytes counts on it, as its casts
    // would silently cut a number out of range.
    for (int i = 0; i < values.size(); ++i) {
        const QString why = CheckValue(t.columns[i], values[i]);
        if (!why.isEmpty())
            throw EConvertError(QStringLiteral("No se puede exportar a MS Access el registro %1, columna \"%2\": %3.")
                                    .arg(rowNumber)
                                    .arg(t.columns[i].name, why));
    }
    // A failed row must leave no LVAL chunks behind: the pages are cut back to where they were.
    const qsizetype pagesBefore = d->pages.size();
    const int lvalBefore = d->lvalPage;
    // A shared copy: the page's bytes are duplicated only if the new row writes on that page.
    const QByteArray lvalPageBefore = lvalBefore >= 0 ? d->pages[lvalBefore] : QByteArray();
    try {
        d->addRow(d->table, values, rowNumber);
    } catch (...) {
        d->pages.resize(pagesBefore);
        d->lvalPage = lvalBefore;
        // Cutting the list is not enough: a small long value may have been added to an LVAL page
        // that was already there.
        if (lvalBefore >= 0)
            d->pages[lvalBefore] = lvalPageBefore;
        while (!d->table.dataPages.isEmpty() && d->table.dataPages.last() >= pagesBefore)
            d->table.dataPages.removeLast();
        throw;
    }
}

int MdbWriter::RowCount() const { return d->table.rows; }

void MdbWriter::Save(const QString &fileName) const
{
    const Impl::Table &t = d->table;
    const Impl::Table &cat = d->catalog;
    QList<QByteArray> extra;
    const int nextPage = int(d->pages.size());
    QByteArray maps = newDataPage(0, false);
    placeRow(maps, Impl::usageMap(cat, extra, nextPage + int(extra.size())));
    placeRow(maps, Impl::emptyMap());
    placeRow(maps, Impl::usageMap(t, extra, nextPage + int(extra.size())));
    placeRow(maps, Impl::emptyMap());
    if ((std::int64_t(nextPage) + extra.size()) * PageSize > MdbMaxFileSize)
        throw EInOutError(QStringLiteral("La base de datos de MS Access pasaría de 2 GB, el máximo que admite."));

    QList<QByteArray> fixedPages{Impl::databasePage(), maps};
    fixedPages << Impl::definitionPageList(cat);
    const QList<QByteArray> tdef = Impl::definitionPageList(t);

    TArchivoCompleto file(fileName);
    const auto write = [&](const QByteArray &page) {
        if (file.Dispositivo().write(page) != PageSize)
            throw EInOutError(MensajeEscrituraFallida(fileName, file.Dispositivo().errorString()));
    };
    for (int p = 0; p < nextPage; ++p) {
        if (p < CatalogDataPage)
            write(fixedPages[p]);
        else if (p >= FirstTablePage && p < FirstTablePage + t.tdefPages)
            write(tdef[p - FirstTablePage]);
        else
            write(d->pages[p]);
    }
    for (const QByteArray &p : extra)
        write(p);
    file.Confirmar();
}

} // namespace zelto
