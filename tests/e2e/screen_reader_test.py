#!/usr/bin/python3
"""The player as a screen-reader user meets it: a real AT-SPI client reads the main window,
its menus and boxes, and drives it with keys. Run inside scripts/test-env/desktop-session.sh.
Usage: screen_reader_test.py PATH_TO_ONDELYS"""
import os
import subprocess
import sys

import pyatspi

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import atspi_client  # noqa: E402
from atspi_client import app_of, check, find, finish, pump, private_home, wait_for, walk  # noqa: E402

BINARY = sys.argv[1]


def exit_code(process, timeout=15):
    try:
        return process.wait(timeout)
    except subprocess.TimeoutExpired:
        return None


def dialog(app, title, timeout=10):
    """A box of the app: Qt exposes message boxes as alerts, other boxes as dialogs."""
    return wait_for(lambda: app and (find(app, pyatspi.ROLE_DIALOG, title) or find(app, pyatspi.ROLE_ALERT, title)),
                    timeout)


def press(keysym, modifiers=0):
    atspi_client.press(keysym, modifiers)
    pump(0.3)


def type_text(text):
    atspi_client.type_text(text)
    pump(0.3)


def click(button):
    action = button.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    action.doAction(names.index("Press") if "Press" in names else 0)
    pump(0.3)


def close_box(title):
    """Does what a window manager does for the close box: sends WM_DELETE_WINDOW."""
    import ctypes
    x = ctypes.cdll.LoadLibrary("libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 4
    x.XFetchName.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_char_p)]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XFlush.argtypes = [ctypes.c_void_p]
    dpy = x.XOpenDisplay(None)

    def windows(w):
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        kids, n = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        x.XQueryTree(dpy, w, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(kids), ctypes.byref(n))
        for i in range(n.value):
            yield kids[i]
            yield from windows(kids[i])

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("l", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]
    sent = 0
    for w in windows(x.XDefaultRootWindow(dpy)):
        name = ctypes.c_char_p()
        if x.XFetchName(dpy, w, ctypes.byref(name)) and name.value == title.encode():
            ev = ClientMessage(type=33, window=w, message_type=x.XInternAtom(dpy, b"WM_PROTOCOLS", 0), format=32)
            ev.l[0] = x.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
            x.XSendEvent(dpy, w, 0, 0, ctypes.byref(ev))
            sent += 1
    x.XFlush(dpy)
    return sent


