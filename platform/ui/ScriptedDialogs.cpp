/*
 * Takes the reply to each dialog request from the front of a queue the test filled beforehand.
 * Message boxes and dialogs both end in answer(), which picks the reply and records what was
 * shown. Save, open and folder requests draw on one queue of names, and print and page set-up on
 * one queue of callables, so a test must queue those in the order the code will ask. An empty
 * queue means a cancel, except for messages.
 */
#include "platform/ui/ScriptedDialogs.h"

namespace zelto {

QStringList ScriptedDialogs::Texts() const
{
    QStringList texts;
    for (const Shown &s : m_shown)
        texts << s.text;
    return texts;
}

void ScriptedDialogs::Clear()
{
    m_shown.clear();
    m_answers.clear();
    m_files.clear();
    m_colors.clear();
    m_dates.clear();
    m_datesAsked = 0;
    m_printers.clear();
    m_printersAsked = m_pageSetupsAsked = m_lastPageOffered = 0;
    m_fileDialogs.clear();
    m_unanswered = 0;
}

// The reply is written into the record before it is stored, so Messages() pairs each text with its
// answer. With only mrNo queued and two questions offering Yes and No, the first returns mrNo, the
// second mrYes, and Unanswered() grows by 1.
int ScriptedDialogs::answer(Shown shown, int firstButtonAnswer)
{
    if (m_answers.empty()) {
        ++m_unanswered;
        shown.answer = firstButtonAnswer;
    } else {
        shown.answer = m_answers.front();
        m_answers.pop_front();
    }
    m_shown.push_back(shown);
    return shown.answer;
}

static int firstButtonOf(TMsgDlgButtons buttons)
{
    if (buttons & mbOK) return mrOk;
    if (buttons & mbYes) return mrYes;
    if (buttons & mbAbort) return mrAbort;
    if (buttons & mbRetry) return mrRetry;
    if (buttons & mbNo) return mrNo;
    if (buttons & mbCancel) return mrCancel;
    return mrOk;
}

int ScriptedDialogs::MessageBox(const QString &text, const QString &caption, int flags)
{
    Shown s;
    s.kind = Shown::Box;
    s.text = text;
    s.caption = caption;
    s.icon = IconOfFlags(flags);
    s.buttons = ButtonsOfFlags(flags);
    // mr... and ID... share their values, so the first button's answer serves both kinds.
    return answer(s, firstButtonOf(s.buttons));
}

int ScriptedDialogs::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgButtons buttons)
{
    Shown s;
    s.kind = Shown::Dlg;
    s.text = text;
    s.icon = IconOfType(type);
    s.buttons = buttons;
    return answer(s, firstButtonOf(buttons));
}

QString ScriptedDialogs::nextFile()
{
    if (m_files.empty())
        return QString();
    QString name = m_files.front();
    m_files.pop_front();
    return name;
}

QString ScriptedDialogs::SaveFileName(const TFileDialogOptions &options)
{
    m_fileDialogs.push_back(options);
    const QString name = nextFile();
    // An empty name must stay empty: with an extension added it would no longer read as a cancel.
    return name.isEmpty() ? name : WithDefaultExtension(name, options.DefaultExt);
}

QString ScriptedDialogs::OpenFileName(const TFileDialogOptions &options)
{
    m_fileDialogs.push_back(options);
    return nextFile();
}

QString ScriptedDialogs::FolderName(const QString &, const QString &) { return nextFile(); }

std::optional<QColor> ScriptedDialogs::ChooseColor(const QColor &)
{
    if (m_colors.empty())
        return std::nullopt;
    const QColor c = m_colors.front();
    m_colors.pop_front();
    // The invalid colour has already left the queue, so a scripted cancel uses up its turn.
    if (!c.isValid())
        return std::nullopt;
    return c;
}

bool ScriptedDialogs::ChoosePrinter(QPrinter &printer, int lastPage)
{
    ++m_printersAsked;
    m_lastPageOffered = lastPage;
    if (m_printers.empty())
        return false;
    const auto answer = std::move(m_printers.front());
    m_printers.pop_front();
    // An empty std::function counts as a cancel; calling it would throw.
    return answer && answer(printer);
}

bool ScriptedDialogs::PageSetup(QPrinter &printer)
{
    ++m_pageSetupsAsked;
    if (m_printers.empty())
        return false;
    const auto answer = std::move(m_printers.front());
    m_printers.pop_front();
    return answer && answer(printer);
}

std::optional<QDate> ScriptedDialogs::ChooseDate(const QDate &, const QString &)
{
    ++m_datesAsked;
    if (m_dates.empty())
        return std::nullopt;
    const QDate d = m_dates.front();
    m_dates.pop_front();
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// m_dialogs is declared first and so is set before m_scope takes ownership of the same object.
ScriptedDialogScope::ScriptedDialogScope()
    : m_dialogs(new ScriptedDialogs), m_scope(std::unique_ptr<IDialogService>(m_dialogs))
{
}

} // namespace zelto
