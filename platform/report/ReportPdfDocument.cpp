#include "platform/report/ReportPdfDocument.h"

#include "platform/core/Exceptions.h"
#include "platform/io/Cp1252.h"
#include "platform/report/ReportTextMeasure.h"

#include <QCryptographicHash>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>

#include <fontconfig/fontconfig.h>
#include <hpdf.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace zelto {

namespace {

// Points per millimetre.
constexpr double kPt = 72.0 / 25.4;
// Texts are measured as Qt measures them on a 600 dots per inch device, the resolution the PDF had
// when Qt wrote it, so that a cell's text starts where it always did.
constexpr double kDotsPerInch = 600.0;

const QPaintDevice &metricsDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = static_cast<int>(std::lround(kDotsPerInch / 0.0254));
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return device;
}

// Device pixels (at kDotsPerInch) to points.
constexpr double pxToPt(double px) { return px * 72.0 / kDotsPerInch; }

//! The standard PDF fonts that have the metrics of a free font the layout may have measured with.
QString standardFontFor(const QString &family, bool bold, bool italic)
{
    static const QHash<QString, int> kinds = {
        {QStringLiteral("liberation sans"), 0}, {QStringLiteral("arimo"), 0}, {QStringLiteral("nimbus sans"), 0},
        {QStringLiteral("nimbus sans l"), 0},   {QStringLiteral("liberation serif"), 1}, {QStringLiteral("tinos"), 1},
        {QStringLiteral("nimbus roman"), 1},    {QStringLiteral("nimbus roman no9 l"), 1},
        {QStringLiteral("liberation mono"), 2}, {QStringLiteral("cousine"), 2}, {QStringLiteral("nimbus mono ps"), 2},
        {QStringLiteral("nimbus mono l"), 2},
    };
    const auto found = kinds.constFind(family.toLower());
    if (found == kinds.constEnd())
        return {};
    static const char *const names[3][4] = {
        {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique", "Helvetica-BoldOblique"},
        {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"},
        {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"},
    };
    return QString::fromLatin1(names[*found][(bold ? 1 : 0) + (italic ? 2 : 0)]);
}

struct FontFile
{
    QByteArray path;
    int index = 0;
};

//! The file fontconfig gives for the family Qt chose, in the weight and slant asked for.
std::optional<FontFile> fontFileOf(const QString &family, bool bold, bool italic)
{
    FcPattern *pattern = FcPatternCreate();
    const QByteArray name = family.toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(name.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<FontFile> file;
    FcChar8 *path = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        const QByteArray p(reinterpret_cast<const char *>(path));
        // libharu reads TrueType outlines only.
        if (p.endsWith(".ttf") || p.endsWith(".TTF") || p.endsWith(".ttc") || p.endsWith(".TTC"))
            file = FontFile{p, index};
    }
    FcPatternDestroy(match);
    return file;
}

struct Rgb
{
    float r = -1, g = -1, b = -1;
    static Rgb of(const QColor &c) { return {float(c.redF()), float(c.greenF()), float(c.blueF())}; }
    bool operator==(const Rgb &) const = default;
};

//! A font as one size of one face: its PDF fonts and the metrics Qt gives it.
struct Face
{
    QFont qfont;
    HPDF_Font single = nullptr;       //!< WinAnsi: texts all of code page 1252
    HPDF_Font unicode = nullptr;      //!< UTF-8 over the embedded TrueType file, made when first needed
    std::optional<FontFile> file;     //!< the layout's font file, when it is TrueType
    bool unicodeTried = false;
    double ascent = 0, descent = 0;   //!< points
    double underlinePos = 0, lineWidth = 0;
    std::unique_ptr<TReportCharWidths> widths;  //!< Qt's advances on the 600 dots per inch device
};

//! The state written into the page's content, so that an operator goes out only when it changes.
struct PageState
{
    Rgb fill, stroke;
    double lineWidth = -1;
    HPDF_Font font = nullptr;
    double fontSize = -1;
    double charSpace = 0;
};

//! A number as libharu writes it into a page's content: the float it would have been handed, clamped
//! to ±32767, with five decimals rounded as it rounds them and the trailing zeros dropped. Content
//! written here is therefore what libharu's own operators would have written, to the byte.
void appendReal(QByteArray &out, double value)
{
    float v = std::clamp(static_cast<float>(value), -32767.0f, 32767.0f);
    char digits[32];
    char *p = digits;
    if (v < 0) {
        *p++ = '-';
        v = -v;
    }
    const auto whole = static_cast<qint32>(v + 0.000005);
    const float rest = v - static_cast<float>(whole);
    const auto fraction = static_cast<qint32>(static_cast<float>(rest + 0.000005) * 100000.0f) % 100000;
    char reversed[12];
    int n = 0;
    qint32 w = whole;
    do {
        reversed[n++] = static_cast<char>('0' + w % 10);
        w /= 10;
    } while (w > 0);
    while (n > 0)
        *p++ = reversed[--n];
    if (fraction > 0) {
        *p++ = '.';
        char five[5];
        qint32 f = fraction;
        for (int i = 4; i >= 0; --i, f /= 10)
            five[i] = static_cast<char>('0' + f % 10);
        int last = 4;
        while (five[last] == '0')
            --last;
        for (int i = 0; i <= last; ++i)
            *p++ = five[i];
    }
    out.append(digits, p - digits);
}

//! A string of single-byte text as libharu writes it: in parentheses, the PDF's delimiters and every
//! byte outside printable ASCII as an octal escape.
void appendText(QByteArray &out, const QByteArray &bytes)
{
    out.append('(');
    for (const char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        const bool escape = c < 0x20 || c > 0x7e || c == '\\' || c == '%' || c == '#' || c == '/' || c == '(' || c == ')'
                            || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}';
        if (escape) {
            const char octal[4] = {'\\', char('0' + (c >> 6)), char('0' + ((c >> 3) & 7)), char('0' + (c & 7))};
            out.append(octal, 4);
        } else {
            out.append(ch);
        }
    }
    out.append(')');
}

//! Writes the filter of a page's content held deflated (see TReportPdfDocument::Estado::packPage).
HPDF_STATUS writeFlateFilter(HPDF_Dict, HPDF_Stream out) { return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012"); }

//! The saved document goes straight to the device through a buffer, rather than whole into memory first.
struct DeviceSink
{
    QIODevice &device;
    QByteArray buffer;
    QString failure;

    bool flush()
    {
        if (!buffer.isEmpty() && device.write(buffer) != buffer.size()) {
            failure = device.errorString();
            return false;
        }
        buffer.clear();
        return true;
    }

    static HPDF_STATUS write(HPDF_Stream stream, const HPDF_BYTE *data, HPDF_UINT size)
    {
        auto *self = static_cast<DeviceSink *>(stream->attr);
        self->buffer.append(reinterpret_cast<const char *>(data), qsizetype(size));
        if (self->buffer.size() >= 256 * 1024 && !self->flush())
            return HPDF_FILE_IO_ERROR;
        return HPDF_OK;
    }
};

} // namespace

struct TReportPdfDocument::Estado
{
    HPDF_Doc pdf = nullptr;
    HPDF_STATUS error = HPDF_OK;
    HPDF_STATUS detail = 0;
    int pages = 0;
    HPDF_Page page = nullptr;
    double pageHeight = 0;  //!< points
    PageState state;
    QHash<QString, Face *> faces;
    Face *lastFace = nullptr;
    TReportFont lastFont;
    std::vector<std::unique_ptr<Face>> faceStore;
    QHash<QByteArray, HPDF_Font> loadedFiles;   //!< TrueType file → libharu font name's font (embedded once)
    QHash<QByteArray, QByteArray> fileFontNames;
    QHash<qint64, HPDF_Image> imagesByKey;
    QHash<QByteArray, HPDF_Image> imagesByContent;
    //! A text run where it goes (the runs of one text item; kept to reuse its room).
    struct Placed
    {
        Face *face;
        const TReportFont *font;
        TReportFont own;
        QString text;
        double x, baseline, width;
    };
    std::vector<Placed> placedRuns;
    //! The page's content written here (most of it: paths, colours, text runs) until it is handed to
    //! libharu's page before an operator only libharu can write (a font, a picture) and at the page's end.
    QByteArray content;
    // Each finished page's content is held deflated (a few KB instead of ~28), not as libharu keeps it.
    z_stream deflater{};
    bool deflaterReady = false;
    std::vector<Bytef> packed;

    ~Estado()
    {
        if (deflaterReady)
            deflateEnd(&deflater);
    }

    //! Deflates the finished page's content in place and marks it as such, so that the saving writes
    //! it as it is. This reaches into libharu 2.3's page as its public headers declare it (the page's
    //! content dictionary `HPDF_PageAttr_Rec::contents` and `gmode`, the dictionary's memory stream,
    //! `filter` and `write_fn`, the stream's `type` and block size): with no filter libharu copies
    //! the stream's bytes unchanged and `write_fn` adds the /Filter entry. A page in any other shape
    //! is left to libharu's own deflating at the save.
    //! Hands what was written here to the page's content stream (`HPDF_PageAttr_Rec::stream`), so
    //! that libharu's own operators follow it.
    void flush()
    {
        if (!page || content.isEmpty())
            return;
        auto *attr = static_cast<HPDF_PageAttr>(page->attr);
        if (HPDF_Stream_Write(attr->stream, reinterpret_cast<const HPDF_BYTE *>(content.constData()),
                              static_cast<HPDF_UINT>(content.size())) != HPDF_OK && error == HPDF_OK)
            error = HPDF_FAILD_TO_ALLOC_MEM;
        content.resize(0);
    }

    void op(const char *text) { content.append(text); }
    void num(double value)
    {
        appendReal(content, value);
        content.append(' ');
    }
    void rectangle(double x0, double y0, double w, double h)
    {
        num(x0);
        num(y0);
        num(w);
        appendReal(content, h);
        op(" re\n");
    }
    void point(double px, double py, const char *what)
    {
        num(px);
        appendReal(content, py);
        op(what);
    }

    void packPage()
    {
        if (!page)
            return;
        flush();
        auto *attr = static_cast<HPDF_PageAttr>(page->attr);
        HPDF_Dict contents = attr ? attr->contents : nullptr;
        if (!contents || !contents->stream || contents->stream->type != HPDF_STREAM_MEMORY || contents->write_fn
            || contents->filter != HPDF_STREAM_FILTER_FLATE_DECODE || attr->gmode != HPDF_GMODE_PAGE_DESCRIPTION
            || error != HPDF_OK)
            return;
        HPDF_Stream stream = contents->stream;
        const HPDF_UINT32 total = HPDF_Stream_Size(stream);
        if (total == 0)
            return;
        if (!deflaterReady) {
            if (deflateInit(&deflater, Z_BEST_SPEED) != Z_OK)
                return;
            deflaterReady = true;
        } else {
            deflateReset(&deflater);
        }
        packed.resize(deflateBound(&deflater, total));
        deflater.next_out = packed.data();
        deflater.avail_out = static_cast<uInt>(packed.size());
        const HPDF_UINT chunk = HPDF_MemStream_GetBufSize(stream);
        const HPDF_UINT chunks = HPDF_MemStream_GetBufCount(stream);
        HPDF_UINT32 left = total;
        for (HPDF_UINT i = 0; i < chunks && left > 0; ++i) {
            HPDF_UINT length = 0;
            HPDF_BYTE *bytes = HPDF_MemStream_GetBufPtr(stream, i, &length);
            if (!bytes)
                return;
            const HPDF_UINT32 here = std::min<HPDF_UINT32>(left, chunk);
            deflater.next_in = bytes;
            deflater.avail_in = here;
            if (deflate(&deflater, Z_NO_FLUSH) != Z_OK || deflater.avail_in != 0)
                return;
            left -= here;
        }
        if (left != 0 || deflate(&deflater, Z_FINISH) != Z_STREAM_END)
            return;
        const HPDF_UINT size = static_cast<HPDF_UINT>(packed.size() - deflater.avail_out);
        HPDF_MemStream_FreeData(stream);
        // One block of the deflated size rather than blocks of 4 KB (a page's ~5 KB would take 8):
        // the memory stream's block size (`HPDF_MemStreamAttr_Rec::buf_siz`, with `w_pos` at its end
        // so that the first write makes a block) is only read to make and walk its blocks.
        auto *blocks = static_cast<HPDF_MemStreamAttr>(stream->attr);
        blocks->buf_siz = size;
        blocks->w_pos = size;
        HPDF_Stream_Write(stream, packed.data(), size);
        contents->filter = HPDF_STREAM_FILTER_NONE;
        contents->write_fn = &writeFlateFilter;
        check("página");
    }

    static void onError(HPDF_STATUS error, HPDF_STATUS detail, void *data)
    {
        auto *self = static_cast<Estado *>(data);
        if (self->error == HPDF_OK) {
            self->error = error;
            self->detail = detail;
        }
    }

    //! Forgets an error the caller recovers from (a font that cannot be embedded); callers check first
    //! that no earlier error is pending, so that only their own is forgotten.
    void forgetError()
    {
        error = HPDF_OK;
        detail = 0;
        HPDF_ResetError(pdf);
    }

    void check(const char *what)
    {
        if (error == HPDF_OK)
            return;
        throw EInOutError(QStringLiteral("No se pudo escribir el documento PDF (%1, código %2/%3)")
                              .arg(QString::fromLatin1(what))
                              .arg(static_cast<unsigned>(error), 4, 16, QLatin1Char('0'))
                              .arg(static_cast<unsigned>(detail)));
    }

    double x(double mm) const { return mm * kPt; }
    double y(double mm) const { return pageHeight - mm * kPt; }

    // --- graphics state ---------------------------------------------------------------------------
    void setFill(const QColor &c)
    {
        const Rgb rgb = Rgb::of(c);
        if (rgb == state.fill)
            return;
        num(rgb.r);
        num(rgb.g);
        appendReal(content, rgb.b);
        op(" rg\n");
        state.fill = rgb;
    }
    void setStroke(const QColor &c, double widthMm)
    {
        const Rgb rgb = Rgb::of(c);
        if (!(rgb == state.stroke)) {
            num(rgb.r);
            num(rgb.g);
            appendReal(content, rgb.b);
            op(" RG\n");
            state.stroke = rgb;
        }
        // As Qt drew it: never thinner than half a device dot.
        const double width = std::max(widthMm * kPt, pxToPt(0.5));
        if (std::abs(width - state.lineWidth) > 1e-6) {
            appendReal(content, width);
            op(" w\n");
            state.lineWidth = width;
        }
    }
    void setFont(HPDF_Font font, double size)
    {
        if (font == state.font && std::abs(size - state.fontSize) < 1e-6)
            return;
        // libharu names the font in the page's resources and keeps it for the text it encodes.
        flush();
        HPDF_Page_SetFontAndSize(page, font, static_cast<HPDF_REAL>(size));
        state.font = font;
        state.fontSize = size;
    }
    //! Runs `paint` inside a clip to `rectMm`; the state inside is forgotten after it.
    template<typename F>
    void clipped(const QRectF &rectMm, F &&paint)
    {
        op("q\n");
        rectangle(x(rectMm.left()), y(rectMm.bottom()), rectMm.width() * kPt, rectMm.height() * kPt);
        op("W\nn\n");
        const PageState before = state;
        paint();
        op("Q\n");
        state = before;
    }

    // --- fonts ------------------------------------------------------------------------------------
    Face &face(const TReportFont &font)
    {
        // Cells in a row mostly share their font.
        if (lastFace && lastFont.name == font.name && lastFont.size == font.size && lastFont.bold == font.bold
            && lastFont.italic == font.italic)
            return *lastFace;
        Face &found = lookUpFace(font);
        lastFont = font;
        lastFace = &found;
        return found;
    }

    Face &lookUpFace(const TReportFont &font)
    {
        const QString key = font.name.toLower() + QChar(0) + QString::number(font.size, 'g', 10) + QChar(font.bold ? u'b' : u'-')
                            + QChar(font.italic ? u'i' : u'-');
        if (Face *known = faces.value(key))
            return *known;
        check("página");
        auto made = std::make_unique<Face>();
        Face &f = *made;
        TReportFont plain = font;
        plain.underline = false;
        f.qfont = plain.ToQFont();
        f.widths = std::make_unique<TReportCharWidths>(f.qfont, &metricsDevice());
        const QFontMetricsF &metrics = f.widths->Metrics();
        f.ascent = pxToPt(metrics.ascent());
        f.descent = pxToPt(metrics.descent());
        f.underlinePos = pxToPt(metrics.underlinePos());
        f.lineWidth = pxToPt(metrics.lineWidth());
        const QString family = QFontInfo(f.qfont).family();
        f.file = fontFileOf(family, font.bold, font.italic);
        const QString standard = standardFontFor(family, font.bold, font.italic);
        if (!standard.isEmpty()) {
            f.single = HPDF_GetFont(pdf, standard.toLatin1().constData(), "WinAnsiEncoding");
        } else if (f.file) {
            const QByteArray name = loadFile(*f.file);
            if (!name.isEmpty())
                f.single = HPDF_GetFont(pdf, name.constData(), "WinAnsiEncoding");
        }
        if (!f.single) {
            // Neither standard nor TrueType (an OpenType outline libharu cannot embed): the standard
            // font of its kind keeps the text readable, if not in its own letters.
            forgetError();
            const bool mono = f.qfont.fixedPitch();
            const bool serif = QFontInfo(f.qfont).styleHint() == QFont::Serif;
            const QString fallback = standardFontFor(mono ? QStringLiteral("cousine") : serif ? QStringLiteral("tinos") : QStringLiteral("arimo"),
                                                     font.bold, font.italic);
            f.single = HPDF_GetFont(pdf, fallback.toLatin1().constData(), "WinAnsiEncoding");
        }
        check("fuente");
        faces.insert(key, made.get());
        faceStore.push_back(std::move(made));
        return f;
    }

    QByteArray loadFile(const FontFile &file)
    {
        const QByteArray key = file.path + '#' + QByteArray::number(file.index);
        const auto known = fileFontNames.constFind(key);
        if (known != fileFontNames.constEnd())
            return *known;
        check("fuente");
        const char *name = file.path.endsWith(".ttc") || file.path.endsWith(".TTC")
                               ? HPDF_LoadTTFontFromFile2(pdf, file.path.constData(), static_cast<HPDF_UINT>(file.index), HPDF_TRUE)
                               : HPDF_LoadTTFontFromFile(pdf, file.path.constData(), HPDF_TRUE);
        QByteArray result;
        if (name && error == HPDF_OK)
            result = QByteArray(name);
        else
            forgetError();  // an unreadable font file: the caller falls back to a standard font
        fileFontNames.insert(key, result);
        return result;
    }

    //! The UTF-8 font of the face, for texts beyond code page 1252; null when the face has no TrueType file.
    HPDF_Font unicodeFont(Face &f)
    {
        if (!f.unicodeTried) {
            check("página");
            f.unicodeTried = true;
            if (f.file) {
                const QByteArray name = loadFile(*f.file);
                if (!name.isEmpty())
                    f.unicode = HPDF_GetFont(pdf, name.constData(), "UTF-8");
                if (error != HPDF_OK) {
                    forgetError();
                    f.unicode = nullptr;
                }
            }
        }
        return f.unicode;
    }

    double width(Face &f, const QString &text) { return pxToPt(f.widths->Width(text)); }

    //! One run of text with its baseline's left end at (xPt, baselinePt).
    void showText(Face &f, const TReportFont &font, const QString &text, double xPt, double baselinePt, double widthPt)
    {
        QString clean = text;
        if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20; }))
            for (QChar &c : clean)
                if (c.unicode() < 0x20)
                    c = QLatin1Char(' ');
        QByteArray bytes;
        HPDF_Font pdfFont = f.single;
        if (!EncodeCp1252(clean, bytes)) {
            if (HPDF_Font u = unicodeFont(f)) {
                pdfFont = u;
                bytes = clean.toUtf8();
            } else {
                // No font to show them in: the signs beyond the code page print as "?".
                QString latin;
                for (const QChar c : clean) {
                    QByteArray one;
                    latin += EncodeCp1252(QString(c), one) ? c : QLatin1Char('?');
                }
                EncodeCp1252(latin, bytes);
            }
        }
        setFill(font.color);
        setFont(pdfFont, font.size);
        // The font's own widths and Qt's advances (by which the cell was laid out) differ by a little per
        // letter; spread over the letters, the run ends where Qt ended it.
        const HPDF_TextWidth design = HPDF_Font_TextWidth(pdfFont, reinterpret_cast<const HPDF_BYTE *>(bytes.constData()),
                                                          static_cast<HPDF_UINT>(bytes.size()));
        double spacing = 0;
        if (design.numchars > 0)
            spacing = (widthPt - design.width * font.size / 1000.0) / design.numchars;
        if (std::abs(spacing) > 0.05)
            spacing = 0;  // not a rounding difference: a sign the font lacks; leave its width alone
        const bool charSpaceChanges = std::abs(spacing - state.charSpace) > 1e-5;
        if (pdfFont == f.single) {
            op("BT\n");
            if (charSpaceChanges) {
                appendReal(content, spacing);
                op(" Tc\n");
            }
            point(xPt, baselinePt, " Td\n");
            // libharu shows at most this many bytes of one string.
            appendText(content, bytes.left(65535));
            op(" Tj\nET\n");
        } else {
            // Text in the UTF-8 font: libharu turns it into the embedded font's glyph codes.
            flush();
            HPDF_Page_BeginText(page);
            if (charSpaceChanges)
                HPDF_Page_SetCharSpace(page, static_cast<HPDF_REAL>(spacing));
            HPDF_Page_MoveTextPos(page, static_cast<HPDF_REAL>(xPt), static_cast<HPDF_REAL>(baselinePt));
            HPDF_Page_ShowText(page, bytes.constData());
            HPDF_Page_EndText(page);
        }
        if (charSpaceChanges)
            state.charSpace = spacing;
        if (font.underline) {
            const double thickness = std::max(f.lineWidth, pxToPt(1.0));
            const double under = baselinePt - f.underlinePos;
            rectangle(xPt, under - thickness / 2, widthPt, thickness);
            op("f\n");
        }
    }

    // --- items ------------------------------------------------------------------------------------
    void fillRect(const QRectF &r, const QColor &color)
    {
        setFill(color);
        rectangle(x(r.left()), y(r.bottom()), r.width() * kPt, r.height() * kPt);
        op("f\n");
    }

    void frame(const TPreparedItem &item)
    {
        const unsigned sides = item.frame.sides & FrameAll;
        if (sides == FrameNone)
            return;
        setStroke(item.frame.color, item.frame.width);
        const QRectF &r = item.rect;
        const double l = x(r.left()), t = y(r.top()), rr = x(r.right()), b = y(r.bottom());
        if (sides == FrameAll) {
            rectangle(l, b, rr - l, t - b);
        } else {
            // The sides as one path, each a segment of its own.
            const struct { TFrameSide side; double x1, y1, x2, y2; } segments[] = {
                {FrameLeft, l, t, l, b}, {FrameTop, l, t, rr, t}, {FrameRight, rr, t, rr, b}, {FrameBottom, l, b, rr, b}};
            for (const auto &s : segments) {
                if (!(sides & s.side))
                    continue;
                point(s.x1, s.y1, " m\n");
                point(s.x2, s.y2, " l\n");
            }
        }
        op("S\n");
    }

    void text(const TPreparedItem &item)
    {
        if (item.lines.isEmpty())
            return;
        const double textHeight = item.lines.size() * item.lineHeight;
        const double top = TextTop(item);

        std::vector<Placed> &placed = placedRuns;
        placed.clear();
        const double left = item.rect.left() + item.gapX;
        const double innerWidth = item.rect.width() - 2 * item.gapX;
        bool overflows = top < item.rect.top() - 1e-6 || top + textHeight > item.rect.bottom() + 1e-6;
        double lineTop = top;
        for (qsizetype i = 0; i < item.lines.size(); ++i, lineTop += item.lineHeight) {
            const bool rich = i < item.richLines.size();
            if (rich ? item.richLines[i].isEmpty() : item.lines[i].isEmpty())
                continue;
            const std::size_t first = placed.size();
            double total = 0;
            if (rich) {
                for (const TReportTextRun &run : item.richLines[i]) {
                    Placed p{nullptr, nullptr, run.FontOver(item.font), run.text, 0, 0, 0};
                    p.face = &face(p.own);
                    p.width = width(*p.face, run.text);
                    total += p.width;
                    placed.push_back(std::move(p));
                }
            } else {
                Placed p{&face(item.font), &item.font, {}, item.lines[i], 0, 0, 0};
                p.width = width(*p.face, p.text);
                total = p.width;
                placed.push_back(std::move(p));
            }
            double xPt = left * kPt;
            if (item.horzAlign == THorzAlign::Center)
                xPt += (innerWidth * kPt - total) / 2;
            else if (item.horzAlign == THorzAlign::Right)
                xPt += innerWidth * kPt - total;
            if (xPt < item.rect.left() * kPt - 1e-3 || xPt + total > item.rect.right() * kPt + 1e-3)
                overflows = true;
            const double lineTopPt = y(lineTop);
            const double lineHeightPt = item.lineHeight * kPt;
            for (std::size_t k = first; k < placed.size(); ++k) {
                Placed &p = placed[k];
                // As a line drawn centred in its line box: the box's free height split above and below.
                const double free = lineHeightPt - (p.face->ascent + p.face->descent);
                p.baseline = lineTopPt - free / 2 - p.face->ascent;
                p.x = xPt;
                xPt += p.width;
            }
        }
        auto paint = [&] {
            for (const Placed &p : placed)
                showText(*p.face, p.font ? *p.font : p.own, p.text, p.x, p.baseline, p.width);
        };
        // Only a text that reaches beyond its box is clipped to it.
        if (overflows)
            clipped(item.rect, paint);
        else
            paint();
    }

    HPDF_Image image(const QImage &source)
    {
        const auto byKey = imagesByKey.constFind(source.cacheKey());
        if (byKey != imagesByKey.constEnd())
            return *byKey;
        const bool alpha = source.hasAlphaChannel();
        const QImage argb = source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB888);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        const QSize size = argb.size();
        hash.addData(QByteArrayView(reinterpret_cast<const char *>(&size), sizeof(QSize)));
        for (int row = 0; row < argb.height(); ++row)
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(argb.constScanLine(row)),
                                        alpha ? argb.width() * 4 : argb.width() * 3));
        const QByteArray digest = hash.result() + (alpha ? "a" : "o");
        if (HPDF_Image known = imagesByContent.value(digest)) {
            imagesByKey.insert(source.cacheKey(), known);
            return known;
        }
        const int w = argb.width(), h = argb.height();
        QByteArray rgb(qsizetype(w) * h * 3, Qt::Uninitialized);
        QByteArray mask;
        bool translucent = false;
        if (alpha) {
            mask.resize(qsizetype(w) * h);
            for (int row = 0; row < h; ++row) {
                const QRgb *line = reinterpret_cast<const QRgb *>(argb.constScanLine(row));
                for (int col = 0; col < w; ++col) {
                    const qsizetype at = qsizetype(row) * w + col;
                    rgb[at * 3] = char(qRed(line[col]));
                    rgb[at * 3 + 1] = char(qGreen(line[col]));
                    rgb[at * 3 + 2] = char(qBlue(line[col]));
                    mask[at] = char(qAlpha(line[col]));
                    translucent = translucent || qAlpha(line[col]) != 255;
                }
            }
        } else {
            for (int row = 0; row < h; ++row)
                memcpy(rgb.data() + qsizetype(row) * w * 3, argb.constScanLine(row), size_t(w) * 3);
        }
        HPDF_Image made = HPDF_LoadRawImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(rgb.constData()), HPDF_UINT(w), HPDF_UINT(h),
                                                   HPDF_CS_DEVICE_RGB, 8);
        if (made && translucent) {
            HPDF_Image smask = HPDF_LoadRawImageFromMem(pdf, reinterpret_cast<const HPDF_BYTE *>(mask.constData()), HPDF_UINT(w),
                                                        HPDF_UINT(h), HPDF_CS_DEVICE_GRAY, 8);
            if (smask)
                HPDF_Image_AddSMask(made, smask);
        }
        check("imagen");
        imagesByContent.insert(digest, made);
        imagesByKey.insert(source.cacheKey(), made);
        return made;
    }

    void picture(const TPreparedItem &item)
    {
        if (item.image.isNull() || item.image.width() <= 0 || item.image.height() <= 0)
            return;
        const QRectF target = PictureTarget(item);
        HPDF_Image img = image(item.image);
        auto paint = [&] {
            // libharu names the picture in the page's resources.
            flush();
            HPDF_Page_DrawImage(page, img, x(target.left()), y(target.bottom()), target.width() * kPt, target.height() * kPt);
        };
        const QRectF box = item.rect.adjusted(-1e-6, -1e-6, 1e-6, 1e-6);
        if (box.contains(target))
            paint();
        else
            clipped(item.rect, paint);
    }

    void line(const TPreparedItem &item)
    {
        setStroke(item.color, item.penWidth);
        point(x(item.line.x1()), y(item.line.y1()), " m\n");
        point(x(item.line.x2()), y(item.line.y2()), " l\n");
        op("S\n");
    }

    void newPage(const QSizeF &sizeMm)
    {
        // The sheet in whole points, as the Qt writer gave it, so that positions from the top agree.
        const bool landscape = sizeMm.width() > sizeMm.height();
        const QSizeF portrait = landscape ? sizeMm.transposed() : sizeMm;
        const QPageLayout layout(QPageSize(portrait, QPageSize::Millimeter), landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                                 QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        const QRect points = layout.fullRectPoints();
        packPage();
        page = HPDF_AddPage(pdf);
        HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(points.width()));
        HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(points.height()));
        pageHeight = points.height();
        state = PageState();
        ++pages;
    }
};

