/*
 * Tests how Shell turns Windows-style requests into programs to start or addresses to open,
 * without launching anything. A recording launcher keeps each request in programs or urls, and the
 * tests compare those lists with the result that Execute returns. Commands come from the Programas
 * section of the settings file, which is removed around each test, so one without settings sees
 * the defaults.
 */
#include "platform/io/IniFile.h"
#include "platform/io/Shell.h"
#include "platform/io/ZeltoPaths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace zelto;

namespace {

struct Started
{
    QString program;
    QStringList arguments;
    QString folder;
};

//! Records what would run instead of running it.
class ShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both callbacks report success, so a result other than Ok comes from Shell's own checks.
        // They capture this, which is why TearDown must put the previous launcher back before the
        // fixture is destroyed.
        Shell::TLauncher recorder;
        recorder.StartProgram = [this](const QString &p, const QStringList &a, const QString &f) {
            programs.push_back({p, a, f});
            return true;
        };
        recorder.OpenUrl = [this](const QUrl &url) {
            urls.push_back(url);
            return true;
        };
        previous = Shell::SetLauncher(recorder);
        QFile::remove(Shell::SettingsFile());
    }
    void TearDown() override
    {
        Shell::SetLauncher(previous);
        QFile::remove(Shell::SettingsFile());
    }

    Shell::TLauncher previous;
    std::vector<Started> programs;
    std::vector<QUrl> urls;
};

QString makeFile(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    return path;
}

} // namespace

TEST_F(ShellTest, ConfiguredProgramsGetTheirArgumentsAsAList)
{
    TIniFile settings(Shell::SettingsFile());
    settings.WriteString("Programas", "winword.exe", "/bin/echo --writer");
    settings.WriteString("Programas", "Calc.exe", "/bin/true");
    // Blanks and a semicolon would split this name if a shell ever saw it. It has to arrive as one
    // argument, after the --writer taken from the configured command.
    const QString tricky = "/tmp/a b; rm -rf x.docx";
    EXPECT_EQ(Shell::Execute("open", "WinWord.exe", {tricky}), Shell::TResult::Ok);
    EXPECT_EQ(Shell::Execute("", "calc.exe"), Shell::TResult::Ok);
    ASSERT_EQ(programs.size(), 2u);
    EXPECT_EQ(programs[0].program, "/bin/echo");
    EXPECT_EQ(programs[0].arguments, QStringList({"--writer", tricky}));
    EXPECT_EQ(programs[1].program, "/bin/true");
    EXPECT_TRUE(programs[1].arguments.isEmpty());
    EXPECT_TRUE(urls.empty());
}

TEST_F(ShellTest, UnknownOrMissingProgramsAreNotFound)
{
    // A configured program that is not on disk is reported as not found, not handed to the
    // launcher.
    TIniFile(Shell::SettingsFile()).WriteString("Programas", "Calc.exe", "/no/existe/calculadora");
    EXPECT_EQ(Shell::Execute("open", "Calc.exe"), Shell::TResult::NotFound);
    EXPECT_EQ(Shell::Execute("open", "notepad.exe"), Shell::TResult::NotFound);
    // The word processor has neither settings nor a document here, so there is nothing to open.
    EXPECT_EQ(Shell::Execute("open", "winword.exe"), Shell::TResult::NotFound);
    EXPECT_EQ(Shell::Execute("print", "x.pdf"), Shell::TResult::Failed);
    EXPECT_TRUE(programs.empty());
    EXPECT_TRUE(urls.empty());
}

TEST_F(ShellTest, WithoutSettingsTheWordProcessorIsTheDocumentsHandler)
{
    const QString doc = makeFile(ZeltoPaths::Root() + "/Plantillas/carta.docx");
    // The quotes that Windows callers put around a path are removed before the file is looked up.
    EXPECT_EQ(Shell::Execute("open", "winword.exe", {"\"" + doc + "\""}), Shell::TResult::Ok);
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], QUrl::fromLocalFile(doc));
    EXPECT_EQ(Shell::Execute("open", "winword.exe", {"/no/existe.docx"}), Shell::TResult::NotFound);
}

TEST_F(ShellTest, DocumentsOpenWithTheDesktopHandler)
{
    const QString help = makeFile(ZeltoPaths::Root() + "/Ayuda/Ayudas/nomina.chm");
    // The path differs in case from the file on disk and still has to find it under the root.
    EXPECT_EQ(Shell::Execute("open", "C:\\Zelto\\Ayuda\\ayudas\\NOMINA.chm"), Shell::TResult::Ok);
    // A network path becomes an smb address and is passed on without looking for the file, unlike
    // local paths.
    EXPECT_EQ(Shell::Execute("open", "\\\\srv\\docs\\Ayudas\\nomina.chm"), Shell::TResult::Ok);
    EXPECT_EQ(Shell::Execute("open", "https://example.org/ayuda"), Shell::TResult::Ok);
    EXPECT_EQ(Shell::Execute("open", "C:\\Zelto\\Ayuda\\falta.chm"), Shell::TResult::NotFound);
    EXPECT_EQ(Shell::Execute("open", "C:\\Zelto\\..\\..\\etc\\passwd"), Shell::TResult::NotFound);
    // Three of the five requests reach the launcher; the missing file and the path that climbs out
    // with two dots do not.
    ASSERT_EQ(urls.size(), 3u);
    EXPECT_EQ(urls[0], QUrl::fromLocalFile(help));
    EXPECT_EQ(urls[1].toString(), "smb://srv/docs/Ayudas/nomina.chm");
    EXPECT_EQ(urls[2].toString(), "https://example.org/ayuda");
    EXPECT_TRUE(programs.empty());
}

TEST_F(ShellTest, TheCalculatorDefaultsToOneOnThePath)
{
    // The outcome depends on the machine, so the test asks Shell which program it found and holds
    // Execute to that same answer.
    const QStringList program = Shell::ProgramFor("Calc.exe");
    if (program.isEmpty()) {
        EXPECT_EQ(Shell::Execute("open", "Calc.exe"), Shell::TResult::NotFound);
    } else {
        EXPECT_EQ(Shell::Execute("open", "Calc.exe"), Shell::TResult::Ok);
        ASSERT_EQ(programs.size(), 1u);
        EXPECT_EQ(programs[0].program, program.first());
    }
}
