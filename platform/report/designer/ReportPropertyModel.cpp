/*
 * Turns the current selection of the report designer into an editable two-column table. Each row
 * is a Property that pairs a getter with a setter, both working on a Target: the definition and
 * page, plus a band or object when one is selected. Reload builds the row set from the selection;
 * data reads a row through commonValue, which asks each selected target; setData runs the setter
 * on those targets within one Change of the document. Setters refuse bad input by throwing, and
 * setData turns that into a reported error and a false result. Between calls the selection is held
 * by name and resolved to pointers when needed, and the document's signals queue the next Reload.
 */
#include "platform/report/designer/ReportPropertyModel.h"

#include "platform/core/Exceptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportExpression.h"
#include "platform/report/ReportLine.h"
#include "platform/report/ReportMemo.h"
#include "platform/report/ReportPicture.h"
#include "platform/report/designer/ReportDesignDocument.h"
#include "platform/ui/TApplication.h"

#include <QComboBox>
#include <QDoubleSpinBox>

namespace zelto {

namespace {

using Target = TReportPropertyModel::Target;
using Property = TReportPropertyModel::Property;
using Type = TReportPropertyModel::Type;

// These lists are indexed by the numeric value of the matching enum, and a chosen text is cast
// back from its position, so order and length must follow the enumerators. In kHorz "Centro" is
// position 1 and is stored as THorzAlign value 1. Swapping two texts would silently change what is
// read and written.
const QStringList kPapers = {QStringLiteral("A4"), QStringLiteral("Carta"), QStringLiteral("Oficio"), QStringLiteral("Personalizado")};
const QStringList kOrientations = {QStringLiteral("Vertical"), QStringLiteral("Horizontal")};
const QStringList kHorz = {QStringLiteral("Izquierda"), QStringLiteral("Centro"), QStringLiteral("Derecha"), QStringLiteral("Justificado")};
const QStringList kVert = {QStringLiteral("Arriba"), QStringLiteral("Centro"), QStringLiteral("Abajo")};
const QStringList kStretch = {QStringLiteral("No"), QStringLiteral("Según el texto"), QStringLiteral("Hasta el final de la banda")};
const QStringList kFormats = {QStringLiteral("Ninguno"), QStringLiteral("Número"), QStringLiteral("Fecha y hora")};
const QStringList kSizing = {QStringLiteral("Estirar"), QStringLiteral("Conservar proporción"), QStringLiteral("Tamaño original")};
// Ten texts, for TBandKind values 0 to 9; the getter of "ClaseBanda" indexes this list with no
// bounds check, so a new band kind needs its text here at the same position.
const QStringList kBandKinds = {QStringLiteral("Título del reporte"), QStringLiteral("Encabezado de página"),
                                QStringLiteral("Encabezado de columnas"), QStringLiteral("Encabezado de grupo"),
                                QStringLiteral("Datos maestro"), QStringLiteral("Datos de detalle"),
                                QStringLiteral("Pie de grupo"), QStringLiteral("Pie de columnas"),
                                QStringLiteral("Resumen del reporte"), QStringLiteral("Pie de página")};

// Gives the position of a text in its list, to be cast to an enum. The match is exact and
// case-sensitive: in kOrientations "Horizontal" gives 1, while "horizontal" is refused. Some
// setters call it only for the exception and ignore the result.
int choiceIndex(const QStringList &choices, const QVariant &value)
{
    const int index = static_cast<int>(choices.indexOf(value.toString()));
    if (index < 0)
        throw EConvertError(QStringLiteral("\"%1\" no es uno de los valores posibles: %2").arg(value.toString(), choices.join(QStringLiteral(", "))));
    return index;
}

// Reads a measure typed with a decimal comma or point, limits included. "12,5" becomes "12.5" and
// is accepted; "1.234,5" becomes "1.234.5" and is refused, so thousands separators cannot be used.
// With the default limits negative numbers are refused too.
double number(const QVariant &value, double min = 0.0, double max = 10000.0)
{
    bool ok = false;
    const double n = value.toString().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || n < min || n > max)
        throw EConvertError(QStringLiteral("\"%1\" no es una medida válida (de %2 a %3)").arg(value.toString()).arg(min).arg(max));
    return n;
}

// Blank text is not an error: it gives an invalid QColor, meaning no colour. The background fill
// stores that as it is, while the frame, letter and line colour setters replace it with black.
// Text that is not blank and names no colour throws.
QColor color(const QVariant &value)
{
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
        return {};
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        throw EConvertError(QStringLiteral("\"%1\" no es un color (escríbalo como #RRGGBB o por su nombre)").arg(text));
    return c;
}

// The reverse of color(): an invalid colour becomes empty text, so "none" survives being read and
// written back. Other colours come out as #rrggbb, so "red" typed by the user is shown as #ff0000.
QString colorText(const QColor &c) { return c.isValid() ? c.name() : QString(); }

// Splits a comma-separated field list and trims each name.
QStringList names(const QString &text)
{
    QStringList list;
    // SkipEmptyParts drops only parts with no characters at all; the test on the trimmed text also
    // drops blanks. "Id, ,Fecha" therefore gives two names, "Id" and "Fecha".
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!part.trimmed().isEmpty())
            list.append(part.trimmed());
    return list;
}

