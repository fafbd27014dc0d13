/*
 * Stands in for the toolkit's dialog boxes while a test runs. DialogScript installs a
 * ScriptedDialogs and its chained calls queue steps on it. When the code under test opens a box,
 * the matching override passes it to next(), which logs it, takes the front step and hands back
 * the part of the answer that box returns. Steps must be queued before the code that opens their
 * boxes runs, and in the order the boxes will come.
 */
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

namespace test {

namespace {
const char *kindName(BoxKind k) {
    // Indexed by the enumerator's value, so the names must keep the order of BoxKind: Deletion is
    // 2 and gives "yes/no (Non focused)".
    static const char *names[] = {"message", "yes/no", "yes/no (Non focused)", "yes/no/cancel",
                                  "yes/no/cancel (Non focused)", "input", "open file",
                                  "open files", "save file", "folder", "choose list"};
    return names[static_cast<int>(k)];
}
}  // namespace

// The checks are non-fatal: a box that differs from its step still uses that step up and gets its
// answer, so the next box is compared with the next step. The items are only logged in seen, never
// compared.
Step ScriptedDialogs::next(BoxKind kind, const QString &title, const QString &text, const QStringList &items) {
    seen.push_back({kind, title, text, items});
    if (script.empty()) {
        ADD_FAILURE() << "unexpected " << kindName(kind) << " box \"" << title.toStdString() << "\": \""
                      << text.toStdString() << "\"";
        // With no step left the box is answered as cancelled: Cancel, an empty result and choice
        // -1.
        return {kind, title, text, tk::Answer::Cancel, {}, -1};
    }
    Step step = script.front();
    script.pop_front();
    // One side is a std::string so that the names are compared by content, not as pointers.
    EXPECT_EQ(kindName(step.kind), std::string(kindName(kind))) << "box \"" << title.toStdString() << "\"";
    EXPECT_EQ(step.title.toStdString(), title.toStdString());
    if (step.text != "*") {
        EXPECT_EQ(step.text.toStdString(), text.toStdString()) << "box \"" << title.toStdString() << "\"";
    }
    return step;
}

void ScriptedDialogs::message(const QString &title, const QString &text, tk::Icon) {
    next(BoxKind::Message, title, text);
}
tk::Answer ScriptedDialogs::askYesNo(const QString &title, const QString &text) {
    return next(BoxKind::YesNo, title, text).answer;
}
tk::Answer ScriptedDialogs::confirmDeletion(const QString &title, const QString &text) {
    return next(BoxKind::Deletion, title, text).answer;
}
tk::Answer ScriptedDialogs::askYesNoCancel(const QString &title, const QString &text, tk::Icon) {
    return next(BoxKind::YesNoCancel, title, text).answer;
}
tk::Answer ScriptedDialogs::confirmYesNoCancel(const QString &title, const QString &text, tk::Icon) {
    return next(BoxKind::ConfirmYesNoCancel, title, text).answer;
}
// The preset is neither logged nor compared.
QString ScriptedDialogs::input(const QString &title, const QString &prompt, const QString &) {
    Step s = next(BoxKind::Input, title, prompt);
    // value(0) gives a null string when the result list is empty, so a cancelled box needs no case
    // of its own.
    return s.result.value(0);
}
QString ScriptedDialogs::openFile(const QString &title, const QString &preset, const QString &pattern) {
    Step s = next(BoxKind::OpenFile, title, preset, {pattern});
    return s.result.value(0);
}
QStringList ScriptedDialogs::openFiles(const QString &title, const QString &preset, const QString &pattern) {
    return next(BoxKind::OpenFiles, title, preset, {pattern}).result;
}
QString ScriptedDialogs::saveFile(const QString &title, const QString &preset, const QString &pattern) {
    return next(BoxKind::SaveFile, title, preset, {pattern}).result.value(0);
}
QString ScriptedDialogs::chooseFolder(const QString &title) {
    return next(BoxKind::Folder, title, QString()).result.value(0);
}
int ScriptedDialogs::chooseFromList(const QString &title, const QStringList &items) {
    return next(BoxKind::ChooseList, title, QString(), items).choice;
}

DialogScript::DialogScript() {
    auto responder = std::make_unique<ScriptedDialogs>();
    // The raw pointer is taken before the move, which leaves responder null; it is good only while
    // the toolkit keeps this responder.
    current_ = responder.get();
    previous_ = tk::InstallDialogs(std::move(responder));
}

// Leftover steps are read before the previous responder goes back, since current_ owns nothing.
// Nested scripts must end in reverse order for each to restore the right one.
DialogScript::~DialogScript() {
    for (const Step &s : current_->script)
        ADD_FAILURE() << "scripted " << kindName(s.kind) << " box \"" << s.title.toStdString() << "\" never came";
    tk::InstallDialogs(std::move(previous_));
}

DialogScript &DialogScript::message(const QString &title, const QString &text) {
    current_->script.push_back({BoxKind::Message, title, text, tk::Answer::Ok, {}});
    return *this;
}
DialogScript &DialogScript::yesNo(const QString &title, const QString &text, bool yes) {
    current_->script.push_back({BoxKind::YesNo, title, text, yes ? tk::Answer::Yes : tk::Answer::No, {}});
    return *this;
}
DialogScript &DialogScript::deletion(const QString &title, const QString &text, bool yes) {
    current_->script.push_back({BoxKind::Deletion, title, text, yes ? tk::Answer::Yes : tk::Answer::No, {}});
    return *this;
}
DialogScript &DialogScript::yesNoCancel(const QString &title, const QString &text, tk::Answer answer) {
    current_->script.push_back({BoxKind::YesNoCancel, title, text, answer, {}});
    return *this;
}
DialogScript &DialogScript::confirmYesNoCancel(const QString &title, const QString &text, tk::Answer answer) {
    current_->script.push_back({BoxKind::ConfirmYesNoCancel, title, text, answer, {}});
    return *this;
}
DialogScript &DialogScript::input(const QString &title, const QString &prompt, const QString &answer) {
    current_->script.push_back({BoxKind::Input, title, prompt, tk::Answer::Ok, {answer}});
    return *this;
}
DialogScript &DialogScript::openFile(const QString &title, const QString &file) {
    // The preset goes unchecked here, whereas saveFile compares it.
    current_->script.push_back({BoxKind::OpenFile, title, "*", tk::Answer::Ok, {file}});
    return *this;
}
DialogScript &DialogScript::openFiles(const QString &title, const QStringList &files) {
    // An empty list plays a cancelled box.
    current_->script.push_back({BoxKind::OpenFiles, title, "*", tk::Answer::Ok, files});
    return *this;
}
DialogScript &DialogScript::saveFile(const QString &title, const QString &preset, const QString &file) {
    current_->script.push_back({BoxKind::SaveFile, title, preset, tk::Answer::Ok, {file}});
    return *this;
}
DialogScript &DialogScript::folder(const QString &title, const QString &folder) {
    current_->script.push_back({BoxKind::Folder, title, QString(), tk::Answer::Ok, {folder}});
    return *this;
}
DialogScript &DialogScript::choose(const QString &title, int choice) {
    // The empty braces fill result, so that choice lands in the last field.
    current_->script.push_back({BoxKind::ChooseList, title, QString(), tk::Answer::Ok, {}, choice});
    return *this;
}

}  // namespace test
