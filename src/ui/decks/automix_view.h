// The automix list control: the queue's entries, one row each.
#pragma once

// Fills the list again from the queue.
void RefreshAutomixView();
// Every turn: fills it again when the entries changed since.
void ShowAutomixChanges();