// The three helpers downcast only after Kind() agrees, and give null for other objects and for
// band or page targets, which have no object. The static_cast relies on Kind() naming the real
// class, so a class that reported another's kind would break it.
TReportMemo *memo(const Target &t) { return t.object && t.object->Kind() == TReportObjectKind::Memo ? static_cast<TReportMemo *>(t.object) : nullptr; }
TReportLine *line(const Target &t) { return t.object && t.object->Kind() == TReportObjectKind::Line ? static_cast<TReportLine *>(t.object) : nullptr; }
TReportPicture *picture(const Target &t) { return t.object && t.object->Kind() == TReportObjectKind::Picture ? static_cast<TReportPicture *>(t.object) : nullptr; }

//! A number property of an object kept in millimetres.
Property objectLength(const char *id, const char *caption, double TReportObject::*member)
{
    // The pointer to member is captured by value, so one function serves left, top, width and
    // height. The getter and setter dereference t.object untested: these rows may be used only
    // with object targets.
    return {QString::fromLatin1(id), QString::fromUtf8(caption), Type::Number, {},
            [member](const Target &t) { return QVariant(t.object->*member); },
            [member](Target &t, const QVariant &v) { t.object->*member = number(v); }};
}

// One border as a checkbox. The setter changes only that side's bit in frame.sides: ticking ORs it
// in, clearing ANDs with its complement, so the other borders stay as they were.
Property frameSide(const char *id, const char *caption, TFrameSide side)
{
    return {QString::fromLatin1(id), QString::fromUtf8(caption), Type::Bool, {},
            [side](const Target &t) { return QVariant(t.object->frame.Has(side)); },
            [side](Target &t, const QVariant &v) {
                if (v.toBool())
                    t.object->frame.sides |= side;
                else
                    t.object->frame.sides &= ~static_cast<unsigned>(side);
            }};
}

// The rows shared by all kinds of object. The lambdas use t.object without a null test, which
// holds because Reload installs this list only when the first target has an object.
QVector<Property> objectProperties()
{
    return {
        {"Nombre", "Nombre", Type::Text, {}, [](const Target &t) { return QVariant(t.object->name); },
         [](Target &t, const QVariant &v) {
             // Trimmed before the checks, so a name of spaces counts as empty and " Total "
             // clashes with "Total".
             const QString name = v.toString().trimmed();
             if (name.isEmpty())
                 throw EConvertError(QStringLiteral("El objeto necesita un nombre"));
             // Objects and bands share one set of names, so both are searched over the whole
             // definition. Finding the object itself is not a clash, which lets its own name be
             // written again.
             const TReportObject *other = t.definition->FindObject(name);
             if ((other && other != t.object) || t.definition->FindBand(name))
                 throw EConvertError(QStringLiteral("Ya hay un objeto o una banda llamado \"%1\"").arg(name));
             t.object->name = name;
         }},
        objectLength("Izquierda", "Izquierda (mm)", &TReportObject::left),
        objectLength("Arriba", "Arriba (mm)", &TReportObject::top),
        objectLength("Ancho", "Ancho (mm)", &TReportObject::width),
        objectLength("Alto", "Alto (mm)", &TReportObject::height),
        {"Visible", "Visible", Type::Bool, {}, [](const Target &t) { return QVariant(t.object->visible); },
         [](Target &t, const QVariant &v) { t.object->visible = v.toBool(); }},
        {"Estirar", "Estirar", Type::Choice, kStretch,
         [](const Target &t) { return QVariant(kStretch[static_cast<int>(t.object->stretchMode)]); },
         [](Target &t, const QVariant &v) { t.object->stretchMode = static_cast<TStretchMode>(choiceIndex(kStretch, v)); }},
        frameSide("MarcoIzquierdo", "Marco izquierdo", FrameLeft),
        frameSide("MarcoSuperior", "Marco superior", FrameTop),
        frameSide("MarcoDerecho", "Marco derecho", FrameRight),
        frameSide("MarcoInferior", "Marco inferior", FrameBottom),
        {"GrosorMarco", "Grosor del marco (mm)", Type::Number, {}, [](const Target &t) { return QVariant(t.object->frame.width); },
         [](Target &t, const QVariant &v) { t.object->frame.width = number(v, 0.0, 20.0); }},
        {"ColorMarco", "Color del marco", Type::Color, {}, [](const Target &t) { return QVariant(colorText(t.object->frame.color)); },
         [](Target &t, const QVariant &v) { t.object->frame.color = color(v).isValid() ? color(v) : QColor(Qt::black); }},
        {"Relleno", "Color de fondo", Type::Color, {}, [](const Target &t) { return QVariant(colorText(t.object->fill)); },
         [](Target &t, const QVariant &v) { t.object->fill = color(v); }},
    };
}

