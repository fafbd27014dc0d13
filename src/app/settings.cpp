#include "app/settings.h"

#include "app/display_options.h"
#include "app/speech_options.h"
#include "app/window_shape.h"
#include "audio/player_state.h"
#include "audio/track_marks.h"
#include "radio/radio_state.h"
#include "base/file_rewrite.h"
#include "base/ini_format.h"
#include "base/os_services.h"

#include <algorithm>
#include <optional>
#include <vector>

QString SettingsFilePath() { return base::DataFolder() + QStringLiteral("/Ondelys.ini"); }

namespace {

using Value = std::optional<QString>;  // nothing: the key is missing, or left out

int IntegerOr(const Value &value, int missing) { return value ? ini::ParseInt(*value) : missing; }
float VolumeOf(const Value &value) { return value ? float(ini::ParseFloat(*value)) : 1.0f; }
Value Integer(int value) { return QString::number(value); }
Value Volume(float value) { return ini::FormatFloat(value); }
// The window's values, once the user has sized it.
Value KeptShape(Value value) {
    return keptWindowShape().width > 0 && keptWindowShape().height > 0 ? value : Value();
}

// One setting: its place in the file, how it is read into the parts' state, and how it is
// written from it. A setting written as nothing is left out of the file, so a file from
// before a choice, or one that keeps it as it comes, stays as it was; a group with nothing
// to write is left out too.
struct Setting {
    const char *group;
    const char *key;
    void (*read)(const Value &value);
    Value (*write)();
};

const Setting kSettings[] = {
    {"Player", "DevicePrincipal", [](const Value &v) { player().main.device = IntegerOr(v, 0); },
     [] { return Integer(player().main.device); }},
    {"Player", "DevicePreecoute", [](const Value &v) { player().cue.device = IntegerOr(v, 0); },
     [] { return Integer(player().cue.device); }},
    {"Player", "MasterVolume", [](const Value &v) { player().main.volume = VolumeOf(v); },
     [] { return Volume(player().main.volume); }},
    {"Player", "Preecoute", [](const Value &v) { player().cue.volume = VolumeOf(v); },
     [] { return Volume(player().cue.volume); }},
    {"RadioPlayer", "masterradiovolume", [](const Value &v) { radio().volume = VolumeOf(v); },
     [] { return Volume(radio().volume); }},
    {"Annonces", "AvertissementFin",
     [](const Value &v) { speechOptions().endWarningSeconds = EndWarningChoice(IntegerOr(v, 0)); },
     [] { return speechOptions().endWarningSeconds ? Integer(speechOptions().endWarningSeconds) : Value(); }},
    {"Annonces", "AnnoncesEnchainements", [](const Value &v) { speechOptions().crossfadeNews = IntegerOr(v, 1) != 0; },
     [] { return speechOptions().crossfadeNews ? Value() : Value(QStringLiteral("0")); }},
    // The automix's choices: written only once they differ from their defaults.
    {"AutoMix", "SauterSilences", [](const Value &v) { automixChoices().skipSilences = IntegerOr(v, 1) != 0; },
     [] { return automixChoices().skipSilences ? Value() : Value(QStringLiteral("0")); }},
    {"AutoMix", "VolumeEgalise", [](const Value &v) { automixChoices().levelLoudness = IntegerOr(v, 0) != 0; },
     [] { return automixChoices().levelLoudness ? Value(QStringLiteral("1")) : Value(); }},
    // The look: written only once it differs from what a first start shows.
    {"Affichage", "Zoom", [](const Value &v) { displayOptions().zoomPercent = ZoomChoice(IntegerOr(v, 100)); },
     [] { return displayOptions().zoomPercent != 100 ? Integer(displayOptions().zoomPercent) : Value(); }},
    {"Affichage", "ContrasteEleve",
     [](const Value &v) {
         // Any other number, as older files never wrote, is light on dark.
         const int n = IntegerOr(v, 0);
         displayOptions().contrast = v ? std::optional<ContrastChoice>(n == 0   ? ContrastChoice::Off
                                                                        : n == 2 ? ContrastChoice::DarkOnLight
                                                                                 : ContrastChoice::LightOnDark)
                                       : std::nullopt;
     },
     [] {
         const std::optional<ContrastChoice> chosen = displayOptions().contrast;
         return chosen ? Integer(int(*chosen)) : Value();
     }},
    // The main window as the user sized it; nothing while it keeps the size it opens with.
    {"Fenetre", "Largeur", [](const Value &v) { keptWindowShape().width = std::max(0, IntegerOr(v, 0)); },
     [] { return KeptShape(Integer(keptWindowShape().width)); }},
    {"Fenetre", "Hauteur", [](const Value &v) { keptWindowShape().height = std::max(0, IntegerOr(v, 0)); },
     [] { return KeptShape(Integer(keptWindowShape().height)); }},
    {"Fenetre", "Agrandie", [](const Value &v) { keptWindowShape().maximised = IntegerOr(v, 0) != 0; },
     [] { return KeptShape(Integer(keptWindowShape().maximised ? 1 : 0)); }},
};

QByteArray Format(const std::vector<Value> &values) {
    std::vector<ini::Group> groups;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString group = QString::fromLatin1(kSettings[i].group);
        if (!values[i])
            continue;
        if (groups.empty() || groups.back().name != group)
            groups.push_back({group, {}});
        groups.back().entries.emplace_back(QString::fromLatin1(kSettings[i].key), *values[i]);
    }
    return ini::Format(groups);
}

}  // namespace

void ReadSettings() {
    const std::optional<QByteArray> bytes = base::ReadWholeFile(SettingsFilePath());
    if (!bytes)
        return;
    const ini::Document doc(*bytes);
    for (const Setting &setting : kSettings)
        setting.read(doc.value(QString::fromLatin1(setting.group), QString::fromLatin1(setting.key)));
}

std::optional<QString> WriteSettings() {
    // The file's text is made again only when a value written changed: most turns change
    // nothing, and then cost one stat of the file. UI thread only.
    static QString lastPath;
    static std::vector<Value> lastValues;
    static QByteArray lastContent;
    const QString path = SettingsFilePath();
    std::vector<Value> values;
    values.reserve(std::size(kSettings));
    for (const Setting &setting : kSettings)
        values.push_back(setting.write());
    if (path != lastPath || values != lastValues) {
        lastContent = Format(values);
        lastPath = path;
        lastValues = std::move(values);
    }
    if (std::optional<QString> reason = base::WriteIfChanged(path, lastContent))
        return base::SaveFailureText(*reason, QStringLiteral("des réglages"));
    return std::nullopt;
}
