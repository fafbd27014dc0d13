#!/usr/bin/python3
"""The player's face on the session bus, as a desktop's media keys and sound menu use it:
playerctl and busctl drive it while keys are pressed in the window, and every signal it sends
is recorded in order. Run inside scripts/test-env/desktop-session.sh (a private bus).
Usage: mpris_test.py PATH_TO_ONDELYS ENGINE_FIXTURES_DIR"""
import json
import math
import os
import shutil
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import pyatspi  # noqa: E402
from gi.repository import Gio, GLib  # noqa: E402
from atspi_client import app_of, check, find, finish, press, private_home, pump, wait_for, walk  # noqa: E402
from orca_session import (ALT, ALT_KEY, CONTROL, DOWN, HOME, LEFT, RETURN, RIGHT, SHIFT, SPACE, TAB,  # noqa: E402
                          offer_files)

BINARY, FIXTURES = sys.argv[1], sys.argv[2]
NAME, PATH = "org.mpris.MediaPlayer2.ondelys", "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)


def make_track(folder, name, artist, title, seconds, frequency):
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=%d:sample_rate=44100:duration=%d" % (frequency, seconds), "-ac", "2",
                    "-metadata", "artist=" + artist, "-metadata", "title=" + title, "-metadata",
                    "album=Album " + artist, os.path.join(folder, name)], check=True)


def serve(args):
    """A test server that prints "PORT <n>" first."""
    process = subprocess.Popen([sys.executable] + args, stdout=subprocess.PIPE, text=True)
    return process, int(process.stdout.readline().split()[1])


def run(*args):
    """A command's exit code and its output, both streams."""
    done = subprocess.run(list(args), stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=30)
    return done.returncode, done.stdout.strip()


def playerctl(*args):
    return run("playerctl", "-p", "ondelys", *args)


def get_all(interface):
    reply = bus.call_sync(NAME, PATH, "org.freedesktop.DBus.Properties", "GetAll", GLib.Variant("(s)", (interface,)),
                          None, Gio.DBusCallFlags.NONE, 5000, None)
    return dict(reply.unpack()[0])


def properties():
    """The player interface's properties but Position, and Position."""
    props = get_all(PLAYER)
    return props, props.pop("Position")


def position():
    return properties()[1]


signals = []


def on_signal(connection, sender, path, interface, member, parameters):
    args = parameters.unpack()
    if member == "PropertiesChanged":
        signals.append(("PropertiesChanged", list(args[1].items())))
    elif member == "Seeked":
        signals.append(("Seeked", args[0]))


def take_signals(settle=0.4):
    """The signals sent since the last call, after letting them arrive."""
    pump(settle)
    taken = signals[:]
    del signals[:]
    return taken


def changed(taken):
    """The names of each PropertiesChanged, in order."""
    return [[name for name, _ in args] for member, args in taken if member == "PropertiesChanged"]


def values(taken, name):
    return [value for member, args in taken if member == "PropertiesChanged" for n, value in args if n == name]


def seeked(taken):
    return [args for member, args in taken if member == "Seeked"]


def rows(frame, name):
    table = next((a for a in walk(frame) if a.name == name), None)
    return table.queryTable().nRows if table is not None else -1


def wait_status(status, timeout=5):
    return wait_for(lambda: properties()[0]["PlaybackStatus"] == status, timeout)


def key(keysym, modifiers=0, settle=0.6):
    press(keysym, modifiers)
    pump(settle)


home, env = private_home("ondelys-mpris-", ("music", "served/download"))
music = os.path.join(home, "music")
make_track(music, "a.mp3", "Aline", "Un", 14, 330)
make_track(music, "b.mp3", "Berger", "Deux", 9, 440)
make_track(music, "c.mp3", "Cuvier", "Trois", 9, 550)
make_track(music, "d.mp3", "Dumas", "Quatre", 9, 660)
settings_folder = os.path.join(home, "data", "Ondelys")
os.makedirs(settings_folder)
settings = os.path.join(settings_folder, "Ondelys.ini")
with open(settings, "wb") as f:
    f.write(b"\xef\xbb\xbf\r\n[Player]\r\nDevicePrincipal = 1\r\nDevicePreecoute = 2\r\n"
            b"MasterVolume = 1.000000\r\nPreecoute = 1.000000\r\n[RadioPlayer]\r\nmasterradiovolume = 1.000000\r\n")