SHIFT_MASK, CONTROL_MASK, RETURN = 1, 4, 0xff0d
home, env = private_home("ondelys-a11y-")
first = subprocess.Popen([BINARY], env=env, cwd=home)
second = third = fourth = None
try:
    app = wait_for(lambda: app_of(first.pid), 30)
    check(app is not None, "the player appears on the accessibility bus")
    if app is None:
        desktop = pyatspi.Registry.getDesktop(0)
        print("on the bus:", [(a.name, a.get_process_id()) for a in
                              (desktop.getChildAtIndex(i) for i in range(desktop.childCount)) if a is not None],
              "player running:", first.poll() is None, "pid", first.pid)
        sys.exit(1)
    frame = wait_for(lambda: find(app, pyatspi.ROLE_FRAME, "Ondelys Version 1.2"), 20)
    check(frame is not None, "main window 'Ondelys Version 1.2'")

    settings = os.path.join(home, "data", "Ondelys", "Ondelys.ini")
    check(wait_for(lambda: os.path.exists(settings), 10) is not None, "settings file written at the first turn")
    with open(settings, "rb") as f:
        check(f.read() == b"\xef\xbb\xbf\r\n[Player]\r\nDevicePrincipal = -1\r\nDevicePreecoute = -1\r\n"
              b"MasterVolume = 1.000000\r\nPreecoute = 1.000000\r\n[RadioPlayer]\r\nmasterradiovolume = 1.000000\r\n",
              "first start: BOM, empty line and the seven lines")

    lists = (pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE)
    expected = [
        (pyatspi.ROLE_PUSH_BUTTON, "Vider la liste Auto-Mix"),
        (pyatspi.ROLE_TEXT, "Lecture en cours"),
        (pyatspi.ROLE_LIST, "Bibliothèque"),
        (pyatspi.ROLE_TEXT, "Recherche"),
        (lists, "Bibliothèque musicale"),
        (lists, "Playlist Automix"),
        (pyatspi.ROLE_CHECK_BOX, "Activer effets"),
        (pyatspi.ROLE_COMBO_BOX, "Carte son principal"),
        (pyatspi.ROLE_COMBO_BOX, "Préécoute"),
        (pyatspi.ROLE_LABEL, "00:00"),
    ]
    controls = list(walk(frame))
    for roles, name in expected:
        roles = roles if isinstance(roles, tuple) else (roles,)
        check(any(a.getRole() in roles and a.name == name for a in controls), "control %r found by name and role" % name)
    library = next((a for a in controls if a.name == "Bibliothèque musicale"), None)
    if library is not None:
        table = library.queryTable()
        check([table.getColumnDescription(c) for c in range(table.nColumns)] == ["Artiste", "Titre", "Album", "Durée"],
              "library list announces its column headers")

    bar = find(frame, pyatspi.ROLE_MENU_BAR)
    menus = [bar.getChildAtIndex(i) for i in range(bar.childCount)] if bar else []
    check([m.name for m in menus] == ["Fichier", "édition", "Affichage", "Lecture", "Streaming Radio", "Annonces",
                                      "Gestion  audio", "A Propos"], "eight menus in order")
    items = {}
    for m in menus:
        entries = [a for a in walk(m) if a.getRole() == pyatspi.ROLE_MENU_ITEM][1:]
        items[m.name] = [e.name for e in entries]
    all_names = [n for names in items.values() for n in names]
    check(len(all_names) == 58, "every menu entry is exposed (%d)" % len(all_names))
    check(all("\t" not in n for n in all_names), "no menu entry reaches the screen reader with a tab")
    check(items.get("Fichier", [""])[0] == "Nouvelle Bibliothèque... Ctrl+N", "entries read as label and key name")
    check("Supprimer une playlist... CTRL+DELETE" in items.get("édition", []), "édition entries with their key names")
    check("Info et mise à jour du programme..." in items.get("A Propos", []), "A Propos entry")

    # A screen-reader user creates a playlist from the keyboard alone.
    search = find(frame, pyatspi.ROLE_TEXT, "Recherche")
    search.queryComponent().grabFocus()
    pump(0.3)
    press(ord("n"), CONTROL_MASK | SHIFT_MASK)
    box = dialog(app, "Nouvelle playlist")
    check(box is not None, "Ctrl+Shift+N opens the box 'Nouvelle playlist'")
    if box is not None:
        check(find(box, pyatspi.ROLE_LABEL, "Nom de la playlist :") is not None, "the box asks 'Nom de la playlist :'")
        type_text("Rock")
        press(RETURN)
        selector = find(frame, pyatspi.ROLE_LIST, "Bibliothèque")
        names = lambda: [selector.getChildAtIndex(i).name for i in range(selector.childCount)]
        check(wait_for(lambda: "Rock" in names(), 10) is not None,
              "the playlist selector lists the new playlist")

    # Qt's own buttons speak French.
    fichier = menus[0] if menus else None
    quit_item = find(fichier, pyatspi.ROLE_MENU_ITEM, "Quitter") if fichier else None
    check(quit_item is not None, "menu entry 'Quitter'")
    if quit_item is not None:
        click(quit_item)
        question = dialog(app, "Quitter")
        check(question is not None, "'Quitter' asks first")
        if question is not None:
            buttons = [a.name for a in walk(question) if a.getRole() == pyatspi.ROLE_PUSH_BUTTON]
            check(sorted(buttons) == ["Annuler", "Non", "Oui"], "question buttons read Oui, Non, Annuler: %r" % buttons)
            check(any(a.name == "Voulez-vous réellement quitter ?" for a in walk(question)), "the question's text")
            click(find(question, pyatspi.ROLE_PUSH_BUTTON, "Non"))
            pump(0.5)
            check(first.poll() is None, "answering Non keeps the player running")

    # A second instance says so and ends with code 0 while the first runs on.
    second = subprocess.Popen([BINARY], env=env, cwd=home)
    other = wait_for(lambda: app_of(second.pid), 30)
    box = dialog(other, "Lecteur", 20)
    check(box is not None, "a second instance shows the box 'Lecteur'")
    if box is not None:
        check(any(a.name == "Le lecteur est déjà en cours d'exécution." for a in walk(box)), "with its text")
        click(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    code = exit_code(second)
    check(code == 0, "the second instance ends with code 0 (%r)" % code)
    check(first.poll() is None, "the first instance runs on")

    library = os.path.join(home, "data", "Ondelys", "bibliotheque.db")

    def library_closed(road):
        left = [f for f in (library + "-wal", library + "-shm") if os.path.exists(f)]
        check(left == [], "%s leaves the library closed: %r left behind" % (road, left))

    # Quitting for real.
    if quit_item is not None:
        click(quit_item)
        question = dialog(app, "Quitter")
        if question is not None:
            click(find(question, pyatspi.ROLE_PUSH_BUTTON, "Oui"))
        code = exit_code(first)
        check(code == 0, "Oui ends the player with code 0 (%r)" % code)
        library_closed("Quitter")

    # The close box asks the same question, "Non" first: quitting silences what is on air.
    third = subprocess.Popen([BINARY], env=env, cwd=home)
    app = wait_for(lambda: (lambda a: a and find(a, pyatspi.ROLE_FRAME, "Ondelys Version 1.2") and a)(app_of(third.pid)),
                   30)
    check(app is not None, "the player starts again")
    check(close_box("Ondelys Version 1.2") == 1, "the close box is used")
    question = dialog(app, "Quitter")
    check(question is not None, "the close box asks first")
    if question is not None:
        check(any(a.name == "Voulez-vous réellement quitter ?" for a in walk(question)), "the close box's question")
        focused = [a.name for a in walk(question)
                   if a.getRole() == pyatspi.ROLE_PUSH_BUTTON and a.getState().contains(pyatspi.STATE_FOCUSED)]
        check(focused == ["Non"], "the question opens on Non: %r" % focused)
        click(find(question, pyatspi.ROLE_PUSH_BUTTON, "Oui"))
    code = exit_code(third)
    check(code == 0, "Oui after the close box ends the player with code 0 (%r)" % code)
    library_closed("the close box")

    # A data folder that cannot hold the library: the player says so and starts all the same.
    blocked = dict(env, XDG_DATA_HOME=os.path.join(home, "blocked"))
    open(os.path.join(home, "blocked"), "w").close()
    fourth = subprocess.Popen([BINARY], env=blocked, cwd=home)
    target = wait_for(lambda: app_of(fourth.pid), 30)
    box = dialog(target, "Erreur", 15)
    check(box is not None, "an unusable data folder is reported once")
    if box is not None:
        check(any(a.name.startswith("Impossible d'ouvrir la bibliothèque : ") for a in walk(box)),
              "in French: %r" % [a.name for a in walk(box)])
        click(find(box, pyatspi.ROLE_PUSH_BUTTON, "OK"))
    check(wait_for(lambda: find(app_of(fourth.pid), pyatspi.ROLE_FRAME, "Ondelys Version 1.2"), 20)
          is not None, "the player starts without its data folder")
    check(close_box("Ondelys Version 1.2") == 1, "and closes")
    question = dialog(target, "Quitter")
    if question is not None:
        click(find(question, pyatspi.ROLE_PUSH_BUTTON, "Oui"))
    code = exit_code(fourth)
    check(code == 0, "ending with code 0 (%r)" % code)
finally:
    for p in (first, second, third, fourth):
        if p is not None and p.poll() is None:
            p.kill()

sys.exit(finish("screen reader"))
