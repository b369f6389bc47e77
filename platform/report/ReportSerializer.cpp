#include "platform/report/ReportSerializer.h"

#include "platform/core/Exceptions.h"
#include "platform/core/MotivosSistema.h"
#include "platform/io/ArchivoSeguro.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/ReportShape.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace zelto {

namespace {

// Written into each definition and compared exactly on reading, so changing it makes the
// definitions already saved unreadable.
const QString kFormat = QStringLiteral("zelto-report");

// Ties a frame side to its name in the JSON. Writing and reading both use the one table below, so
// the two directions cannot drift apart.
struct FrameSideName
{
    TFrameSide side;
    const char *name;
};
// The order here is the order of the names in a saved "sides" list. Renaming an entry makes stored
// definitions that use it fail to load, since readCommon refuses a name it does not find here.
constexpr FrameSideName kFrameSides[] = {
    {FrameLeft, "Left"}, {FrameTop, "Top"}, {FrameRight, "Right"}, {FrameBottom, "Bottom"}};

// The common way out for bad content. It never returns, so callers need no fallback value after
// it.
[[noreturn]] void invalid(const QString &detail)
{
    throw EConvertError(QStringLiteral("La definición del informe no es válida: %1").arg(detail));
}

// ---- Writing --------------------------------------------------------------------------------------

QJsonValue colorValue(const QColor &color)
{
    // An invalid colour becomes JSON null, which Reader::color treats as absent and answers with
    // its caller's default. HexArgb keeps the opacity: red at alpha 128 is saved as #80ff0000.
    return color.isValid() ? QJsonValue(color.name(QColor::HexArgb)) : QJsonValue();
}

QJsonObject frameObject(const TReportFrame &frame)
{
    QJsonArray sides;
    // A frame with left and bottom sides gives ["Left","Bottom"]. One without sides gives an empty
    // list, which reads back as no sides even for a shape, whose constructor sets all four.
    for (const FrameSideName &side : kFrameSides)
        if (frame.Has(side.side))
            sides.append(QLatin1String(side.name));
    return {{"sides", sides}, {"width", frame.width}, {"color", colorValue(frame.color)}};
}

QJsonObject objectToJson(const TReportObject &object)
{
    // The values every kind of object shares. readCommon is the counterpart, so a key added here
    // needs its line there.
    QJsonObject json{{"name", object.name},
                     {"left", object.left},
                     {"top", object.top},
                     {"width", object.width},
                     {"height", object.height},
                     {"visible", object.visible},
                     {"stretchMode", StretchModeName(object.stretchMode)},
                     {"frame", frameObject(object.frame)}};
    // Left out when there is no fill: readCommon takes a missing key for an invalid colour, and so
    // "no fill" survives the round trip.
    if (object.fill.isValid())
        json["fill"] = colorValue(object.fill);
    // Kind() alone justifies the casts below, so a class must answer with the value of its own
    // type. A kind without a branch would be saved without "type", and objectFromJson refuses such
    // an object.
    switch (object.Kind()) {
    case TReportObjectKind::Memo: {
        const auto &memo = static_cast<const TReportMemo &>(object);
        json["type"] = QStringLiteral("Memo");
        json["text"] = memo.text;
        json["font"] = QJsonObject{{"name", memo.font.name},       {"size", memo.font.size},
                                   {"bold", memo.font.bold},       {"italic", memo.font.italic},
                                   {"underline", memo.font.underline}, {"color", colorValue(memo.font.color)}};
        json["horzAlign"] = HorzAlignName(memo.horzAlign);
        json["vertAlign"] = VertAlignName(memo.vertAlign);
        json["wordWrap"] = memo.wordWrap;
        json["allowExpressions"] = memo.allowExpressions;
        json["richText"] = memo.richText;
        json["displayFormat"] = QJsonObject{{"kind", DisplayFormatKindName(memo.displayFormat.kind)},
                                            {"pattern", memo.displayFormat.pattern}};
        json["gapX"] = memo.gapX;
        json["gapY"] = memo.gapY;
        break;
    }
    case TReportObjectKind::Line: {
        const auto &line = static_cast<const TReportLine &>(object);
        json["type"] = QStringLiteral("Line");
        json["penWidth"] = line.penWidth;
        json["color"] = colorValue(line.color);
        break;
    }
    // A shape has nothing of its own to save; its frame and fill are already in the common part.
    case TReportObjectKind::Shape:
        json["type"] = QStringLiteral("Shape");
        break;
    case TReportObjectKind::Picture: {
        const auto &picture = static_cast<const TReportPicture &>(object);
        json["type"] = QStringLiteral("Picture");
        json["dataSet"] = picture.dataSetName;
        json["field"] = picture.fieldName;
        // Image bytes cannot stand in a JSON string as they are, hence base64. It turns three
        // bytes into four characters, so a picture of 300 kB adds 400 kB to the definition.
        json["data"] = QString::fromLatin1(picture.imageData.toBase64());
        json["sizing"] = PictureSizingName(picture.sizing);
        json["center"] = picture.center;
        break;
    }
    }
    return json;
}

QJsonObject bandToJson(const TReportBand &band)
{
    // A JSON array keeps its order, and bandFromJson appends in that order, so the objects return
    // in the sequence they had.
    QJsonArray objects;
    for (const auto &object : band.objects)
        objects.append(objectToJson(*object));
    return {{"kind", BandKindName(band.kind)},
            {"name", band.name},
            {"height", band.height},
            {"stretch", band.stretch},
            {"visible", band.visible},
            {"dataSet", band.dataSetName},
            {"masterBand", band.masterBandName},
            {"masterFields", QJsonArray::fromStringList(band.masterFields)},
            {"detailFields", QJsonArray::fromStringList(band.detailFields)},
            {"condition", band.condition},
            {"reprintOnNewPage", band.reprintOnNewPage},
            {"printOnFirstPage", band.printOnFirstPage},
            {"printOnLastPage", band.printOnLastPage},
            {"objects", objects}};
}

QJsonObject pageToJson(const TReportPage &page)
{
    QJsonArray bands;
    for (const auto &band : page.bands)
        bands.append(bandToJson(*band));
    // The margins have no names in the JSON, only positions: left, top, right, bottom.
    // pageFromJson assigns them by the same positions, so neither side may change the order alone.
    return {{"name", page.name},
            {"paper", PaperSizeName(page.paper)},
            {"orientation", OrientationName(page.orientation)},
            {"customWidth", page.customWidth},
            {"customHeight", page.customHeight},
            {"margins", QJsonArray{page.marginLeft, page.marginTop, page.marginRight, page.marginBottom}},
            {"bands", bands}};
}

// ---- Reading --------------------------------------------------------------------------------------

//! Reads one JSON object, naming where in the definition a value is wrong.
class Reader
{
public:
    // The path belongs to the object as a whole. child extends it with ".key" and item with
    // ".key[index]", so each nested Reader knows its full place without a link to its parent.
    Reader(QJsonObject object, QString where) : m_object(std::move(object)), m_where(std::move(where)) {}

