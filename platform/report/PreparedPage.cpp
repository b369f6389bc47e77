/*
 * Answers questions about a finished page by collecting pointers to its items, which stay valid
 * only while the item list is unchanged.
 */
#include "platform/report/PreparedPage.h"

#include <algorithm>

namespace zelto {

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
