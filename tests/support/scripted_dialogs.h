// A Dialogs responder for tests: each box must match the next scripted step
// (kind, title, text) and gets the scripted answer; any other box fails the test.
#pragma once

#include "toolkit/dialogs.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

namespace test {

enum class BoxKind { Message, YesNo, Deletion, YesNoCancel, ConfirmYesNoCancel, Input, OpenFile, OpenFiles, SaveFile, Folder, ChooseList };

struct Step {
    BoxKind kind;
    QString title;
    QString text;              // message/question text, input prompt, file-box preset; "*" matches any
    tk::Answer answer = tk::Answer::Ok;
    QStringList result;        // input text, chosen file(s) or folder; empty = cancel
    int choice = -1;           // ChooseList
};

struct Seen {
    BoxKind kind;
    QString title;
    QString text;
    QStringList items;         // ChooseList rows; file boxes: the pattern
};

class ScriptedDialogs : public tk::Dialogs {
public:
    std::deque<Step> script;
    std::vector<Seen> seen;

    void message(const QString &title, const QString &text, tk::Icon) override;
    tk::Answer askYesNo(const QString &title, const QString &text) override;
    tk::Answer confirmDeletion(const QString &title, const QString &text) override;
    tk::Answer askYesNoCancel(const QString &title, const QString &text, tk::Icon) override;
    tk::Answer confirmYesNoCancel(const QString &title, const QString &text, tk::Icon) override;
    QString input(const QString &title, const QString &prompt, const QString &preset) override;
    QString openFile(const QString &title, const QString &preset, const QString &pattern) override;
    QStringList openFiles(const QString &title, const QString &preset, const QString &pattern) override;
    QString saveFile(const QString &title, const QString &preset, const QString &pattern) override;
    QString chooseFolder(const QString &title) override;
    int chooseFromList(const QString &title, const QStringList &items) override;

private:
    Step next(BoxKind kind, const QString &title, const QString &text, const QStringList &items = {});
};

// Installs a fresh responder for the life of the object and checks at the end
// that the whole script was used.
class DialogScript {
public:
    DialogScript();
    ~DialogScript();
    DialogScript &message(const QString &title, const QString &text);
    DialogScript &yesNo(const QString &title, const QString &text, bool yes);
    // A question that opens with "Non" focused.
    DialogScript &deletion(const QString &title, const QString &text, bool yes);
    DialogScript &yesNoCancel(const QString &title, const QString &text, tk::Answer answer);
    // A Yes/No/Cancel question that opens with "Non" focused.
    DialogScript &confirmYesNoCancel(const QString &title, const QString &text, tk::Answer answer);
    DialogScript &input(const QString &title, const QString &prompt, const QString &answer);
    DialogScript &openFile(const QString &title, const QString &file);
    DialogScript &openFiles(const QString &title, const QStringList &files);
    DialogScript &saveFile(const QString &title, const QString &preset, const QString &file);
    DialogScript &folder(const QString &title, const QString &folder);
    DialogScript &choose(const QString &title, int choice);
    ScriptedDialogs &responder() { return *current_; }

private:
    ScriptedDialogs *current_;
    std::unique_ptr<tk::Dialogs> previous_;
};

}  // namespace test
