/*
 * Checks how Windows-style paths are turned into paths under the Zelto root. Map confines its
 * result to the root and throws EInOutError otherwise, while Resolve also lets native absolute
 * paths through. Expected values are built from Root(), which depends on the ZELTO_ROOT
 * environment variable, and some tests create files there because matching looks at what exists on
 * disk.
 */
#include "platform/core/Exceptions.h"
#include "platform/io/ZeltoPaths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

// WriteOnly creates the file, or empties one that is already there.
void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

} // namespace

TEST(ZeltoPaths, RootComesFromTheSetting)
{
    EXPECT_EQ(ZeltoPaths::Root(), QDir::cleanPath(qEnvironmentVariable("ZELTO_ROOT")));
    const QByteArray saved = qgetenv("ZELTO_ROOT");
    qunsetenv("ZELTO_ROOT");
    EXPECT_EQ(ZeltoPaths::Root(), QDir::home().filePath("Zelto"));
    // The environment belongs to the whole process, so the value is put back for the tests that
    // follow. The checks above are EXPECT, not ASSERT, so a failure still reaches this line.
    qputenv("ZELTO_ROOT", saved);
}

TEST(ZeltoPaths, MapsWindowsPathsUnderTheRoot)
{
    const QString root = ZeltoPaths::Root();
    struct Case { const char *windows; QString expected; };
    const Case cases[] = {
        {"C:\\Zelto\\Version\\Nuevo.ini", root + "/Version/Nuevo.ini"},
        {"c:\\zelto\\Consultas\\", root + "/Consultas"},
        {"C:/Zelto/Ayuda/a.html", root + "/Ayuda/a.html"},
        {"\\Zelto\\Version\\x.ini", root + "/Version/x.ini"},
        {"Version\\x.ini", root + "/Version/x.ini"},
        {"C:\\Zelto", root},
        {"C:\\Zelto\\.\\Version\\\\x.ini", root + "/Version/x.ini"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ZeltoPaths::Map(QString::fromUtf8(c.windows)), c.expected) << c.windows;
}

TEST(ZeltoPaths, MatchesExistingPartsCaseInsensitively)
{
    const QString root = ZeltoPaths::Root();
    touch(root + "/Version/Textos.ini");
    EXPECT_EQ(ZeltoPaths::Map("C:\\Zelto\\Version\\Textos.ini"), root + "/Version/Textos.ini");
    EXPECT_EQ(ZeltoPaths::Map("c:\\Zelto\\Version\\textos.ini"), root + "/Version/Textos.ini");
    EXPECT_EQ(ZeltoPaths::Map("C:\\ZELTO\\VERSION\\TEXTOS.INI"), root + "/Version/Textos.ini");
    // A part that does not exist keeps its spelling, and so does everything after it.
    EXPECT_EQ(ZeltoPaths::Map("C:\\Zelto\\version\\Nada\\Textos.ini"), root + "/Version/Nada/Textos.ini");
}

// This needs a file system that tells upper and lower case apart; elsewhere both touches would hit
// one file.
TEST(ZeltoPaths, PrefersTheExactSpellingWhenBothExist)
{
    const QString root = ZeltoPaths::Root();
    touch(root + "/Dos/help.ini");
    touch(root + "/Dos/HELP.ini");
    EXPECT_EQ(ZeltoPaths::Map("C:\\Zelto\\Dos\\HELP.ini"), root + "/Dos/HELP.ini");
    EXPECT_EQ(ZeltoPaths::Map("C:\\Zelto\\Dos\\help.ini"), root + "/Dos/help.ini");
}

TEST(ZeltoPaths, RefusesPathsOutsideTheRoot)
{
    // The first path climbs two levels from Consultas, one past the root. Dots padded with spaces
    // count as a climb too, and Zelto must follow the drive directly.
    for (const char *path : {"C:\\Zelto\\Consultas\\..\\..\\etc\\passwd", "..\\x.ini", "C:\\Windows\\win.ini",
                             "C:\\Zelto\\Consultas\\ .. \\x", "D:\\Otro\\Zelto\\x"}) {
        EXPECT_THROW(ZeltoPaths::Map(QString::fromUtf8(path)), EInOutError) << path;
    }
}

TEST(ZeltoPaths, ResolveKeepsNativeAbsolutePaths)
{
    EXPECT_EQ(ZeltoPaths::Resolve("/tmp/a/../b.ini"), "/tmp/b.ini");
    EXPECT_EQ(ZeltoPaths::Resolve("C:\\Zelto\\x.ini"), ZeltoPaths::Root() + "/x.ini");
    EXPECT_EQ(ZeltoPaths::Resolve("Version/x.ini"), ZeltoPaths::Root() + "/Version/x.ini");
    EXPECT_THROW(ZeltoPaths::Resolve("../x.ini"), EInOutError);
}
