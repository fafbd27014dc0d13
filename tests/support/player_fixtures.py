"""What the desktop tests give the player before it starts: tracks made with ffmpeg, and a
settings file that puts the main deck on the first card and the pre-listen on the second."""
import os
import subprocess

TWO_CARDS = (b"\xef\xbb\xbf\r\n[Player]\r\nDevicePrincipal = 1\r\nDevicePreecoute = 2\r\n"
             b"MasterVolume = 1.000000\r\nPreecoute = 1.000000\r\n[RadioPlayer]\r\nmasterradiovolume = 1.000000\r\n")


def make_track(folder, name, artist, title, album, seconds, frequency):
    """A stereo sine of `seconds` at `frequency` Hz, tagged; gives its path."""
    path = os.path.join(folder, name)
    subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i",
                    "sine=frequency=%d:sample_rate=44100:duration=%d" % (frequency, seconds), "-ac", "2",
                    "-metadata", "artist=" + artist, "-metadata", "title=" + title, "-metadata", "album=" + album,
                    path], check=True)
    return path


def write_two_card_settings(home):
    """The settings file of a private home made by private_home(); gives the settings folder."""
    settings = os.path.join(home, "data", "Ondelys")
    os.makedirs(settings, exist_ok=True)
    with open(os.path.join(settings, "Ondelys.ini"), "wb") as f:
        f.write(TWO_CARDS)
    return settings