icy, icy_port = serve([os.path.join(HERE, "..", "engine", "icy_server.py"), FIXTURES, "300"])
with open(os.path.join(home, "served/download/radioversion.txt"), "w") as f:
    f.write("1")
with open(os.path.join(home, "served/download/radio.json"), "w") as f:
    json.dump([{"pays": "France", "radios": [{"nom": "Station test",
                                              "url": "http://127.0.0.1:%d/stream" % icy_port}]}], f)
directory, directory_port = serve([os.path.join(HERE, "..", "radio", "directory_server.py"),
                                   os.path.join(home, "served"), "300"])
env["ONDELYS_RADIO_SERVER"] = "127.0.0.1:%d" % directory_port
env["TITLE_PERIOD_S"] = "2"


def name_owner_pid():
    try:
        reply = bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                              "GetConnectionUnixProcessID", GLib.Variant("(s)", (NAME,)),
                              None, Gio.DBusCallFlags.NONE, 2000, None)
        return reply.unpack()[0]
    except Exception:
        return None


def bad_calls(track_id):
    """Calls a desktop must be refused: each gets an error and changes nothing."""
    busctl = ["busctl", "--user", "call", "--", NAME, PATH, PLAYER]
    set_prop = ["busctl", "--user", "set-property", NAME, PATH, PLAYER]
    long_ago = str(-5 * 10**6)
    return [
        ("Seek with a text", busctl + ["Seek", "s", "loin"]),
        ("Seek with two numbers", busctl + ["Seek", "xx", "1", "2"]),
        ("SetPosition before the start", busctl + ["SetPosition", "ox", track_id, long_ago]),
        ("SetPosition past the end", busctl + ["SetPosition", "ox", track_id, str(3600 * 10**6)]),
        ("SetPosition with a text for the track", busctl + ["SetPosition", "sx", track_id, "1000000"]),
        ("Play with an argument", busctl + ["Play", "s", "now"]),
        ("OpenUri of a web address", busctl + ["OpenUri", "s", "http://127.0.0.1:%d/stream" % icy_port]),
        ("OpenUri of a file that is not sound", busctl + ["OpenUri", "s", "file://" + settings]),
        ("OpenUri of a missing file", busctl + ["OpenUri", "s", "file:///nowhere/x.mp3"]),
        ("OpenUri of a device", busctl + ["OpenUri", "s", "file:///dev/zero"]),
        ("OpenUri of a folder", busctl + ["OpenUri", "s", "file://" + music]),
        ("OpenUri with a number", busctl + ["OpenUri", "i", "3"]),
        ("an unknown method", busctl + ["Rewind"]),
        ("an unknown method of the properties", busctl[:-1] + ["org.freedesktop.DBus.Properties", "Reset"]),
        ("Get with one text", busctl[:-1] + ["org.freedesktop.DBus.Properties", "Get", "s", PLAYER]),
        ("Volume NaN", set_prop + ["Volume", "d", "nan"]),
        ("Volume infinite", set_prop + ["Volume", "d", "inf"]),
        ("Volume as a text", set_prop + ["Volume", "s", "fort"]),
        ("Volume as an integer", set_prop + ["Volume", "i", "1"]),
        ("Rate 2", set_prop + ["Rate", "d", "2"]),
        ("PlaybackStatus written", set_prop + ["PlaybackStatus", "s", "Playing"]),
        ("an unknown property", set_prop + ["Loudness", "d", "0.5"]),
        ("Get of an unknown interface", ["busctl", "--user", "get-property", NAME, PATH, "org.example.None", "X"]),
    ]