// Wraps a getter and setter written for a TReportMemo so that they accept a Target. For a target
// that is not a memo the getter gives an invalid QVariant, the sign that the row does not apply,
// and the setter does nothing.
template <class Get, class Set>
Property memoProperty(const char *id, const char *caption, Type type, QStringList choices, Get get, Set set)
{
    return {QString::fromLatin1(id), QString::fromUtf8(caption), type, std::move(choices),
            [get](const Target &t) { return memo(t) ? QVariant(get(*memo(t))) : QVariant(); },
            [set](Target &t, const QVariant &v) {
                if (memo(t))
                    set(*memo(t), v);
            }};
}

// Rows added when the whole selection is memos. The text and the format pattern are stored exactly
// as typed, spaces included, whereas the font name is trimmed.
QVector<Property> memoProperties()
{
    return {
        memoProperty("Texto", "Texto", Type::Text, {}, [](const TReportMemo &m) { return m.text; },
                     [](TReportMemo &m, const QVariant &v) { m.text = v.toString(); }),
        memoProperty("Fuente", "Letra", Type::Text, {}, [](const TReportMemo &m) { return m.font.name; },
                     [](TReportMemo &m, const QVariant &v) {
                         // Tested before the assignment, so a blank entry leaves the memo's font
                         // name unchanged.
                         if (v.toString().trimmed().isEmpty())
                             throw EConvertError(QStringLiteral("Escriba el nombre de la letra"));
                         m.font.name = v.toString().trimmed();
                     }),
        memoProperty("TamanoFuente", "Tamaño de letra (puntos)", Type::Number, {}, [](const TReportMemo &m) { return m.font.size; },
                     [](TReportMemo &m, const QVariant &v) { m.font.size = number(v, 1.0, 1000.0); }),
        memoProperty("Negrita", "Negrita", Type::Bool, {}, [](const TReportMemo &m) { return m.font.bold; },
                     [](TReportMemo &m, const QVariant &v) { m.font.bold = v.toBool(); }),
        memoProperty("Cursiva", "Cursiva", Type::Bool, {}, [](const TReportMemo &m) { return m.font.italic; },
                     [](TReportMemo &m, const QVariant &v) { m.font.italic = v.toBool(); }),
        memoProperty("Subrayado", "Subrayado", Type::Bool, {}, [](const TReportMemo &m) { return m.font.underline; },
                     [](TReportMemo &m, const QVariant &v) { m.font.underline = v.toBool(); }),
        memoProperty("ColorFuente", "Color de letra", Type::Color, {}, [](const TReportMemo &m) { return colorText(m.font.color); },
                     [](TReportMemo &m, const QVariant &v) { m.font.color = color(v).isValid() ? color(v) : QColor(Qt::black); }),
        memoProperty("AlineacionHorizontal", "Alineación horizontal", Type::Choice, kHorz,
                     [](const TReportMemo &m) { return kHorz[static_cast<int>(m.horzAlign)]; },
                     [](TReportMemo &m, const QVariant &v) { m.horzAlign = static_cast<THorzAlign>(choiceIndex(kHorz, v)); }),
        memoProperty("AlineacionVertical", "Alineación vertical", Type::Choice, kVert,
                     [](const TReportMemo &m) { return kVert[static_cast<int>(m.vertAlign)]; },
                     [](TReportMemo &m, const QVariant &v) { m.vertAlign = static_cast<TVertAlign>(choiceIndex(kVert, v)); }),
        memoProperty("AjusteLinea", "Ajuste de línea", Type::Bool, {}, [](const TReportMemo &m) { return m.wordWrap; },
                     [](TReportMemo &m, const QVariant &v) { m.wordWrap = v.toBool(); }),
        memoProperty("Expresiones", "Expresiones entre corchetes", Type::Bool, {}, [](const TReportMemo &m) { return m.allowExpressions; },
                     [](TReportMemo &m, const QVariant &v) { m.allowExpressions = v.toBool(); }),
        memoProperty("TextoEnriquecido", "Texto enriquecido (<b>, <i>, <u>, <font color>, <br>)", Type::Bool, {},
                     [](const TReportMemo &m) { return m.richText; }, [](TReportMemo &m, const QVariant &v) { m.richText = v.toBool(); }),
        memoProperty("ClaseFormato", "Formato de los valores", Type::Choice, kFormats,
                     [](const TReportMemo &m) { return kFormats[static_cast<int>(m.displayFormat.kind)]; },
                     [](TReportMemo &m, const QVariant &v) { m.displayFormat.kind = static_cast<TDisplayFormatKind>(choiceIndex(kFormats, v)); }),
        memoProperty("PatronFormato", "Patrón del formato (#,##0.00 - dd/mm/yyyy)", Type::Text, {},
                     [](const TReportMemo &m) { return m.displayFormat.pattern; },
                     [](TReportMemo &m, const QVariant &v) { m.displayFormat.pattern = v.toString(); }),
        memoProperty("MargenX", "Margen interior horizontal (mm)", Type::Number, {}, [](const TReportMemo &m) { return m.gapX; },
                     [](TReportMemo &m, const QVariant &v) { m.gapX = number(v, 0.0, 100.0); }),
        memoProperty("MargenY", "Margen interior vertical (mm)", Type::Number, {}, [](const TReportMemo &m) { return m.gapY; },
                     [](TReportMemo &m, const QVariant &v) { m.gapY = number(v, 0.0, 100.0); }),
    };
}

