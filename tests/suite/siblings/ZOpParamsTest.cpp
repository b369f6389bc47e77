/*
 * Tests a library that hands one text value from a writer to a reader through a file in the
 * runtime folder. Reading consumes the value and removes the file, so the order of calls matters
 * in every test. When the runtime folder is unset, open to others or relative, a private folder
 * under /tmp is used instead.
 */
#include "platform/io/DynLib.h"
#include "suite/siblings/BstrText.h"
#include "suite/siblings/ZOpParams.h"
#include "support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace zelto;

namespace {

using GetParamsFn = BSTR (*)();
using SetParamsFn = int32_t (*)(BSTR);

//! The hand-off library as a module reaches it: loaded by its Windows name.
class ZOpParamsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(lib.Load()) << lib.ErrorString().toStdString();
        get = lib.Function<GetParamsFn>("GetParams");
        set = lib.Function<SetParamsFn>("SetParams");
        ASSERT_NE(get, nullptr);
        ASSERT_NE(set, nullptr);
    }

    // SetParams answers 1 on success; the string stays ours and is freed here.
    bool store(const QString &value)
    {
        BSTR b = QStringToBstr(value);
        const bool ok = set(b) == 1;
        SysFreeString(b);
        return ok;
    }
    QString take()
    {
        BSTR b = get();
        const QString value = BstrToQString(b);
        SysFreeString(b);
        return value;
    }
    // This check also consumes: a waiting value is lost, so call it after take, not before.
    bool pending()
    {
        BSTR b = get();
        const bool any = b != nullptr;
        SysFreeString(b);
        return any;
    }

    DynLib lib{"ZOpParams.dll"};
    GetParamsFn get = nullptr;
    SetParamsFn set = nullptr;
};

unsigned modeOf(const QString &path)
{
    struct stat st {};
    // Mode 0 stands for a missing file, which fails any comparison with an expected mode.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & 0777;
}

//! Points XDG_RUNTIME_DIR elsewhere for one test.
class RuntimeDir
{
public:
    explicit RuntimeDir(const QByteArray &value) : m_saved(qgetenv("XDG_RUNTIME_DIR"))
    {
        // A null value removes the variable, whereas an empty one would leave it set to nothing.
        if (value.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", value);
    }
    // Restores the folder even when an ASSERT leaves the test early.
    ~RuntimeDir() { qputenv("XDG_RUNTIME_DIR", m_saved); }

private:
    QByteArray m_saved;
};

} // namespace

TEST_F(ZOpParamsTest, AValueIsHandedOverOnce)
{
    ASSERT_TRUE(store(QString::fromUtf8("sesión 42;menú")));
    const QString file = qEnvironmentVariable("XDG_RUNTIME_DIR") + "/zelto-ZOpParams";
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(take(), QString::fromUtf8("sesión 42;menú"));
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(pending());
}

TEST_F(ZOpParamsTest, ANewValueReplacesAndAnEmptyOneClears)
{
    ASSERT_TRUE(store("uno"));
    ASSERT_TRUE(store("dos"));
    EXPECT_EQ(take(), "dos");
    ASSERT_TRUE(store("tres"));
    // Storing an empty text succeeds and discards the waiting "tres"; a null string is accepted
    // too.
    ASSERT_TRUE(store(""));
    EXPECT_FALSE(pending());
    EXPECT_EQ(set(nullptr), 1);
}

TEST_F(ZOpParamsTest, FallsBackToAPrivateTemporaryFolder)
{
    const QString fallback = QString("/tmp/zelto-%1").arg(::geteuid());
    // A runtime folder that others can enter is not used.
    const QString open = test::privateRoot() + "/abierto";
    QDir().mkpath(open);
    // Set explicitly because the umask limits what mkpath grants.
    QFile::setPermissions(open, QFileDevice::Permissions(0x7777));
    for (const QByteArray &runtime : {QByteArray(), QFile::encodeName(open), QByteArray("relativo")}) {
        // Lives for one round, so the original folder is back before the last check.
        RuntimeDir env(runtime);
        ASSERT_TRUE(store("aparte")) << runtime.constData();
        EXPECT_EQ(modeOf(fallback), 0700u);
        EXPECT_EQ(modeOf(fallback + "/zelto-ZOpParams"), 0600u);
        EXPECT_FALSE(QFile::exists(open + "/zelto-ZOpParams"));
        EXPECT_EQ(take(), "aparte");
    }
    EXPECT_FALSE(pending());  // the private runtime folder holds nothing of those
}
