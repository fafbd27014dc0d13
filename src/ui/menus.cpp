/*
 * Builds the main window's menu bar and its keyboard shortcuts from constant tables. A menu item
 * and a shortcut are tied only by carrying the same command number, so either can exist without
 * the other. CreateMainMenus() adds the first menus and all the shortcuts, and AppendLateMenus()
 * adds the last menus in a separate call, which leaves the caller room to add others in between.
 * AddMenus() turns the tables into toolkit calls for both.
 */
#include "main_window.h"

#include "toolkit/windows.h"
#include "ui/ids.h"

#include <vector>

namespace {

// Markers that stand in an entry's command field in place of a command number. Real commands must
// therefore never be 0, -1 or -2, or AddMenus() would take them for structure and create no item.
constexpr int kSeparator = 0;
constexpr int kSubMenuStart = -1;
constexpr int kSubMenuEnd = -2;

// One line of a menu, read in order. `text` is null for a separator and for the end of a submenu,
// where AddMenus() does not read it; a submenu's start and a command both need it.
struct Entry {
    int command;
    const char *text;
};

struct Menu {
    const char *title;
    std::vector<Entry> entries;
};

// The key written after the tab in a text is only a label here; the working key comes from
// kShortcuts. Changing one means changing the other: command 45 shows "Alt+Flèche Gauche" and has
// its own row there with Alt and Left. Some commands, such as the sorts 70 to 73, have no key. The
// accented texts are decoded as UTF-8, so the source must stay in that encoding.
const std::vector<Menu> kMenus = {
    {"Fichier",
     {{11, "Nouvelle Bibliothèque...\tCtrl+N"},
      {13, "&Charger une nouvelle Bibliothèque Musiquale...\tCtrl+O"},
      {17, "&Ouvrir un Dossier Contenant des fichiers musicaux...\tShift+Ctrl+O"},
      {16, "&Importer un fichier audio .MP3 , M4a, WAV, OGG...\tCtrl+I"},
      {kSeparator, nullptr},
      {kSubMenuStart, "Playlists..."},
      {12, "&Nouvelle Playlist...\tCtrl+Shift+N"},
      {15, "&Importer une Playlist .M3U...\tCtrl+Shift+i"},
      {19, "&Exporter une PlayList...\tCtrl+Shift+E"},
      {kSubMenuEnd, nullptr},
      {14, "&Sauver la Bibliothèque...\tCtrl+S"},
      {27, "&Quitter"},
      {kSeparator, nullptr}}},
    {"édition",
     {{59, "&Coller des fichiers Multi-media depuis l'explorateur Windows...\tCtrl+V"},
      {60, "&Déplacer des fichier dans la liste Automix...\tCtrl+X"},
      {61, "&Coller le fichier déplacé à l'emplacement voulu dans la liste Automix...\tCtrl+Shift+V"},
      {35, "&Supprimer un fichier de la Bibliothèque...\tDELETE"},
      {36, "&Supprimer une playlist...\tCTRL+DELETE"},
      {kSeparator, nullptr}}},
    {"Affichage",
     {{70, "&Trier par artiste...."},
      {71, "&Trier par Titre...."},
      {72, "&Trier par Album...."},
      {73, "&Trier par Durée...."},
      {kSeparator, nullptr}}},
    {"Lecture",
     {{40, "&Lancer la lecture simple :\tEnter..."},
      {41, "&Lancer la lecture avec crossfader...\tMaj+Enter..."},
      {42, "&Crossfade vers le morceau suivant...\tCTRL+Enter..."},
      {44, "&Escape : Stop la lecture en cours ..."},
      {45, "&Reculer de 5 Secondes dans le morceau En cours...\tAlt+Flèche Gauche"},
      {46, "&Avancer de 5 Secondes dans le morceau en cours...\tAlt+Flèche Droite"},
      {47, "&Haugmenter le volume principal de 5  Pourcent...\tAlt+Flèche Haut"},
      {48, "&Diminuer le volume principal de5 Pourcent...\tAlt+Flèche Bas"},
      {kSeparator, nullptr},
      {kSubMenuStart, "Pré-écoute..."},
      {43, "& : lance ou arrête la Préécoute...\tCtrl+P"},
      {49, "&Reculer de 5 Secondes dans le morceau Préécoute En cours...\tAlt+Shift+Flèche Gauche"},
      {50, "&Avancer de 5 Secondes dans le morceau Préécoute en cours...\tAlt+Shift+Flèche Droite"},
      {51, "&Haugmenter le volume de la Préécoute de 5  Pourcent...\tAlt+Shift+Flèche Haut"},
      {52, "&Diminuer le volume de la Préécoute de5 Pourcent...\tAlt+Shift+Flèche Bas"},
      {kSubMenuEnd, nullptr},
      {kSeparator, nullptr}}},
    {"Streaming Radio", {{1, "&Ouvrir la fenêtre de la Radio."}, {kSeparator, nullptr}}},
};

// Kept out of kMenus because these are added by a later call of their own, AppendLateMenus().
const std::vector<Menu> kLateMenus = {
    {"Gestion  audio", {{25, "&Sortie audio, volume, Balance."}, {kSeparator, nullptr}}},
    {"A Propos", {{7053, "&Info et mise à jour du programme..."}}},
};

// A key with its modifiers, and the command number it sends, the same number as in the menu tables
// when the command also has an item.
struct Shortcut {
    QKeyCombination key;
    int command;
};

constexpr Qt::KeyboardModifiers kAltShift = Qt::AltModifier | Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Each key combination appears once, so no key stands for two commands. Keys that differ only by
// their modifiers are separate rows: Delete alone is 35 and Ctrl+Delete is 36. Commands 31 to 34,
// 53 and 3000 have no item in the menus above and are reached from here by key alone.
const Shortcut kShortcuts[] = {
    {QKeyCombination(Qt::Key_Up), 31},
    {QKeyCombination(Qt::Key_Down), 32},
    {QKeyCombination(Qt::Key_Home), 33},
    {QKeyCombination(Qt::Key_End), 34},
    {QKeyCombination(Qt::Key_Delete), 35},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Delete), 36},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Left), 45},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Right), 46},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Up), 47},
    {QKeyCombination(Qt::AltModifier, Qt::Key_Down), 48},
    {QKeyCombination(kAltShift, Qt::Key_Up), 51},
    {QKeyCombination(kAltShift, Qt::Key_Down), 52},
    {QKeyCombination(kAltShift, Qt::Key_Left), 49},
    {QKeyCombination(kAltShift, Qt::Key_Right), 50},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_X), 60},
    {QKeyCombination(kCtrlShift, Qt::Key_V), 61},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_V), 59},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_J), 53},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_Return), 42},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_P), 43},
    {QKeyCombination(Qt::AltModifier, Qt::Key_A), 3000},
    {QKeyCombination(Qt::Key_Return), 40},
    {QKeyCombination(Qt::ShiftModifier, Qt::Key_Return), 41},
    {QKeyCombination(Qt::Key_Escape), 44},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_N), 11},
    {QKeyCombination(kCtrlShift, Qt::Key_N), 12},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_O), 13},
    {QKeyCombination(kCtrlShift, Qt::Key_I), 15},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_I), 16},
    {QKeyCombination(kCtrlShift, Qt::Key_O), 17},
    {QKeyCombination(kCtrlShift, Qt::Key_E), 19},
    {QKeyCombination(Qt::ControlModifier, Qt::Key_S), 14},
};