// Unlike the memo rows, these setters dereference line(t) without a test. They depend on setData
// calling the getter first and skipping the target when it returns an invalid value; a caller that
// skipped that step would dereference null.
QVector<Property> lineProperties()
{
    return {
        {"GrosorLinea", "Grosor de la línea (mm)", Type::Number, {}, [](const Target &t) { return line(t) ? QVariant(line(t)->penWidth) : QVariant(); },
         [](Target &t, const QVariant &v) { line(t)->penWidth = number(v, 0.0, 20.0); }},
        {"ColorLinea", "Color de la línea", Type::Color, {}, [](const Target &t) { return line(t) ? QVariant(colorText(line(t)->color)) : QVariant(); },
         [](Target &t, const QVariant &v) { line(t)->color = color(v).isValid() ? color(v) : QColor(Qt::black); }},
    };
}

// The list of data sets is captured by value when the rows are built, so a setter checks against
// the same names the combo box offered. The blank entry in front means no data set. The setters
// need the same getter check as the line rows.
QVector<Property> pictureProperties(const QStringList &dataSets)
{
    return {
        {"ConjuntoImagen", "Conjunto de datos de la imagen", Type::Choice, QStringList{QString()} + dataSets,
         [](const Target &t) { return picture(t) ? QVariant(picture(t)->dataSetName) : QVariant(); },
         [dataSets](Target &t, const QVariant &v) {
             // Called only to refuse a name outside the list; the name itself is stored, not its
             // position.
             choiceIndex(QStringList{QString()} + dataSets, v);
             picture(t)->dataSetName = v.toString();
         }},
        {"CampoImagen", "Campo de la imagen", Type::Text, {}, [](const Target &t) { return picture(t) ? QVariant(picture(t)->fieldName) : QVariant(); },
         [](Target &t, const QVariant &v) { picture(t)->fieldName = v.toString().trimmed(); }},
        {"AjusteImagen", "Ajuste de la imagen", Type::Choice, kSizing,
         [](const Target &t) { return picture(t) ? QVariant(kSizing[static_cast<int>(picture(t)->sizing)]) : QVariant(); },
         [](Target &t, const QVariant &v) { picture(t)->sizing = static_cast<TPictureSizing>(choiceIndex(kSizing, v)); }},
        {"CentrarImagen", "Centrar la imagen", Type::Bool, {}, [](const Target &t) { return picture(t) ? QVariant(picture(t)->center) : QVariant(); },
         [](Target &t, const QVariant &v) { picture(t)->center = v.toBool(); }},
    };
}

// Adapts functions written for a TReportBand to a Target. The setter also receives the Target,
// because renaming has to search and update the whole definition. t.band is dereferenced untested,
// so these rows need a band target.
template <class Get, class Set>
Property bandProperty(const char *id, const char *caption, Type type, QStringList choices, Get get, Set set)
{
    return {QString::fromLatin1(id), QString::fromUtf8(caption), type, std::move(choices),
            [get](const Target &t) { return QVariant(get(*t.band)); }, [set](Target &t, const QVariant &v) { set(t, *t.band, v); }};
}

