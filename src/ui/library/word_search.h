// Finding tracks by any word of their artist, title or album, from the search field, and the
// way back to the whole list.
#pragma once

// Ctrl+F: the rows holding each word of the search field replace the list's, the first of them
// selected; "N résultats" and that row are told without moving the focus. With nothing in the
// field, the focus goes there; when no row holds the words, the list stays as it was.
void WordSearchCommand();
// Ctrl+Shift+F: every row again, on the track that was selected among the results.
void WholeListCommand();
