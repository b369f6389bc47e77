#pragma once
#include <QString>

namespace zelto::test {

//! Folder private to this test binary (removed at exit): the Zelto root, settings and runtime files live here.
QString privateRoot();

//! Path to a file under the source tree's tests folder (fixtures shipped with the project).
QString sourceFile(const QString &relative);

} // namespace zelto::test