def scenario(player):
    check(wait_for(lambda: name_owner_pid() == player.pid, 20), "the player takes the name %s" % NAME)
    app = wait_for(lambda: app_of(player.pid), 30)
    frame = wait_for(lambda: app and find(app, pyatspi.ROLE_FRAME, "Ondelys Version 1.2"), 20)
    check(bool(frame) and wait_for(lambda: frame.getState().contains(pyatspi.STATE_ACTIVE), 10),
          "the main window is active")
    pump(1)
    bus.signal_subscribe(None, None, None, PATH, None, Gio.DBusSignalFlags.NONE, on_signal)
    props, _ = properties()
    check(props["PlaybackStatus"] == "Stopped" and props["Metadata"] == {
        "mpris:trackid": "/org/mpris/MediaPlayer2/TrackList/NoTrack"}, "at start: Stopped, no track: %r" % props)
    root = get_all("org.mpris.MediaPlayer2")
    check(root["Identity"] == "Ondelys" and root["DesktopEntry"] == "org.ondelys.Ondelys" and root["CanRaise"],
          "the root interface names the player and its desktop entry: %r" % root)

    clip = offer_files([music])
    pump(1)  # xclip owns the clipboard
    key(ord("v"), CONTROL, settle=0.5)
    check(wait_for(lambda: rows(frame, "Bibliothèque musicale") == 4, 20), "the folder pasted: four rows")
    clip.kill()
    # The library by artist: Aline, Berger, Cuvier, Dumas. The last three go to the automix list.
    for _ in range(3):
        key(DOWN)
        key(ord("j"), CONTROL)
    check(wait_for(lambda: rows(frame, "Playlist Automix") == 3, 5), "three entries in the automix list")
    key(HOME)
    take_signals()

    key(RETURN, settle=1)
    taken = take_signals()
    props, pos = properties()
    meta = props["Metadata"]
    check(props["PlaybackStatus"] == "Playing", "Enter: Playing (%s)" % props["PlaybackStatus"])
    check(meta.get("xesam:title") == "Un" and meta.get("xesam:artist") == ["Aline"] and
          meta.get("xesam:album") == "Album Aline" and meta.get("xesam:url") == "file://" + music + "/a.mp3",
          "Enter: the library row's title, artist (a list), album and url: %r" % meta)
    check(abs(meta.get("mpris:length", 0) - 14 * 10**6) < 100000, "Enter: the length in µs: %r" % meta.get("mpris:length"))
    track_id = meta.get("mpris:trackid", "")
    check(track_id.startswith("/") and not track_id.startswith("/org/mpris"), "a track id of ours: %r" % track_id)
    check(0 < pos < 2 * 10**6, "Enter: the position moves from the start: %d µs" % pos)
    names = changed(taken)
    check(len(names) == 1 and names[0].index("Metadata") < names[0].index("PlaybackStatus") and not seeked(taken),
          "Enter: one PropertiesChanged, Metadata before PlaybackStatus, no Seeked: %r" % taken)

    check(playerctl("pause")[0] == 0, "playerctl pause")
    taken = take_signals()
    paused_at = position()
    pump(0.6)
    check(properties()[0]["PlaybackStatus"] == "Paused" and position() == paused_at,
          "Pause: Paused, the position kept at %d µs" % paused_at)
    check(values(taken, "PlaybackStatus") == ["Paused"] and not seeked(taken), "Pause: only the status changes: %r" % taken)

    before = properties()
    for label, command in bad_calls(track_id):
        code, out = run(*command)
        check(code != 0 and out, "refused: %s (%s)" % (label, out))
    pump(0.5)
    after = properties()
    check(after == before, "the refused calls changed nothing: %r" % ([k for k in after[0] if after[0][k] != before[0][k]]))
    check(not take_signals(), "the refused calls sent no signal")

    # Seeks while paused land exactly where they were sent, whatever the machine's load.
    check(playerctl("position", "1")[0] == 0, "playerctl position 1 (SetPosition)")
    taken = take_signals()
    check(seeked(taken) == [10**6] and not changed(taken) and position() == 10**6,
          "SetPosition: one Seeked at 1 s, no property changed: %r" % taken)
    check(playerctl("position", "1+")[0] == 0, "playerctl position 1+ (Seek)")
    taken = take_signals()
    check(seeked(taken) == [2 * 10**6] and position() == 2 * 10**6, "Seek: one Seeked at 2 s: %r" % taken)
    key(LEFT, ALT)
    taken = take_signals()
    check(seeked(taken) == [0] and position() == 0, "Alt+Left: Seeked back to the start: %r" % taken)

    check(playerctl("play")[0] == 0, "playerctl play")
    taken = take_signals()
    pump(0.5)
    check(properties()[0]["PlaybackStatus"] == "Playing" and position() > 0, "Play after the pause: Playing on")
    check(values(taken, "PlaybackStatus") == ["Playing"] and not seeked(taken), "Play: only the status changes: %r" % taken)

    check(playerctl("volume", "0.5")[0] == 0, "playerctl volume 0.5")
    taken = take_signals()
    check(values(taken, "Volume") == [0.5], "Volume from the bus: PropertiesChanged 0.5: %r" % taken)
    pump(0.5)
    with open(settings, "rb") as f:
        check(b"MasterVolume = 0.500000" in f.read(), "the volume from the bus is in the settings file")
    key(DOWN, ALT)
    taken = take_signals()
    check(values(taken, "Volume") == [0.45], "Alt+Down: PropertiesChanged 0.45: %r" % taken)
    check(abs(float(playerctl("volume")[1]) - 0.45) < 1e-6, "playerctl reads the volume the keys set")

    # Aline (14 s) hands over to Berger, the first entry queued, by itself 6 s before its end.
    got = wait_for(lambda: [m for m in signals if m[0] == "PropertiesChanged" and
                            "Metadata" in dict(m[1])], 12)
    taken = take_signals(0.6)
    metas = values(taken, "Metadata")
    check(bool(got) and metas and metas[0].get("xesam:title") == "Deux" and metas[0]["mpris:trackid"] != track_id,
          "the automatic crossfade: new Metadata, Berger's, with a new track id: %r" % metas)
    check("PlaybackStatus" not in sum(changed(taken), []) and not seeked(taken),
          "the crossfade: still Playing, no Seeked: %r" % taken)
    check(abs(metas[0].get("mpris:length", 0) - 9 * 10**6) < 100000 if metas else False, "Berger's length in µs")

    for title, artist, more in (("Trois", "Cuvier", True), ("Quatre", "Dumas", False)):
        check(playerctl("next")[0] == 0, "playerctl next")
        taken = take_signals()
        metas = values(taken, "Metadata")
        check(metas and metas[-1].get("xesam:title") == title, "Next: %s's Metadata: %r" % (artist, metas))
        check(properties()[0]["PlaybackStatus"] == "Playing" and properties()[0]["CanGoNext"] == more,
              "Next: Playing, CanGoNext %s" % more)

    check(playerctl("stop")[0] == 0, "playerctl stop")
    taken = take_signals()
    check(values(taken, "PlaybackStatus") == ["Stopped"] and properties()[1] == 0, "Stop: Stopped at 0: %r" % taken)

    # A station: the radio window opened from the menu, its directory taken, the station played.
    key(ALT_KEY)
    for _ in range(4):
        key(RIGHT)
    key(DOWN)
    key(RETURN, settle=3)  # the directory update is offered
    key(RETURN, settle=3)  # taken
    key(RETURN, settle=1.5)  # the box closed: the countries
    key(TAB)
    take_signals(0)
    key(RETURN, settle=0.2)
    check(wait_status("Playing", 10), "the station plays: Playing")
    titles = wait_for(lambda: len({v.get("xesam:title") for v in values(signals, "Metadata")
                                   if v.get("xesam:title", "").startswith("Artiste")}) >= 2, 12)
    taken = take_signals()
    metas = values(taken, "Metadata")
    check(bool(titles), "two stream titles, each a Metadata change: %r" % [m.get("xesam:title") for m in metas])
    station = [m for m in metas if m.get("xesam:title", "").startswith("Artiste")]
    check(all(m.get("xesam:artist") == ["Station test"] and "mpris:length" not in m for m in station),
          "the station's Metadata: its name, no length: %r" % station[:2])
    check(changed(taken)[0].index("Metadata") < changed(taken)[0].index("PlaybackStatus"),
          "the station's start: Metadata before PlaybackStatus: %r" % changed(taken)[:1])
    props, pos = properties()
    check(not props["CanSeek"] and pos == 0, "the station: CanSeek false, no position")
    check(playerctl("pause")[0] == 0 and wait_status("Stopped"), "Pause stops the station")
    check(not frame.getState().contains(pyatspi.STATE_ACTIVE), "the radio window is in front")
    code, out = run("busctl", "--user", "call", NAME, PATH, "org.mpris.MediaPlayer2", "Raise")
    check(code == 0 and wait_for(lambda: frame.getState().contains(pyatspi.STATE_ACTIVE), 5),
          "Raise brings the main window forward (%s)" % out)

    # A second player never takes the name; the first keeps it and answers.
    second = subprocess.Popen([BINARY], env=env, cwd=home)
    pump(4)
    check(name_owner_pid() == player.pid, "a second instance leaves the name to the first")
    second.kill()
    second.wait()
    check(playerctl("status")[1] == "Stopped", "the first still answers after the second")

    # Quit from the desktop asks, as the menu's Quitter does; Oui ends the player.
    code, out = run("busctl", "--user", "call", NAME, PATH, "org.mpris.MediaPlayer2", "Quit")
    check(code == 0, "Quit is answered before its question (%s)" % out)
    box = wait_for(lambda: find(app, pyatspi.ROLE_ALERT, "Quitter") or find(app, pyatspi.ROLE_DIALOG, "Quitter"), 5)
    check(box is not None, "Quit asks \"Voulez-vous réellement quitter ?\"")
    key(TAB, SHIFT)
    key(SPACE, settle=0.2)
    try:
        ended = player.wait(10)
    except subprocess.TimeoutExpired:
        ended = None
    check(ended == 0, "Oui ends the player (%r)" % ended)