    // A missing key and a null both give def. A value of another type is refused instead of
    // converted, because QJsonValue::toString would silently turn a number into an empty text.
    QString text(const char *key, const QString &def = {}) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return def;
        if (!v.isString())
            wrong(key, QStringLiteral("un texto"));
        return v.toString();
    }

    double number(const char *key, double def = 0.0) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return def;
        if (!v.isDouble())
            wrong(key, QStringLiteral("un número"));
        return v.toDouble();
    }

    //! A length in millimetres: a number from 0 up to a sheet far larger than any paper.
    double length(const char *key, double def = 0.0) const
    {
        // The default goes through the range test as well, so a caller's default must itself lie
        // within 0 to 10000. Both ends are allowed.
        const double value = number(key, def);
        if (value < 0.0 || value > 10000.0)
            wrong(key, QStringLiteral("una medida entre 0 y 10000 mm"));
        return value;
    }

    // def has to be given at each call, since the right answer for a missing flag differs:
    // "visible" falls back to true, a font's "bold" to false.
    bool boolean(const char *key, bool def) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return def;
        if (!v.isBool())
            wrong(key, QStringLiteral("verdadero o falso"));
        return v.toBool();
    }

    // Built on text, so a missing key, a null and an empty string all give def. Besides the
    // #AARRGGBB form written by colorValue, the colour names QColor knows, such as "red", are
    // accepted.
    QColor color(const char *key, const QColor &def) const
    {
        const QString name = text(key);
        if (name.isEmpty())
            return def;
        const QColor color = QColor::fromString(name);
        if (!color.isValid())
            wrong(key, QStringLiteral("un color"));
        return color;
    }

    // One item that is not a string refuses the whole list: ["a", 3] fails instead of giving just
    // "a".
    QStringList texts(const char *key) const
    {
        QStringList result;
        for (const QJsonValue &item : array(key)) {
            if (!item.isString())
                wrong(key, QStringLiteral("una lista de textos"));
            result.append(item.toString());
        }
        return result;
    }

    // A missing list reads as an empty one, so callers can loop over it without a test of their
    // own.
    QJsonArray array(const char *key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (v.isUndefined() || v.isNull())
            return {};
        if (!v.isArray())
            wrong(key, QStringLiteral("una lista"));
        return v.toArray();
    }

    // A missing or null child becomes a Reader over an empty object, so each value asked of it
    // falls back to its default. An object saved without "frame" therefore loads with no sides and
    // its constructor's frame width and colour.
    Reader child(const char *key) const
    {
        const QJsonValue v = m_object.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isNull() && !v.isObject())
            wrong(key, QStringLiteral("un objeto"));
        return Reader(v.toObject(), m_where + QLatin1Char('.') + QLatin1String(key));
    }

    // Unlike child, this has no fallback: a list entry that is not an object is an error. The
    // index in the path counts from 0, so the third band of the first page is
    // informe.pages[0].bands[2].
    Reader item(const QJsonArray &array, qsizetype index, const char *key) const
    {
        const QString where = QStringLiteral("%1.%2[%3]").arg(m_where, QLatin1String(key)).arg(index);
        if (!array.at(index).isObject())
            invalid(QStringLiteral("%1 debe ser un objeto").arg(where));
        return Reader(array.at(index).toObject(), where);
    }

    //! An enumeration by its saved name; unknown names are refused, not guessed.
    template <class E, int Count>
    E choice(const char *key, E def, QString (*nameOf)(E)) const
    {
        const QString name = text(key);
        if (name.isEmpty())
            return def;
        // Tries the values 0 to Count - 1 and compares their names, so the enumeration must run
        // from 0 without gaps and Count must be its size. With Count 3 the values 0, 1 and 2 are
        // tried. An enumerator added at the end needs a higher Count at the call, or its own saved
        // name is refused.
        for (int i = 0; i < Count; ++i)
            if (nameOf(static_cast<E>(i)) == name)
                return static_cast<E>(i);
        wrong(key, QStringLiteral("un valor conocido, no \"%1\"").arg(name));
    }

    // The three texts are filled in by a single arg call, so a "%1" inside a value quoted from the
    // definition is printed as it stands and not taken for a place marker.
    [[noreturn]] void wrong(const char *key, const QString &expected) const
    {
        invalid(QStringLiteral("%1.%2 debe ser %3").arg(m_where, QLatin1String(key), expected));
    }

    const QString &where() const { return m_where; }

