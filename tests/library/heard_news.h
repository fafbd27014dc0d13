// What the screen reader is told while it lives, with the loop's turns run until the news
// that waits for the library list has all been told. A news told while the list's rows are
// still arriving fails the test.
#pragma once

#include <QStringList>

class HeardNews {
public:
    HeardNews();
    ~HeardNews();
    HeardNews(const HeardNews &) = delete;
    HeardNews &operator=(const HeardNews &) = delete;
    // Runs turns until no rows arrive and no news waits (5 s at most); gives every
    // announcement since the start or the last call.
    QStringList told();
};