// Takes the names of the data sets and of the page's other bands. Both get a blank entry in front,
// so that a band can have no data set and no master.
QVector<Property> bandProperties(const QStringList &dataSets, const QStringList &bands)
{
    const QStringList optionalSets = QStringList{QString()} + dataSets;
    // The lists are kept in variables because each is used twice: as the choices on offer and,
    // captured by the setter, as the list the new value is checked against.
    const QStringList optionalBands = QStringList{QString()} + bands;
    return {
        bandProperty("NombreBanda", "Nombre", Type::Text, {}, [](const TReportBand &b) { return b.name; },
                     [](Target &t, TReportBand &b, const QVariant &v) {
                         const QString name = v.toString().trimmed();
                         if (name.isEmpty())
                             throw EConvertError(QStringLiteral("La banda necesita un nombre"));
                         // The same rule as for objects: a name must be free among bands and
                         // objects alike, and the band's own current name is not a clash.
                         const TReportBand *other = t.definition->FindBand(name);
                         if ((other && other != &b) || t.definition->FindObject(name))
                             throw EConvertError(QStringLiteral("Ya hay un objeto o una banda llamado \"%1\"").arg(name));
                         // Bands that name this one follow the new name.
                         for (const auto &page : t.definition->pages)
                             for (const auto &band : page->bands)
                                 if (band->masterBandName.compare(b.name, Qt::CaseInsensitive) == 0)
                                     band->masterBandName = name;
                         // Assigned last, because the loop above finds the dependent bands by
                         // comparing with the old name. Renaming "Datos1" to "Ventas" turns a
                         // masterBandName of "datos1" into "Ventas", whatever its letter case and
                         // on whichever page it is.
                         b.name = name;
                     }),
        bandProperty("ClaseBanda", "Clase", Type::Choice, kBandKinds, [](const TReportBand &b) { return kBandKinds[static_cast<int>(b.kind)]; },
                     [](Target &, TReportBand &b, const QVariant &v) { b.kind = static_cast<TBandKind>(choiceIndex(kBandKinds, v)); }),
        bandProperty("AlturaBanda", "Altura (mm)", Type::Number, {}, [](const TReportBand &b) { return b.height; },
                     [](Target &, TReportBand &b, const QVariant &v) {
                         // Finds the lower edge of the lowest object, since a band may not be made
                         // shorter than its contents. It stays 0 for a band without objects.
                         double lowest = 0.0;
                         for (const auto &object : b.objects)
                             lowest = std::max(lowest, object->top + object->height);
                         // A height that is too small is raised, not refused: with an object at
                         // top 10 and height 5, typing 8 stores 15. Text outside the limits of
                         // number() still throws.
                         b.height = std::max(lowest, number(v));
                     }),
        bandProperty("EstirarBanda", "Crece con su contenido", Type::Bool, {}, [](const TReportBand &b) { return b.stretch; },
                     [](Target &, TReportBand &b, const QVariant &v) { b.stretch = v.toBool(); }),
        bandProperty("VisibleBanda", "Visible", Type::Bool, {}, [](const TReportBand &b) { return b.visible; },
                     [](Target &, TReportBand &b, const QVariant &v) { b.visible = v.toBool(); }),
        bandProperty("ConjuntoDatos", "Conjunto de datos", Type::Choice, optionalSets, [](const TReportBand &b) { return b.dataSetName; },
                     [optionalSets](Target &, TReportBand &b, const QVariant &v) {
                         // Refuses a data set that was not on offer when the rows were built; the
                         // blank entry passes and clears the name.
                         choiceIndex(optionalSets, v);
                         b.dataSetName = v.toString();
                     }),
        bandProperty("BandaMaestra", "Banda a la que pertenece (maestra, de datos o encabezado)", Type::Choice, optionalBands,
                     [](const TReportBand &b) { return b.masterBandName; },
                     [optionalBands](Target &, TReportBand &b, const QVariant &v) {
                         // The list was built without the edited band, so its own name normally
                         // fails here already. The comparison below ignores letter case, as the
                         // rename does, and so also stops a listed band whose name differs from
                         // this one only in case.
                         choiceIndex(optionalBands, v);
                         if (v.toString().compare(b.name, Qt::CaseInsensitive) == 0)
                             throw EConvertError(QStringLiteral("Una banda no puede pertenecer a sí misma"));
                         b.masterBandName = v.toString();
                     }),
        bandProperty("CamposMaestros", "Campos de la maestra (separados por comas)", Type::Text, {},
                     [](const TReportBand &b) { return b.masterFields.join(QStringLiteral(", ")); },
                     [](Target &, TReportBand &b, const QVariant &v) { b.masterFields = names(v.toString()); }),
        bandProperty("CamposDetalle", "Campos del detalle (separados por comas)", Type::Text, {},
                     [](const TReportBand &b) { return b.detailFields.join(QStringLiteral(", ")); },
                     [](Target &, TReportBand &b, const QVariant &v) { b.detailFields = names(v.toString()); }),
        bandProperty("Condicion", "Condición del grupo", Type::Text, {}, [](const TReportBand &b) { return b.condition; },
                     [](Target &, TReportBand &b, const QVariant &v) {
                         // A blank condition is accepted and stored as empty without being parsed.
                         // For other text the parse result is dropped: only its exception matters,
                         // and since it comes before the assignment a refused text leaves the old
                         // condition in place.
                         const QString condition = v.toString().trimmed();
                         if (!condition.isEmpty())
                             TReportExpression::Parse(condition);  // refuses, with the parser's message
                         b.condition = condition;
                     }),
        bandProperty("Reimprimir", "Repetir en cada página", Type::Bool, {}, [](const TReportBand &b) { return b.reprintOnNewPage; },
                     [](Target &, TReportBand &b, const QVariant &v) { b.reprintOnNewPage = v.toBool(); }),
        bandProperty("PrimeraPagina", "Imprimir en la primera página", Type::Bool, {}, [](const TReportBand &b) { return b.printOnFirstPage; },
                     [](Target &, TReportBand &b, const QVariant &v) { b.printOnFirstPage = v.toBool(); }),
        bandProperty("UltimaPagina", "Imprimir en la última página", Type::Bool, {}, [](const TReportBand &b) { return b.printOnLastPage; },
                     [](Target &, TReportBand &b, const QVariant &v) { b.printOnLastPage = v.toBool(); }),
    };
}

//! The page's sheet must keep room between its margins (a saved definition without it is refused).
void checkPage(const TReportPage &page)
{
    // Each pair of opposite margins must add up to less than the sheet. On a sheet 210 mm wide,
    // margins of 110 and 100 make exactly 210 and are refused, because no width would be left to
    // print on.
    const QSizeF size = page.SizeMm();
    if (size.width() <= page.marginLeft + page.marginRight || size.height() <= page.marginTop + page.marginBottom)
        throw EConvertError(QStringLiteral("La hoja no deja espacio para imprimir entre sus márgenes"));
}

