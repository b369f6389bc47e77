#include "platform/core/Exceptions.h"
#include "platform/io/Registry.h"

#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace zelto;

TEST(Registry, LivesInThePrivateSettingsFolder)
{
    EXPECT_EQ(TRegistry::FileName(), qEnvironmentVariable("XDG_CONFIG_HOME") + "/zelto/registry.ini");
}

TEST(Registry, HandOffValueIsReadAndOverwritten)
{
    TRegistry reg;
    EXPECT_FALSE(reg.KeyExists("ZxCkuJknuUjy"));
    // Opening without the create flag fails on an absent key and must not create it; the next call
    // does.
    EXPECT_FALSE(reg.OpenKey("ZxCkuJknuUjy", false));
    EXPECT_TRUE(reg.OpenKey("ZxCkuJknuUjy", true));
    reg.WriteString("CusVerK", "\"valor\" con comillas");
    reg.CloseKey();

    TRegistry other;
    ASSERT_TRUE(other.KeyExists("zxckujknuujy"));
    // A leading backslash starts from the root, and names match in any case.
    ASSERT_TRUE(other.OpenKey("\\ZxCkuJknuUjy", false));
    EXPECT_TRUE(other.ValueExists("CusVerK"));
    EXPECT_EQ(other.ReadString("cusverk"), "\"valor\" con comillas");
    // An empty value is still a value: it reads the same as a missing one, but ValueExists tells
    // them apart.
    other.WriteString("CusVerK", "");
    EXPECT_EQ(other.ReadString("CusVerK"), "");
    EXPECT_TRUE(other.ValueExists("CusVerK"));
    EXPECT_EQ(other.ReadString("Nada"), "");

    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(TRegistry::FileName()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the registry must be private to its owner";
}

TEST(Registry, KeysNestAndValuesDelete)
{
    TRegistry reg;
    ASSERT_TRUE(reg.OpenKey("Software\\Zelto\\", true));
    // Without a leading backslash the key opens below the current one.
    ASSERT_TRUE(reg.OpenKey("Nomina", true));
    EXPECT_EQ(reg.CurrentPath(), "Software\\Zelto\\Nomina");
    reg.WriteString("Ruta", "x");
    EXPECT_TRUE(reg.KeyExists("\\Software\\Zelto\\Nomina"));
    EXPECT_TRUE(reg.DeleteValue("Ruta"));
    EXPECT_FALSE(reg.DeleteValue("Ruta"));
    EXPECT_FALSE(reg.ValueExists("Ruta"));
    reg.WriteString("Otra", "y");
    EXPECT_TRUE(reg.DeleteKey("\\Software\\Zelto\\Nomina"));
    EXPECT_FALSE(reg.KeyExists("\\Software\\Zelto\\Nomina"));
    EXPECT_THROW(reg.WriteString("Suelta", "z"), EInOutError);  // the deleted key closed
}
