#pragma once
// Enumerations shared by the report definition, the layout pass and the saved form.

#include <QSizeF>
#include <QString>

namespace zelto {

//! Where a band prints and how often.
enum class TBandKind {
    ReportTitle,   //!< once, at the start of the report
    PageHeader,    //!< at the top of every page
    ColumnHeader,  //!< above the rows of a data band; reprinted on each page while the band runs
    GroupHeader,   //!< when its condition changes between rows of its data band
    MasterData,    //!< once per row of its data set
    DetailData,    //!< once per row of its data set, for every row of its master band
    GroupFooter,   //!< closes the group of its group header
    ColumnFooter,  //!< after the last row of its data band
    ReportSummary, //!< once, after the last row of the report
    PageFooter,    //!< at the bottom of every page
};

enum class TPaperSize { A4, Letter, Legal, Custom };
enum class TPageOrientation { Portrait, Landscape };

enum class THorzAlign { Left, Center, Right, Justify };
enum class TVertAlign { Top, Center, Bottom };

//! How an object's height follows its band when the band stretches.
enum class TStretchMode {
    None,       //!< keeps its designed height
    Stretch,    //!< grows to fit its own text
    MaxHeight,  //!< reaches the bottom of the band (cells of one line keep one height)
};

//! How a picture fills its rectangle.
enum class TPictureSizing { Stretch, KeepAspect, Original };

//! Sides of an object's frame; a combination of these bits.
enum TFrameSide : unsigned {
    FrameNone = 0,
    FrameLeft = 1,
    FrameTop = 2,
    FrameRight = 4,
    FrameBottom = 8,
    FrameAll = 15,
};

//! What a cell's display format reads its values as.
enum class TDisplayFormatKind { None, Number, DateTime };

//! Portrait size of a paper in millimetres (Custom gives an empty size).
QSizeF PaperSizeMm(TPaperSize paper);

//! The designer of the older engine worked in 96-dpi pixels; templates written in those units convert here.
constexpr double PixelsToMm(double pixels) { return pixels * 25.4 / 96.0; }

// Names of the enumerations in the saved form (stable: changing one breaks stored definitions).
QString BandKindName(TBandKind kind);
QString PaperSizeName(TPaperSize paper);
QString OrientationName(TPageOrientation orientation);
QString HorzAlignName(THorzAlign align);
QString VertAlignName(TVertAlign align);
QString StretchModeName(TStretchMode mode);
QString PictureSizingName(TPictureSizing sizing);
QString DisplayFormatKindName(TDisplayFormatKind kind);

//! Whether a band of this kind reads rows from a data set.
inline bool IsDataBand(TBandKind kind) { return kind == TBandKind::MasterData || kind == TBandKind::DetailData; }

} // namespace zelto
