/*
 * Gives the paper measures and the fixed texts that stand for the report enumerations in the saved
 * form. The functions are stateless switches that don't depend on each other. A value outside an
 * enumeration gives an empty result instead of an error.
 */
#include "platform/report/ReportTypes.h"

namespace zelto {

// The sizes are upright whatever the page's orientation, so a landscape page needs width and
// height exchanged by the caller. Letter is 8.5 x 11 inches: 8.5 * 25.4 = 215.9 and 11 * 25.4 =
// 279.4.
QSizeF PaperSizeMm(TPaperSize paper)
{
    switch (paper) {
    case TPaperSize::A4: return {210.0, 297.0};
    case TPaperSize::Letter: return {215.9, 279.4};
    case TPaperSize::Legal: return {215.9, 355.6};
    case TPaperSize::Custom: break;
    }
    // A default QSizeF has sides of -1, not 0, so a caller should test isEmpty() rather than
    // compare with zero.
    return {};
}

// The switch has no default label, so a compiler that checks enum switches can point out a new
// kind that was given no name.
QString BandKindName(TBandKind kind)
{
    switch (kind) {
    case TBandKind::ReportTitle: return QStringLiteral("ReportTitle");
    case TBandKind::PageHeader: return QStringLiteral("PageHeader");
    case TBandKind::ColumnHeader: return QStringLiteral("ColumnHeader");
    case TBandKind::GroupHeader: return QStringLiteral("GroupHeader");
    case TBandKind::MasterData: return QStringLiteral("MasterData");
    case TBandKind::DetailData: return QStringLiteral("DetailData");
    case TBandKind::GroupFooter: return QStringLiteral("GroupFooter");
    case TBandKind::ColumnFooter: return QStringLiteral("ColumnFooter");
    case TBandKind::ReportSummary: return QStringLiteral("ReportSummary");
    case TBandKind::PageFooter: return QStringLiteral("PageFooter");
    }
    return {};
}

QString PaperSizeName(TPaperSize paper)
{
    switch (paper) {
    case TPaperSize::A4: return QStringLiteral("A4");
    case TPaperSize::Letter: return QStringLiteral("Letter");
    case TPaperSize::Legal: return QStringLiteral("Legal");
    case TPaperSize::Custom: return QStringLiteral("Custom");
    }
    return {};
}

QString OrientationName(TPageOrientation orientation)
{
    // Whatever isn't Landscape is named Portrait, so unlike the other names this one is never
    // empty.
    return orientation == TPageOrientation::Landscape ? QStringLiteral("Landscape") : QStringLiteral("Portrait");
}

QString HorzAlignName(THorzAlign align)
{
    switch (align) {
    case THorzAlign::Left: return QStringLiteral("Left");
    case THorzAlign::Center: return QStringLiteral("Center");
    case THorzAlign::Right: return QStringLiteral("Right");
    case THorzAlign::Justify: return QStringLiteral("Justify");
    }
    return {};
}

QString VertAlignName(TVertAlign align)
{
    switch (align) {
    case TVertAlign::Top: return QStringLiteral("Top");
    case TVertAlign::Center: return QStringLiteral("Center");
    case TVertAlign::Bottom: return QStringLiteral("Bottom");
    }
    return {};
}

// These texts follow the enumerators' spelling, but renaming an enumerator must leave its text
// alone, because stored definitions hold the text.
QString StretchModeName(TStretchMode mode)
{
    switch (mode) {
    case TStretchMode::None: return QStringLiteral("None");
    case TStretchMode::Stretch: return QStringLiteral("Stretch");
    case TStretchMode::MaxHeight: return QStringLiteral("MaxHeight");
    }
    return {};
}

QString PictureSizingName(TPictureSizing sizing)
{
    switch (sizing) {
    case TPictureSizing::Stretch: return QStringLiteral("Stretch");
    case TPictureSizing::KeepAspect: return QStringLiteral("KeepAspect");
    case TPictureSizing::Original: return QStringLiteral("Original");
    }
    return {};
}

// None is written out as a word, so it differs from the empty text of an unknown kind.
QString DisplayFormatKindName(TDisplayFormatKind kind)
{
    switch (kind) {
    case TDisplayFormatKind::None: return QStringLiteral("None");
    case TDisplayFormatKind::Number: return QStringLiteral("Number");
    case TDisplayFormatKind::DateTime: return QStringLiteral("DateTime");
    }
    return {};
}

} // namespace zelto
