/*
 * Creates the tests' folder on first use in a function static, so the process keeps one path, and
 * resolves fixtures under ZELTO_TEST_SOURCE_DIR.
 */
#include "support/TestEnv.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

namespace zelto::test {

static QTemporaryDir &rootDir()
{
    static QTemporaryDir dir(QDir::tempPath() + "/zelto-test-XXXXXX");
    return dir;
}

QString privateRoot() { return rootDir().path(); }

QString sourceFile(const QString &relative)
{
    const QString base = qEnvironmentVariable("ZELTO_TEST_SOURCE_DIR");
    return QDir(base).filePath("tests/" + relative);
}

} // namespace zelto::test
