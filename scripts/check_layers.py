#!/usr/bin/env python3
"""Fails when src/ breaks its layering.

Layers, bottom to top: base, toolkit, library, playlists, audio, analysis, radio, app, ui. A file
includes headers of its own folder and of folders below; each folder's library links only
libraries below it. The parts and app/ (everything but toolkit/ and ui/) never reach a
widget: they include nothing of toolkit/ nor a Qt Widgets or Qt Gui header, and link
neither. ui/ lives in rooms, one folder each: the shell wires them together, and a feature
room includes only its own headers, the shell's shared ones (ids, commands) and the few
named below with their reason. Within the tree, a file (its header and source together)
never needs, through its includes, a file that needs it back.

Usage: check_layers.py SRC_DIR [--qt=DIR:DIR...]   (Qt's include folders: their QtWidgets
and QtGui headers are the widget headers; without them only <QtWidgets/...> forms are known)
"""
import pathlib
import re
import sys

LAYERS = ["base", "toolkit", "library", "playlists", "audio", "analysis", "radio", "app", "ui"]
RANK = {name: i for i, name in enumerate(LAYERS)}
WIDGET_LAYERS = {"toolkit", "ui"}
WIDGET_MODULES = ("QtWidgets", "QtGui")
WIDGET_LINKS = {"ody_toolkit", "ody_ui", "Qt6::Widgets", "Qt6::Gui"}

SHELL = "shell"
SHARED = {"ui/shell/ids", "ui/shell/command", "ui/shell/commands"}
# A feature room's reach into another room, with its reason.
ROOM_LINKS = {
    ("decks", "ui/library/library_view"): "the decks play and queue the library list's selected rows",
    ("desktop", "ui/decks/deck_commands"): "the bus's seeks, volume and opened files act as the deck keys do",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+(?:/[a-z0-9_]+)*)\.h"', re.M)
SYSTEM_INCLUDE = re.compile(r"^\s*#\s*include\s+<([A-Za-z0-9_/.]+)>", re.M)
LINK = re.compile(r"target_link_libraries\(\s*ody_([a-z_]+)([^)]*)\)", re.S)


def units(src):
    """Each file of the tree, header and source together: 'folder/stem' -> [paths]."""
    found = {}
    for path in sorted(src.rglob("*")):
        rel = path.relative_to(src)
        if path.suffix in (".h", ".cpp") and len(rel.parts) > 1 and rel.parts[0] in RANK:
            found.setdefault(rel.with_suffix("").as_posix(), []).append(path)
    return found


def widget_headers(qt_dirs):
    names = set()
    for folder in map(pathlib.Path, qt_dirs):
        if folder.name in WIDGET_MODULES and folder.is_dir():
            names.update(entry.name for entry in folder.iterdir() if entry.is_file())
    return names


def is_widget_header(name, known):
    return name.split("/")[0] in WIDGET_MODULES or name in known


def room_error(unit, dep):
    """Why a file of ui/ may not include `dep` (another file of ui/), or None."""
    room, dep_room = unit.split("/")[1], dep.split("/")[1]
    if room in (SHELL, dep_room) or dep in SHARED or (room, dep) in ROOM_LINKS:
        return None
    return (f"includes {dep}.h, a header of the room ui/{dep_room}/: a feature room includes only its own, "
            f"the shell's shared headers and the links named in scripts/check_layers.py")


def file_errors(rel, unit, text, known_widgets):
    folder = unit.split("/")[0]
    errors = []
    if folder == "ui" and len(unit.split("/")) != 3:
        errors.append(f"{rel} lies outside the rooms of ui/: each file of ui/ belongs to one room's folder")
    for dep in INCLUDE.findall(text):
        dep_folder = dep.split("/")[0]
        if dep_folder not in RANK:
            continue
        if RANK[dep_folder] > RANK[folder]:
            errors.append(f"{rel} includes {dep}.h, a layer above {folder}/")
        elif folder not in WIDGET_LAYERS and dep_folder in WIDGET_LAYERS:
            errors.append(f"{rel} includes {dep}.h: a part never reaches a widget, and links ody_base only")
        elif folder == "ui" and dep_folder == "ui" and len(dep.split("/")) == 3 and len(unit.split("/")) == 3:
            if reason := room_error(unit, dep):
                errors.append(f"{rel} {reason}")
    if folder not in WIDGET_LAYERS:
        for header in SYSTEM_INCLUDE.findall(text):
            if is_widget_header(header, known_widgets):
                errors.append(f"{rel} includes <{header}>, a Qt widget header: a part never reaches a widget")
    return errors


def include_errors(src, found, known_widgets):
    errors, edges = [], {}
    for unit, paths in found.items():
        for path in paths:
            text = path.read_text(encoding="utf-8")
            errors += file_errors(path.relative_to(src).as_posix(), unit, text, known_widgets)
            for dep in INCLUDE.findall(text):
                if dep != unit and dep in found:
                    edges.setdefault(unit, set()).add(dep)
    return errors, edges


def circles(edges):
    """The strongly connected groups of more than one file (Tarjan)."""
    index, low, stack, on_stack, groups = {}, {}, [], set(), []

    def visit(node):
        index[node] = low[node] = len(index)
        stack.append(node)
        on_stack.add(node)
        for nxt in sorted(edges.get(node, ())):
            if nxt not in index:
                visit(nxt)
                low[node] = min(low[node], low[nxt])
            elif nxt in on_stack:
                low[node] = min(low[node], index[nxt])
        if low[node] == index[node]:
            group = []
            while True:
                member = stack.pop()
                on_stack.discard(member)
                group.append(member)
                if member == node:
                    break
            if len(group) > 1:
                groups.append(sorted(group))

    sys.setrecursionlimit(10000)
    for node in sorted(edges):
        if node not in index:
            visit(node)
    return groups


def link_errors(src):
    errors = []
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        rel = cmake.relative_to(src).as_posix()
        for target, deps in LINK.findall(cmake.read_text(encoding="utf-8")):
            if target not in RANK:
                continue
            for dep in re.findall(r"\body_([a-z_]+)\b", deps):
                if dep in RANK and RANK[dep] >= RANK[target]:
                    errors.append(f"{rel}: ody_{target} links ody_{dep}, which is not below it")
            if target not in WIDGET_LAYERS:
                for dep in sorted(set(re.findall(r"[A-Za-z0-9_]+::[A-Za-z0-9_]+|\body_[a-z_]+\b", deps)) & WIDGET_LINKS):
                    errors.append(f"{rel}: ody_{target} links {dep}: a part never reaches a widget, and links ody_base only")
    return errors


def main():
    args = [arg for arg in sys.argv[1:] if not arg.startswith("--qt=")]
    qt_dirs = [d for arg in sys.argv[1:] if arg.startswith("--qt=") for d in arg[5:].split(":") if d]
    if len(args) != 1:
        sys.exit(__doc__)
    src = pathlib.Path(args[0]).resolve()
    found = units(src)
    errors, edges = include_errors(src, found, widget_headers(qt_dirs))
    errors += link_errors(src)
    errors += ["files in a circle: " + " -> ".join(group) for group in circles(edges)]
    for error in errors:
        print(error, file=sys.stderr)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
