// The automix list: the main player's queue and its automatic advance.
#pragma once

#include "audio/automix_list.h"
#include "base/counted.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Every turn of the main loop: hands over to the next entry when 6 s or less remain,
// or stops the last track in its final 0.1 s. What the window is to show of it goes to
// the decks' display (now-playing text, clock, news).
void CheckAutomix();
// Takes back an advance prepared ahead of its mark and not yet heard.
void CancelAutomixAdvance();

// The queue, for its view; its cursor moves with the commands.
const AutomixList &AutomixEntries();
// Counts the changes of the entries: the view is filled again after each.
const base::ChangeCount &AutomixChanges();
// The entry last started; -1 before any and after a clear, so that the first entry comes
// next. It follows its entry when the entries move.
int AutomixPosition();
// The entry the main player has on air (playing or paused), -1 when it plays none of them.
int AutomixOnAirRow();
// The main player's remaining time at which the automatic advance starts the next
// entry's crossfade (6 s before the end of its sound, or of the file when it is not
// measured or silences are not skipped); none when no entry follows the position and the
// track plays to its end.
std::optional<double> AutomixHandoverSeconds();

// The entry that comes next and how it will come in: cold (at full level at the handover)
// or faded in; unmeasured (or the choice off) it fades in as always.
struct AutomixNext {
    TrackEntry entry;
    enum Start { Unmeasured, Cold, Faded } start = Unmeasured;
};
std::optional<AutomixNext> AutomixNextEntry();

// What starting an entry did; `news` is what the screen reader hears of a started one.
struct EntryStart {
    // Unreadable: the file is there but the engine cannot open it; the track before plays on.
    enum Result { None, FileMissing, Unreadable, Started } result = None;
    QString news;
};
// The entry at `row` starts with a crossfade and becomes the position; a file without a
// byte starts nothing.
EntryStart StartAutomixEntry(int row);
// The entry after the position, at once.
EntryStart CrossfadeToNextEntry();

// Right after the cursor, its tags read from the library; the cursor then ends on the last entry.
void AddToAutomix(const QString &path);
// Remembers the entry at `row` for a later PutAutomixEntry; a row outside forgets it.
// False when nothing was taken.
bool TakeAutomixEntry(int row);
// The remembered entry moves before the entry at `target` (after the last when there is
// none). Returns the row it then has, -1 when nothing moved.
int PutAutomixEntry(int target);
// Deletes the entries at `rows` (in any order; rows outside are passed over) and gives
// them, first to last. The main player plays on; when it had one of them on air, the
// entry that followed it comes next.
std::vector<TrackEntry> RemoveAutomixEntries(std::vector<int> rows);
// No entries, no position; the now-playing field reads "Aucun fichier" and the clock "00:00".
void EmptyAutomix();
void CancelAutomixMove();
// The position goes back before the first entry (a paste of files into the library).
void ResetAutomixPosition();
