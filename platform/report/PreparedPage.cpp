#include "platform/report/PreparedPage.h"

#include <algorithm>

namespace zelto {

QRectF PictureTarget(const TPreparedItem &item)
{
    QRectF target = item.rect;
    if (item.image.isNull())
        return target;
    if (item.sizing == TPictureSizing::KeepAspect) {
        const QSizeF fitted = QSizeF(item.image.size()).scaled(target.size(), Qt::KeepAspectRatio);
        const QPointF offset = item.center ? QPointF((target.width() - fitted.width()) / 2, (target.height() - fitted.height()) / 2)
                                           : QPointF();
        target = QRectF(target.topLeft() + offset, fitted);
    } else if (item.sizing == TPictureSizing::Original) {
        // An image's own size is read at 96 dots per inch, as screens show it.
        target = QRectF(target.topLeft(), QSizeF(item.image.size()) * (25.4 / 96.0));
    }
    return target;
}

double TextTop(const TPreparedItem &item)
{
    const double inner = item.rect.height() - 2 * item.gapY;
    const double textHeight = item.lines.size() * item.lineHeight;
    double top = item.rect.top() + item.gapY;
    if (item.vertAlign == TVertAlign::Center)
        top += (inner - textHeight) / 2;
    else if (item.vertAlign == TVertAlign::Bottom)
        top += inner - textHeight;
    return top;
}

QStringList TPreparedPage::Texts() const
{
    QVector<const TPreparedItem *> texts;
    for (const TPreparedItem &item : items)
        if (item.kind == TPreparedItem::Kind::Text)
            texts.append(&item);
    std::stable_sort(texts.begin(), texts.end(), [](const TPreparedItem *a, const TPreparedItem *b) {
        // qFuzzyCompare is relative and hardly ever matches near zero; adding 1.0 lets tops of 0
        // and 1e-14 count as one line, ordered by left edge.
        if (!qFuzzyCompare(a->rect.top() + 1.0, b->rect.top() + 1.0))
            return a->rect.top() < b->rect.top();
        return a->rect.left() < b->rect.left();
    });
    QStringList result;
    for (const TPreparedItem *item : texts)
        result.append(item->text);
    return result;
}

QVector<const TPreparedItem *> TPreparedPage::ItemsOf(const QString &objectName) const
{
    QVector<const TPreparedItem *> found;
    for (const TPreparedItem &item : items)
        if (item.objectName.compare(objectName, Qt::CaseInsensitive) == 0)
            found.append(&item);
    return found;
}

} // namespace zelto
