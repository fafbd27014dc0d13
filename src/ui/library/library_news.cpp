/*
 * Builds the short French sentences that tell the result of an import, a sort or a playlist
 * command; it only returns text, and saying it is left to the callers.
 */
#include "ui/library/library_news.h"

namespace {

// French puts 0 and 1 in the singular: "0 morceau", "1 morceau", "2 morceaux".
QString Counted(int n, const char *singular, const char *plural) {
    // The words are UTF-8 literals with accents, which fromUtf8 keeps intact.
    return QString::number(n) + QLatin1Char(' ') + QString::fromUtf8(n <= 1 ? singular : plural);
}

}  // namespace

QString ImportedNews(int imported, int missing) {
    QString news = Counted(imported, "morceau importé", "morceaux importés");
    if (missing > 0)
        news += QStringLiteral(", ") + Counted(missing, "fichier introuvable", "fichiers introuvables");
    return news;
}

QString SortedNews(const QString &column) {
    static const struct {
        const char *column, *word;
    } words[] = {{"artist", "artiste"}, {"title", "titre"}, {"album", "album"}, {"duration", "durée"}};
    for (const auto &w : words)
        if (column == QLatin1String(w.column))
            return QStringLiteral("Trié par ") + QString::fromUtf8(w.word);
    // A column outside the table still gets a sentence, without naming the order.
    return QStringLiteral("Trié");
}

QString PlaylistCreatedNews(const QString &name) {
    return QStringLiteral("Playlist ") + name + QStringLiteral(" créée");
}

QString PlaylistChosenNews(const QString &name, int tracks) {
    // An empty playlist gives "Matinale, 0 morceau".
    return name + QStringLiteral(", ") + Counted(tracks, "morceau", "morceaux");
}
