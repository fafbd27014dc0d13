// The automix list and its crossfade.
#pragma once

void CheckAutomix();
void StartAutomixCommand();       // Shift+Enter, with the automix list focused
void CrossfadeNextCommand();      // Ctrl+Enter
void AddSelectionToAutomix();     // Ctrl+J
void TakeAutomixEntryForMove();   // Ctrl+X
void PutMovedAutomixEntry();      // Ctrl+Shift+V
void CancelAutomixMove();
void ResetAutomixPosition();
void PlayAutomixRow();            // double click in the automix list
void ClearAutomix();
