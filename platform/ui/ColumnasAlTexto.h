#pragma once
// Columns as wide as their texts: a tree or a table whose names must be read whole (a report manager's
// tree, a designer's data, a field list) gets every column as wide as its widest heading or item, over
// all its rows, not only those in sight; the view scrolls sideways when they do not fit.

class QAbstractItemView;

namespace zelto {

//! Sizes each column of `vista` to its widest text (heading and items, every row, collapsed ones too),
//! and again whenever its model is reset or gets rows.
void ColumnasAlTexto(QAbstractItemView &vista);

} // namespace zelto
