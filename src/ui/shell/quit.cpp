#include "ui/shell/quit.h"

#include "app/lifecycle.h"
#include "toolkit/dialogs.h"

namespace {

// Yes only: No and Cancel keep the player running. "Non" comes first, since quitting
// silences whatever is on air.
bool QuitAnswered() {
    return tk::dialogs().confirmYesNoCancel(QStringLiteral("Quitter"), QStringLiteral("Voulez-vous réellement quitter ?"),
                                            tk::Icon::Information) == tk::Answer::Yes;
}

}  // namespace

void QuitConfirmation() {
    if (QuitAnswered())
        QuitPlayer();
}

bool CloseConfirmed() { return QuitAnswered(); }
