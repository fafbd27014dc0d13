// The automix list's commands: they read the list and the library view, change the
// queue, and show what came of it.
#pragma once

void StartAutomixCommand();       // Shift+Enter, with the automix list focused
void CrossfadeNextCommand();      // Ctrl+Enter
void AddSelectionToAutomix();     // Ctrl+J
void AddRowToAutomix(int libraryRow);
void TakeAutomixEntryForMove();   // Ctrl+X
void PutMovedAutomixEntry();      // Ctrl+Shift+V
void RemoveSelectedAutomixEntries();  // Delete, with the automix list focused
void PlayAutomixRow();            // double click in the automix list
// The "Vider la liste Auto-Mix" button: asks first when the list holds more than one entry.
void ClearAutomix();
// Empties the list without a question.
void EmptyAutomixList();
