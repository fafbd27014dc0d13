#include "settings.h"

#include "app/speech_options.h"
#include "audio/player_state.h"
#include "radio/radio_state.h"
#include "base/file_rewrite.h"
#include "base/ini_format.h"
#include "base/os_services.h"

#include <bit>
#include <cstdint>

QString SettingsFilePath() { return base::DataFolder() + QStringLiteral("/Ondelys.ini"); }

void ReadSettings() {
    std::optional<QByteArray> bytes = base::ReadWholeFile(SettingsFilePath());
    if (!bytes)
        return;
    ini::Document doc(*bytes);
    auto integer = [&](const char *group, const char *key, int missing) {
        auto v = doc.value(group, key);
        return v ? ini::ParseInt(*v) : missing;
    };
    auto real = [&](const char *group, const char *key) {
        auto v = doc.value(group, key);
        return v ? float(ini::ParseFloat(*v)) : 1.0f;
    };
    PlayerState &p = player();
    p.main.device = integer("Player", "DevicePrincipal", 0);
    p.cue.device = integer("Player", "DevicePreecoute", 0);
    p.main.volume = real("Player", "MasterVolume");
    p.cue.volume = real("Player", "Preecoute");
    radio().volume = real("RadioPlayer", "masterradiovolume");
    SpeechOptions &speech = speechOptions();
    speech.endWarningSeconds = EndWarningChoice(integer("Annonces", "AvertissementFin", 0));
    speech.crossfadeNews = integer("Annonces", "AnnoncesEnchainements", 1) != 0;
}

void WriteSettings() {
    const PlayerState &p = player();
    // The text is made again only when a value changed: most turns change nothing, and
    // then cost one stat of the file.
    struct Written {
        QString path;
        int mainDevice, cueDevice;
        float masterVolume, cueVolume, radioVolume;
        int endWarning;
        bool crossfadeNews;
        QByteArray content;
        bool operator==(const Written &o) const {
            // Bitwise, so that a NaN read from a hand-edited file compares equal to itself.
            const auto same = [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); };
            return path == o.path && mainDevice == o.mainDevice && cueDevice == o.cueDevice &&
                   same(masterVolume, o.masterVolume) && same(cueVolume, o.cueVolume) &&
                   same(radioVolume, o.radioVolume) && endWarning == o.endWarning &&
                   crossfadeNews == o.crossfadeNews;
        }
    };
    static Written last{};  // UI thread only
    const SpeechOptions &speech = speechOptions();
    Written now{SettingsFilePath(),        p.main.device,  p.cue.device,  p.main.volume, p.cue.volume, radio().volume,
                speech.endWarningSeconds, speech.crossfadeNews, {}};
    if (now == last) {
        base::WriteIfChanged(now.path, last.content);
        return;
    }
    std::vector<ini::Group> groups = {{QStringLiteral("Player"),
                                       {{QStringLiteral("DevicePrincipal"), QString::number(p.main.device)},
                                        {QStringLiteral("DevicePreecoute"), QString::number(p.cue.device)},
                                        {QStringLiteral("MasterVolume"), ini::FormatFloat(p.main.volume)},
                                        {QStringLiteral("Preecoute"), ini::FormatFloat(p.cue.volume)}}},
                                      {QStringLiteral("RadioPlayer"),
                                       {{QStringLiteral("masterradiovolume"), ini::FormatFloat(radio().volume)}}}};
    // Written only when chosen: a file from before these choices, or one that keeps
    // them as they come, stays as it was.
    ini::Group speechGroup{QStringLiteral("Annonces"), {}};
    if (speech.endWarningSeconds)
        speechGroup.entries.emplace_back(QStringLiteral("AvertissementFin"), QString::number(speech.endWarningSeconds));
    if (!speech.crossfadeNews)
        speechGroup.entries.emplace_back(QStringLiteral("AnnoncesEnchainements"), QStringLiteral("0"));
    if (!speechGroup.entries.empty())
        groups.push_back(std::move(speechGroup));
    now.content = ini::Format(groups);
    base::WriteIfChanged(now.path, now.content);
    last = std::move(now);
}
