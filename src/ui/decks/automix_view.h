// The automix list control: the queue's entries, one row each; the entry on air reads
// "en cours" first.
#pragma once

// Fills the list again from the queue.
void RefreshAutomixView();
// Every turn: fills it again when the entries changed since, or the entry on air did
// (then the selected row stays).
void ShowAutomixChanges();