private:
    QJsonObject m_object;
    QString m_where;
};

// Fills the shared part of an object that its constructor has already given defaults. Stretch
// mode, frame width and frame colour keep those defaults when their keys are missing, while
// "visible" falls back to true and the measures to 0.
void readCommon(const Reader &json, TReportObject &object)
{
    object.name = json.text("name");
    object.left = json.length("left");
    object.top = json.length("top");
    object.width = json.length("width");
    object.height = json.length("height");
    object.visible = json.boolean("visible", true);
    object.stretchMode = json.choice<TStretchMode, 3>("stretchMode", object.stretchMode, StretchModeName);
    const Reader frame = json.child("frame");
    // Cleared first because the loop only adds sides: a shape starts with all four and could
    // otherwise never load with fewer.
    object.frame.sides = FrameNone;
    for (const QString &side : frame.texts("sides")) {
        // A side named twice just sets the same flag again; a name outside the table is refused
        // instead of dropped.
        bool known = false;
        for (const FrameSideName &candidate : kFrameSides)
            if (side == QLatin1String(candidate.name)) {
                object.frame.sides |= candidate.side;
                known = true;
            }
        if (!known)
            frame.wrong("sides", QStringLiteral("una lista de lados (Left, Top, Right, Bottom)"));
    }
    object.frame.width = frame.length("width", object.frame.width);
    object.frame.color = frame.color("color", object.frame.color);
    object.fill = json.color("fill", QColor());
}