def alone(extra_env, what):
    """The player without its face: it starts, keeps running and writes its settings."""
    os.remove(settings)
    player = subprocess.Popen([BINARY], env=dict(env, **extra_env), cwd=home)
    ok = wait_for(lambda: os.path.exists(settings), 20)
    pump(2)
    check(ok and player.poll() is None, "%s: the player runs, silently" % what)
    player.kill()
    player.wait()


player = None
try:
    player = subprocess.Popen([BINARY], env=env, cwd=home)
    scenario(player)
    if player.poll() is None:
        player.kill()
        player.wait()
    # The name held by another program: the player goes on without it.
    holder = subprocess.Popen([sys.executable, "-c", "import gi, sys; from gi.repository import Gio, GLib;"
                               "Gio.bus_own_name(Gio.BusType.SESSION, '%s', 0, None, None, None);"
                               "print('held', flush=True); GLib.MainLoop().run()" % NAME],
                              stdout=subprocess.PIPE, text=True)
    holder.stdout.readline()
    pump(0.5)
    alone({}, "the name taken")
    check(name_owner_pid() == holder.pid, "the name stays with its holder")
    holder.kill()
    alone({"DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(home, "no-bus")}, "no session bus")
finally:
    for p in (player, icy, directory):
        if p is not None and p.poll() is None:
            p.kill()

shutil.rmtree(home, ignore_errors=True)
sys.exit(finish("mpris"))