TReportPdfDocument::TReportPdfDocument(const QString &title) : m_estado(std::make_unique<Estado>())
{
    Estado &e = *m_estado;
    e.pdf = HPDF_New(&Estado::onError, &e);
    if (!e.pdf)
        throw EInOutError(QStringLiteral("No se pudo iniciar el documento PDF: falta memoria"));
    HPDF_SetCompressionMode(e.pdf, HPDF_COMP_ALL);
    HPDF_UseUTFEncodings(e.pdf);
    // Document information is written in the PDF's own single-byte text encoding (Latin-1's letters).
    QByteArray latin;
    for (const QChar c : title)
        latin += c.unicode() >= 0x20 && c.unicode() <= 0xFF && (c.unicode() < 0x7F || c.unicode() >= 0xA0) ? char(c.unicode()) : '?';
    if (!latin.isEmpty())
        HPDF_SetInfoAttr(e.pdf, HPDF_INFO_TITLE, latin.constData());
    HPDF_SetInfoAttr(e.pdf, HPDF_INFO_CREATOR, "Zelto");
    e.check("inicio");
}

TReportPdfDocument::~TReportPdfDocument()
{
    if (m_estado->pdf)
        HPDF_Free(m_estado->pdf);
}

int TReportPdfDocument::PageCount() const { return m_estado->pages; }