// Serves the custom paper sizes and the margins alike, since a change to any of them can use up
// the printable area.
Property pageLength(const char *id, const char *caption, double TReportPage::*member)
{
    return {QString::fromLatin1(id), QString::fromUtf8(caption), Type::Number, {},
            [member](const Target &t) { return QVariant(t.page->*member); },
            [member](Target &t, const QVariant &v) {
                // Written before the check because checkPage measures the page as a whole, new
                // value included. The setter does not put the old value back when the check
                // throws.
                t.page->*member = number(v);
                checkPage(*t.page);
            }};
}

// The rows shown when neither an object nor a band is selected. The report's name and description
// belong to the definition rather than the page, and are offered here because they have no
// selection of their own.
QVector<Property> pageProperties()
{
    return {
        {"NombreReporte", "Nombre del reporte", Type::Text, {}, [](const Target &t) { return QVariant(t.definition->name); },
         [](Target &t, const QVariant &v) { t.definition->name = v.toString(); }},
        {"DescripcionReporte", "Descripción del reporte", Type::Text, {}, [](const Target &t) { return QVariant(t.definition->description); },
         [](Target &t, const QVariant &v) { t.definition->description = v.toString(); }},
        {"Papel", "Papel", Type::Choice, kPapers, [](const Target &t) { return QVariant(kPapers[static_cast<int>(t.page->paper)]); },
         [](Target &t, const QVariant &v) {
             // Kept in a variable first, as the old t.page->paper is still needed to work out the
             // starting size of a custom sheet.
             const auto paper = static_cast<TPaperSize>(choiceIndex(kPapers, v));
             // Only on the switch from another paper: coming from A4, the custom size starts at
             // 210 by 297. Choosing "Personalizado" again on a page that is already custom keeps
             // the sizes typed before.
             if (paper == TPaperSize::Custom && t.page->paper != TPaperSize::Custom) {
                 // A custom sheet starts from the size it had.
                 const QSizeF portrait = PaperSizeMm(t.page->paper);
                 t.page->customWidth = portrait.width();
                 t.page->customHeight = portrait.height();
             }
             // Must follow the block above, which reads the previous paper. A smaller sheet can be
             // too small for margins that fitted before, hence the check after it.
             t.page->paper = paper;
             checkPage(*t.page);
         }},
        {"Orientacion", "Orientación", Type::Choice, kOrientations,
         [](const Target &t) { return QVariant(kOrientations[static_cast<int>(t.page->orientation)]); },
         [](Target &t, const QVariant &v) {
             // Turning the sheet can leave too little room for a pair of margins that fitted the
             // other way, so the page is checked again.
             t.page->orientation = static_cast<TPageOrientation>(choiceIndex(kOrientations, v));
             checkPage(*t.page);
         }},
        pageLength("AnchoPapel", "Ancho del papel personalizado (mm)", &TReportPage::customWidth),
        pageLength("AltoPapel", "Alto del papel personalizado (mm)", &TReportPage::customHeight),
        pageLength("MargenIzquierdo", "Margen izquierdo (mm)", &TReportPage::marginLeft),
        pageLength("MargenSuperior", "Margen superior (mm)", &TReportPage::marginTop),
        pageLength("MargenDerecho", "Margen derecho (mm)", &TReportPage::marginRight),
        pageLength("MargenInferior", "Margen inferior (mm)", &TReportPage::marginBottom),
    };
}

} // namespace

TReportPropertyModel::TReportPropertyModel(TReportDesignDocument &document, QObject *parent)
    : QAbstractTableModel(parent), m_document(document)
{
    // Queued: a change may come from this model's own setData, under an open editor.
    connect(&m_document, &TReportDesignDocument::SelectionChanged, this, &TReportPropertyModel::Reload, Qt::QueuedConnection);
    connect(&m_document, &TReportDesignDocument::Changed, this, &TReportPropertyModel::Reload, Qt::QueuedConnection);
    // Called directly because the queued connections act only after a signal; the table has its
    // rows as soon as it is constructed.
    Reload();
}

// Resolves the remembered selection to pointers, afresh on each call, so that no pointer is kept
// across an edit of the definition. Objects take precedence over a band, and a band over the page.
QVector<TReportPropertyModel::Target> TReportPropertyModel::targets() const
{
    TReportDefinition &definition = m_document.Definition();
    TReportPage &page = m_document.Page();
    QVector<Target> found;
    if (!m_objectNames.isEmpty()) {
        // A name that no longer exists is passed over. This can happen between a change to the
        // document and the queued Reload.
        for (const QString &name : m_objectNames)
            if (TReportObject *object = definition.FindObject(name))
                found.append({&definition, &page, m_document.BandOf(name), object});
        // Returned even when empty: falling through to the page would hand a target without an
        // object to getters that dereference it.
        return found;
    }
    if (!m_bandName.isEmpty()) {
        if (TReportBand *band = page.FindBand(m_bandName))
            found.append({&definition, &page, band, nullptr});
        // Likewise, a band that has gone gives no targets, because the band rows cannot read a
        // target whose band is null.
        return found;
    }
    // With nothing selected the page itself is the one target, with band and object both null.
    return {{&definition, &page, nullptr, nullptr}};
}

