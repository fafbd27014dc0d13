#include "automix.h"

// The automix queue comes with the player work still to come; until then these do nothing.
void CheckAutomix() {}
void StartAutomixCommand() {}
void CrossfadeNextCommand() {}
void AddSelectionToAutomix() {}
void TakeAutomixEntryForMove() {}
void PutMovedAutomixEntry() {}
void CancelAutomixMove() {}
void ResetAutomixPosition() {}
void PlayAutomixRow() {}
void ClearAutomix() {}