// `current` is where the next item goes: the menu itself, or the submenu opened last. In
// "Fichier", commands 12, 15 and 19 land in "Playlists...", then the end marker brings `current`
// back to `top`, so 14 lands in "Fichier" again. Only one level is supported, since a submenu
// always hangs from `top` and its end always returns there.
void AddMenus(const std::vector<Menu> &menus) {
    for (const Menu &m : menus) {
        int top = tk::AddMenu(ids::MainWindow, QString::fromUtf8(m.title));
        int current = top;
        for (const Entry &e : m.entries) {
            if (e.command == kSeparator)
                tk::AddMenuSeparator(current);
            else if (e.command == kSubMenuStart)
                current = tk::AddSubMenu(top, QString::fromUtf8(e.text));
            else if (e.command == kSubMenuEnd)
                current = top;
            else
                tk::AddMenuItem(current, e.command, QString::fromUtf8(e.text));
        }
    }
}

}  // namespace

// Reads tables with dynamic initialisation, so it must not be called from another file's static
// initialiser, which could run before they are filled.
void CreateMainMenus() {
    AddMenus(kMenus);
    for (const Shortcut &s : kShortcuts)
        tk::AddShortcut(ids::MainWindow, s.key, s.command);
    // In the search field Home and End edit the text; Up and Down still walk the list.
    tk::LeaveKeysToControl(ids::SearchField, {QKeyCombination(Qt::Key_Home), QKeyCombination(Qt::Key_End)});
}

void AppendLateMenus() { AddMenus(kLateMenus); }