void TReportPdfDocument::AddPage(const TPreparedPage &page)
{
    Estado &e = *m_estado;
    e.newPage(page.size);
    e.check("página");
    for (const TPreparedItem &item : page.items) {
        switch (item.kind) {
        case TPreparedItem::Kind::Text:
            if (item.fill.isValid())
                e.fillRect(item.rect, item.fill);
            e.frame(item);
            e.text(item);
            break;
        case TPreparedItem::Kind::Rectangle:
            if (item.fill.isValid())
                e.fillRect(item.rect, item.fill);
            e.frame(item);
            break;
        case TPreparedItem::Kind::Picture:
            if (item.fill.isValid())
                e.fillRect(item.rect, item.fill);
            e.picture(item);
            e.frame(item);  // the frame over the picture, the fill under it
            break;
        case TPreparedItem::Kind::Line:
            e.line(item);
            break;
        }
    }
    e.check("página");
}

void TReportPdfDocument::Save(QIODevice &device)
{
    Estado &e = *m_estado;
    if (e.pages == 0)
        e.newPage(PaperSizeMm(TPaperSize::A4));
    e.packPage();
    // libharu saves into the document's own stream (`HPDF_Doc_Rec::stream`, a memory stream it makes
    // when there is none): given a writer of ours there, the file goes to the device as it is made.
    DeviceSink sink{device, {}, {}};
    sink.buffer.reserve(256 * 1024);
    HPDF_Stream writer = HPDF_CallbackWriter_New(e.pdf->mmgr, &DeviceSink::write, &sink);
    e.check("guardar");
    if (!writer)
        throw EInOutError(QStringLiteral("No se pudo escribir el documento PDF: falta memoria"));
    if (e.pdf->stream)
        HPDF_Stream_Free(e.pdf->stream);
    e.pdf->stream = writer;
    HPDF_SaveToStream(e.pdf);
    // The writer refers to `sink`, which goes with this call.
    e.pdf->stream = nullptr;
    HPDF_Stream_Free(writer);
    if (!sink.failure.isEmpty())
        throw EInOutError(QStringLiteral("No se pudo escribir el documento PDF: %1").arg(sink.failure));
    e.check("guardar");
    if (!sink.flush())
        throw EInOutError(QStringLiteral("No se pudo escribir el documento PDF: %1").arg(sink.failure));
}

} // namespace zelto