// Creates the class that "type" names, reads the values of that class, and leaves the shared ones
// to readCommon, which needs the finished object. The fallbacks handed to json mostly come from
// the fresh object itself, so a key missing from the JSON leaves what the constructor set.
std::unique_ptr<TReportObject> objectFromJson(const Reader &json)
{
    const QString type = json.text("type");
    std::unique_ptr<TReportObject> object;
    if (type == QLatin1String("Memo")) {
        auto memo = std::make_unique<TReportMemo>();
        memo->text = json.text("text");
        const Reader font = json.child("font");
        memo->font.name = font.text("name", memo->font.name);
        memo->font.size = font.number("size", memo->font.size);
        // number knows no range, so the size is tested here: 0.5 and 1000 pass, 0 and 1000.5 do
        // not.
        if (memo->font.size <= 0.0 || memo->font.size > 1000.0)
            font.wrong("size", QStringLiteral("un tamaño de letra entre 0 y 1000 puntos"));
        memo->font.bold = font.boolean("bold", false);
        memo->font.italic = font.boolean("italic", false);
        memo->font.underline = font.boolean("underline", false);
        memo->font.color = font.color("color", memo->font.color);
        memo->horzAlign = json.choice<THorzAlign, 4>("horzAlign", memo->horzAlign, HorzAlignName);
        memo->vertAlign = json.choice<TVertAlign, 3>("vertAlign", memo->vertAlign, VertAlignName);
        memo->wordWrap = json.boolean("wordWrap", memo->wordWrap);
        memo->allowExpressions = json.boolean("allowExpressions", memo->allowExpressions);
        memo->richText = json.boolean("richText", memo->richText);
        // Without "displayFormat" the kind becomes None and the pattern empty, as child then reads
        // from an empty object.
        const Reader format = json.child("displayFormat");
        memo->displayFormat.kind = format.choice<TDisplayFormatKind, 3>("kind", TDisplayFormatKind::None, DisplayFormatKindName);
        memo->displayFormat.pattern = format.text("pattern");
        memo->gapX = json.length("gapX", memo->gapX);
        memo->gapY = json.length("gapY", memo->gapY);
        object = std::move(memo);
    } else if (type == QLatin1String("Line")) {
        auto line = std::make_unique<TReportLine>();
        line->penWidth = json.length("penWidth", line->penWidth);
        line->color = json.color("color", line->color);
        object = std::move(line);
    } else if (type == QLatin1String("Shape")) {
        object = std::make_unique<TReportShape>();
    } else if (type == QLatin1String("Picture")) {
        auto picture = std::make_unique<TReportPicture>();
        picture->dataSetName = json.text("dataSet");
        picture->fieldName = json.text("field");
        // A stored definition is outside input: it may not make the report read the machine's files.
        if (!json.text("file").isEmpty())
            json.wrong("file", QStringLiteral("vacío (las imágenes se guardan dentro de la definición)"));
        // With the abort option a character foreign to base64 is an error; by default Qt would
        // skip it and deliver altered image bytes. A missing "data" decodes to an empty array and
        // is accepted, as for a picture that takes its image from a field.
        const auto decoded = QByteArray::fromBase64Encoding(json.text("data").toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            json.wrong("data", QStringLiteral("una imagen en base64"));
        picture->imageData = *decoded;
        picture->sizing = json.choice<TPictureSizing, 3>("sizing", picture->sizing, PictureSizingName);
        picture->center = json.boolean("center", picture->center);
        object = std::move(picture);
    } else {
        // A missing "type" ends here too. wrong throws, so object is never null when readCommon
        // receives it.
        json.wrong("type", QStringLiteral("Memo, Line, Shape o Picture"));
    }
    readCommon(json, *object);
    return object;
}

std::unique_ptr<TReportBand> bandFromJson(const Reader &json)
{
    // choice would turn a missing kind into its default, MasterData. A band has to state its kind,
    // so an empty one is refused before choice is asked.
    if (json.text("kind").isEmpty())
        json.wrong("kind", QStringLiteral("la clase de banda"));
    const auto kind = json.choice<TBandKind, 10>("kind", TBandKind::MasterData, BandKindName);
    auto band = std::make_unique<TReportBand>(kind, json.text("name"), json.length("height"));
    band->stretch = json.boolean("stretch", band->stretch);
    band->visible = json.boolean("visible", band->visible);
    band->dataSetName = json.text("dataSet");
    // The master band is kept by name, so bands can be read one after another without resolving
    // links between them.
    band->masterBandName = json.text("masterBand");
    band->masterFields = json.texts("masterFields");
    band->detailFields = json.texts("detailFields");
    band->condition = json.text("condition");
    band->reprintOnNewPage = json.boolean("reprintOnNewPage", band->reprintOnNewPage);
    band->printOnFirstPage = json.boolean("printOnFirstPage", band->printOnFirstPage);
    band->printOnLastPage = json.boolean("printOnLastPage", band->printOnLastPage);
    const QJsonArray objects = json.array("objects");
    for (qsizetype i = 0; i < objects.size(); ++i)
        band->objects.push_back(objectFromJson(json.item(objects, i, "objects")));
    return band;
}

std::unique_ptr<TReportPage> pageFromJson(const Reader &json)
{
    auto page = std::make_unique<TReportPage>();
    page->name = json.text("name", page->name);
    page->paper = json.choice<TPaperSize, 4>("paper", page->paper, PaperSizeName);
    page->orientation = json.choice<TPageOrientation, 2>("orientation", page->orientation, OrientationName);
    page->customWidth = json.length("customWidth");
    page->customHeight = json.length("customHeight");
    const QJsonArray margins = json.array("margins");
    // A missing or empty list keeps the page's default margins; any other list needs exactly four
    // numbers.
    if (!margins.isEmpty()) {
        if (margins.size() != 4)
            json.wrong("margins", QStringLiteral("cuatro medidas (izquierda, arriba, derecha, abajo)"));
        // Same order as in pageToJson: left, top, right, bottom.
        double *targets[] = {&page->marginLeft, &page->marginTop, &page->marginRight, &page->marginBottom};
        for (int i = 0; i < 4; ++i) {
            // Only the lower limit is tested here. A margin too large for the sheet is caught by
            // the comparison with the page size below.
            if (!margins.at(i).isDouble() || margins.at(i).toDouble() < 0.0)
                json.wrong("margins", QStringLiteral("cuatro medidas (izquierda, arriba, derecha, abajo)"));
            *targets[i] = margins.at(i).toDouble();
        }
    }
    // Paper, orientation, custom measures and margins must all be in place by now, because the
    // test weighs the finished sheet against them. Equality is refused as well: on a sheet 210 mm
    // wide, side margins of 105 and 105 leave nothing to print on.
    const QSizeF size = page->SizeMm();
    if (size.width() <= page->marginLeft + page->marginRight || size.height() <= page->marginTop + page->marginBottom)
        invalid(QStringLiteral("%1 no deja espacio para imprimir entre sus márgenes").arg(json.where()));
    const QJsonArray bands = json.array("bands");
    for (qsizetype i = 0; i < bands.size(); ++i)
        page->bands.push_back(bandFromJson(json.item(bands, i, "bands")));
    return page;
}

} // namespace