// Rebuilds the rows from the document's selection. The names must be refreshed before targets() is
// called, because it reads them, and everything happens between beginResetModel and endResetModel
// so that views drop their old indexes.
void TReportPropertyModel::Reload()
{
    beginResetModel();
    m_properties.clear();
    m_objectNames.clear();
    m_bandName.clear();
    for (const QString &name : m_document.SelectedObjects())
        if (m_document.Definition().FindObject(name))
            m_objectNames.append(name);
    // The selected band counts only when no selected object was found, and only if the current
    // page has it; otherwise m_bandName stays empty and the page rows are shown.
    if (m_objectNames.isEmpty() && m_document.Page().FindBand(m_document.SelectedBand()))
        m_bandName = m_document.SelectedBand();
    const QVector<Target> all = targets();
    // The first target decides which family of rows is shown, as objects, bands and pages are
    // never mixed in one list of targets.
    const Target first = all.value(0);
    if (first.object) {
        m_properties = objectProperties();
        // Rows for one kind of object appear only if every selected object is of that kind. Two
        // memos show the memo rows; a memo with a line shows just the rows common to all objects.
        auto allOf = [&](TReportObjectKind kind) {
            return std::all_of(all.begin(), all.end(), [&](const Target &t) { return t.object->Kind() == kind; });
        };
        if (allOf(TReportObjectKind::Memo))
            m_properties += memoProperties();
        if (allOf(TReportObjectKind::Line))
            m_properties += lineProperties();
        if (allOf(TReportObjectKind::Picture))
            m_properties += pictureProperties(m_document.Report().DataSourceNames());
        // Names must be unique, so one value cannot be given to several objects at once.
        if (all.size() > 1)
            m_properties.removeIf([](const Property &p) { return p.id == QLatin1String("Nombre"); });
    } else if (first.band) {
        // Candidates for the master band: the bands of the same page except the edited one, which
        // cannot belong to itself.
        QStringList bands;
        for (const auto &band : first.page->bands)
            if (band.get() != first.band)
                bands.append(band->name);
        m_properties = bandProperties(m_document.Report().DataSourceNames(), bands);
    } else {
        m_properties = pageProperties();
    }
    endResetModel();
}

// Looks a row up by its fixed id rather than its caption. The result is -1 when the current
// selection has no such row, as with "Texto" while a band is selected.
int TReportPropertyModel::RowOf(const QString &id) const
{
    for (qsizetype i = 0; i < m_properties.size(); ++i)
        if (m_properties[i].id == id)
            return static_cast<int>(i);
    return -1;
}

// Sets a value by property id through the same path as an edit in the table, with the same checks
// and error handling. An id without a row gives false and changes nothing.
bool TReportPropertyModel::SetValue(const QString &id, const QVariant &value)
{
    const int row = RowOf(id);
    return row >= 0 && setData(index(row, ColValue), value, Qt::EditRole);
}

// The value shared by all targets, or an invalid QVariant when they differ. Widths of 20 and 20
// give 20; 20 and 35 give an invalid value, shown as an empty cell or a half-ticked box. No
// targets also gives an invalid value.
QVariant TReportPropertyModel::commonValue(const Property &property) const
{
    QVariant common;
    bool firstOne = true;
    for (const Target &target : targets()) {
        const QVariant value = property.get(target);
        if (firstOne)
            common = value;
        else if (value != common)
            return {};
        firstOne = false;
    }
    return common;
}

// A valid parent has no rows: this is a flat table, and Qt asks the same question of every cell.
int TReportPropertyModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_properties.size());
}

int TReportPropertyModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TReportPropertyModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_properties.size())
        return {};
    const Property &property = m_properties[index.row()];
    // The three custom roles are answered before the column is looked at, so they work from an
    // index in either column.
    if (role == TypeRole)
        return static_cast<int>(property.type);
    if (role == ChoicesRole)
        return property.choices;
    if (role == IdRole)
        return property.id;
    if (index.column() == ColProperty)
        return role == Qt::DisplayRole ? QVariant(property.caption) : QVariant();
    const QVariant value = commonValue(property);
    // A yes/no row is shown by its checkbox alone, so it returns nothing for text roles. An
    // invalid value means the selected targets disagree and gives the partial state.
    if (property.type == Type::Bool) {
        if (role == Qt::CheckStateRole)
            return value.isValid() ? (value.toBool() ? Qt::Checked : Qt::Unchecked) : Qt::PartiallyChecked;
        return {};
    }
    if (role == Qt::DisplayRole || role == Qt::EditRole) {
        // Only the displayed text is rounded: 12.3456 is shown as "12.35", while the edit role
        // returns the full number. A value that differs between targets is invalid and passes on
        // as an empty cell.
        if (property.type == Type::Number && value.isValid())
            return role == Qt::DisplayRole ? QVariant(QString::number(value.toDouble(), 'f', 2)) : value;
        return value;
    }
    // Colour rows also get a swatch beside their text; with no colour, or with differing ones,
    // there is none.
    if (role == Qt::DecorationRole && property.type == Type::Color && value.isValid() && !value.toString().isEmpty())
        return QColor::fromString(value.toString());
    return {};
}

