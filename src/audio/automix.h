// The automix list: the main player's queue and its automatic advance.
#pragma once

// Every turn of the main loop: hands over to the next entry when 6 s or less remain,
// or stops the last track in its final 0.1 s.
void CheckAutomix();
// Takes back an advance prepared ahead of its mark and not yet heard.
void CancelAutomixAdvance();
void StartAutomixCommand();       // Shift+Enter, with the automix list focused
void CrossfadeNextCommand();      // Ctrl+Enter
void AddSelectionToAutomix();     // Ctrl+J
void AddRowToAutomix(int libraryRow);
void TakeAutomixEntryForMove();   // Ctrl+X
void PutMovedAutomixEntry();      // Ctrl+Shift+V
void CancelAutomixMove();
void ResetAutomixPosition();
void PlayAutomixRow();            // double click in the automix list
void ClearAutomix();
void RefreshAutomixView();