// Builds the whole tree in memory before turning it into bytes. Compact leaves out indentation and
// line breaks, which keeps the result small.
QByteArray TReportSerializer::ToBytes(const TReportDefinition &definition)
{
    QJsonArray variables;
    for (const TReportVariable &variable : definition.variables)
        variables.append(QJsonObject{{"category", variable.category}, {"name", variable.name}, {"value", variable.value}});
    QJsonArray pages;
    for (const auto &page : definition.pages)
        pages.append(pageToJson(*page));
    const QJsonObject root{{"format", kFormat},
                           {"version", CurrentVersion},
                           {"name", definition.name},
                           {"description", definition.description},
                           {"variables", variables},
                           {"pages", pages}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::unique_ptr<TReportDefinition> TReportSerializer::FromBytes(const QByteArray &bytes)
{
    if (bytes.trimmed().isEmpty())
        throw EConvertError(QStringLiteral("La definición del informe está vacía"));
    if (bytes.size() > MaxBytes)
        invalid(QStringLiteral("tiene %1 MB y el máximo es %2 MB").arg(bytes.size() / (1024 * 1024)).arg(MaxBytes / (1024 * 1024)));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        invalid(QStringLiteral("no es un documento legible (%1, posición %2)").arg(error.errorString()).arg(error.offset));
    if (!document.isObject())
        invalid(QStringLiteral("no es un documento de informe"));
    const Reader root(document.object(), QStringLiteral("informe"));
    if (root.text("format") != kFormat)
        invalid(QStringLiteral("no es un documento de informe"));
    const double version = root.number("version", -1);
    // Compared before it is made an integer: a number beyond int (1e127) has no integer to become.
    if (!(version >= 1 && version <= 1'000'000) || version != std::floor(version))
        root.wrong("version", QStringLiteral("un número de versión"));
    if (version > CurrentVersion)
        throw EConvertError(QStringLiteral("La definición del informe es de la versión %1 y este programa lee hasta la versión %2")
                                .arg(static_cast<int>(version))
                                .arg(CurrentVersion));

    auto definition = std::make_unique<TReportDefinition>();
    definition->name = root.text("name");
    definition->description = root.text("description");
    const QJsonArray variables = root.array("variables");
    for (qsizetype i = 0; i < variables.size(); ++i) {
        const Reader variable = root.item(variables, i, "variables");
        if (variable.text("name").isEmpty())
            variable.wrong("name", QStringLiteral("el nombre de la variable"));
        definition->variables.append({variable.text("category"), variable.text("name"), variable.text("value")});
    }
    const QJsonArray pages = root.array("pages");
    for (qsizetype i = 0; i < pages.size(); ++i)
        definition->pages.push_back(pageFromJson(root.item(pages, i, "pages")));
    return definition;
}

// ToBytes finishes before the file is touched, so a failure while building the bytes leaves an
// existing file as it was.
void TReportSerializer::SaveToFile(const TReportDefinition &definition, const QString &fileName)
{
    EscribirArchivoCompleto(fileName, ToBytes(definition));
}

std::unique_ptr<TReportDefinition> TReportSerializer::LoadFromFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("No se pudo abrir el informe \"%1\": %2").arg(fileName, MotivoEnEspanol(file.errorString())));
    // One byte past the limit is enough to know it is too large.
    return FromBytes(file.read(MaxBytes + 1));
}

} // namespace zelto