// Applies one edited value to everything selected. It returns false, with no exception leaving it,
// when the cell, the role or the value is refused.
bool TReportPropertyModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.column() != ColValue || index.row() >= m_properties.size())
        return false;
    // A copy rather than a reference, so the caption and the functions remain usable should
    // m_properties be rebuilt before this call ends.
    const Property property = m_properties[index.row()];
    QVariant newValue = value;
    if (property.type == Type::Bool) {
        // A click arrives as a check state and only Checked counts as true; PartiallyChecked
        // becomes false. SetValue uses the edit role instead, where the value is read as a plain
        // bool.
        if (role == Qt::CheckStateRole)
            newValue = value.toInt() == Qt::Checked;
        else if (role != Qt::EditRole)
            return false;
        newValue = newValue.toBool();
    } else if (role != Qt::EditRole) {
        return false;
    }
    // The targets by name, for the definition the change runs on.
    const QStringList objects = m_objectNames;
    // Copied with the object names so that the function passed to Change does not depend on
    // members that Reload clears.
    const QString bandName = m_bandName;
    try {
        // All targets are changed inside a single call to Change, so an edit of several objects is
        // one named change of the document rather than one per object.
        m_document.Change(QStringLiteral("Propiedad: %1").arg(property.caption), [&](TReportDefinition &definition) {
            // The page and the targets are looked up inside the function, from the definition it
            // is given, instead of reusing pointers obtained before the change began.
            TReportPage &page = m_document.Page();
            QVector<Target> all;
            for (const QString &name : objects)
                if (TReportObject *object = definition.FindObject(name))
                    all.append({&definition, &page, m_document.BandOf(name), object});
            if (objects.isEmpty()) {
                // An empty band name means the page is being edited, and a target with a null band
                // is added. A name that is set but not found adds nothing, so band setters never
                // receive a null band.
                TReportBand *band = bandName.isEmpty() ? nullptr : page.FindBand(bandName);
                if (band || bandName.isEmpty())
                    all.append({&definition, &page, band, nullptr});
            }
            for (Target &target : all)
                if (property.get(target).isValid())  // a row of another kind of object: not this one's
                    property.set(target, newValue);
        });
    } catch (...) {
        // Setters report bad input by throwing, and exceptions must not pass through Qt's event
        // handling and view code, so they are handed to the application here and the edit is
        // answered with false.
        Application().HandleException(this);
        return false;
    }
    // No dataChanged is emitted here: the rows are refreshed by the queued Reload that follows the
    // document's signals.
    return true;
}

// Only the value column can be changed. Yes/no rows are checkable but not editable, so they are
// toggled in place and no editor opens over the checkbox.
Qt::ItemFlags TReportPropertyModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == ColValue)
        flags |= m_properties[index.row()].type == Type::Bool ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return flags;
}

QVariant TReportPropertyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return section == ColProperty ? QStringLiteral("Propiedad") : QStringLiteral("Valor");
}

// ---- Editors --------------------------------------------------------------------------------------

QWidget *TReportPropertyDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // The editor is chosen from the row's type, not from the value, which may be invalid when the
    // selected objects differ.
    const auto type = static_cast<TReportPropertyModel::Type>(index.data(TReportPropertyModel::TypeRole).toInt());
    if (type == TReportPropertyModel::Type::Choice) {
        // The combo box is not editable, so the user can pick only texts that are in the row's
        // list, the same texts the setter looks up.
        auto *combo = new QComboBox(parent);
        combo->addItems(index.data(TReportPropertyModel::ChoicesRole).toStringList());
        return combo;
    }
    if (type == TReportPropertyModel::Type::Number) {
        auto *spin = new QDoubleSpinBox(parent);
        // The default limits of number(). Some setters are stricter: 25 can be entered for a frame
        // width, but its setter allows at most 20 and refuses it when the value is written.
        spin->setRange(0.0, 10000.0);
        // Two decimals, as in the table's own display; a value with more is rounded when it is
        // loaded into the box.
        spin->setDecimals(2);
        spin->setSingleStep(0.5);
        return spin;
    }
    // Text and colour rows use Qt's standard editor; a colour is typed as text and interpreted by
    // its setter.
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void TReportPropertyDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The casts recognise the editors made by createEditor; any other widget is left to the base
    // class, here and in setModelData.
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        combo->setCurrentText(index.data(Qt::EditRole).toString());
        return;
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toDouble());
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TReportPropertyDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // The text is written back, not the position in the list, because the setters resolve or
        // store the text itself.
        model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(editor)) {
        // Passes the number rather than the box's text, so the separator and formatting of the
        // user's locale do not reach number().
        model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

} // namespace zelto
