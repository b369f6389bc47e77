/*
 * Checks how DynLib turns Windows library names into shared object names, finds them and resolves
 * functions by name. The first test needs no library on disk; the loading ones need
 * libZTestSibling.so beside the test program, with a ZTestDoble function that doubles its
 * argument. Quiet calls report failure by false or a null pointer, while the OrFail variants throw
 * EInOutError.
 */
#include "platform/core/Exceptions.h"
#include "platform/io/DynLib.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace zelto;

TEST(DynLib, WindowsNamesMapToSharedObjects)
{
    // The cases cover an upper-case extension, a full Windows path whose folders are dropped, and
    // a name with no extension.
    struct Case { const char *windows, *file; };
    const Case cases[] = {
        {"ZOpError.dll", "libZOpError.so"},
        {"ZOpParams.DLL", "libZOpParams.so"},
        {"C:\\Zelto\\ZOpCorreo.dll", "libZOpCorreo.so"},
        {"ZOprGrafica", "libZOprGrafica.so"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DynLib::LibraryFileName(c.windows), c.file) << c.windows;
    // Order matters here: the program's own folder comes first, and the bare name, which leaves
    // the search to the system loader, comes last.
    const QStringList paths = DynLib::SearchPaths("ZOpError.dll");
    EXPECT_EQ(paths.first(), QCoreApplication::applicationDirPath() + "/libZOpError.so");
    EXPECT_EQ(paths.last(), "libZOpError.so");
}

TEST(DynLib, LoadsBesideTheProgramAndResolvesByName)
{
    DynLib lib("ZTestSibling.dll");
    ASSERT_TRUE(lib.Load()) << lib.ErrorString().toStdString();
    EXPECT_TRUE(lib.IsLoaded());
    EXPECT_EQ(lib.FilePath(), QCoreApplication::applicationDirPath() + "/libZTestSibling.so");
    auto answer = lib.Function<int (*)(int)>("ZTestDoble");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(21), 42);
    EXPECT_EQ(lib.Resolve("NoExiste"), nullptr);
    try {
        lib.ResolveOrFail("NoExiste");
        FAIL();
    } catch (const EInOutError &e) {
        EXPECT_TRUE(e.Message().contains("ZTestSibling.dll")) << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains("\"NoExiste\""));
    }
    lib.Release();
    EXPECT_FALSE(lib.IsLoaded());
    // After Release a lookup gives null again, and the same object can be loaded a second time.
    EXPECT_EQ(lib.Resolve("ZTestDoble"), nullptr);
    EXPECT_TRUE(lib.Load());
}

TEST(DynLib, AMissingLibrarySaysWhich)
{
    DynLib lib("ZNoInstalada.dll");
    EXPECT_FALSE(lib.Load());
    EXPECT_TRUE(lib.ErrorString().startsWith("No fue posible cargar la librería \"ZNoInstalada.dll\" (libZNoInstalada.so)"))
        << lib.ErrorString().toStdString();
    EXPECT_THROW(lib.LoadOrFail(), EInOutError);
    EXPECT_THROW(lib.ResolveOrFail("X"), EInOutError);
    EXPECT_EQ(lib.Resolve("X"), nullptr);
}

TEST(DynLib, ReleasingOneHandleKeepsTheOthersLoaded)
{
    DynLib first("ZTestSibling.dll");
    ASSERT_TRUE(first.Load());
    {
        DynLib second("ZTestSibling.dll");
        ASSERT_TRUE(second.Load());
        // Release gives up one handle's hold; the code must stay mapped for first, whose function
        // is called below.
        second.Release();
    }
    EXPECT_TRUE(first.IsLoaded());
    auto answer = first.Function<int (*)(int)>("ZTestDoble");
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(2), 4);
}
