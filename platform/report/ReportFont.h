#pragma once
// The font of a text cell, as the definition stores it (size in points).

#include <QColor>
#include <QFont>
#include <QString>

namespace zelto {

struct TReportFont
{
    QString name = QStringLiteral("Arial");
    double size = 10.0;  //!< points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = Qt::black;

    //! The Qt font for measuring and painting; without hinting, so that a line breaks the same on every device.
    QFont ToQFont() const
    {
        QFont font(name);
        font.setPointSizeF(size);
        font.setBold(bold);
        font.setItalic(italic);
        font.setUnderline(underline);
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setKerning(false);
        // No ligatures either: a PDF reader would copy or search "fi" as one sign.
        font.setStyleStrategy(QFont::PreferNoShaping);
        return font;
    }

    bool operator==(const TReportFont &) const = default;
};

} // namespace zelto
