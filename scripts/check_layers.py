#!/usr/bin/env python3
"""Fails when src/ breaks its layering: a folder that includes or links a folder above it,
or files whose includes go round in a circle.

Layers, bottom to top: toolkit, library, playlists, audio, radio, app, ui. A file includes
headers of its own folder and of folders below; each folder's library links only libraries
below it. Within the tree, a file (its header and source together) never needs, through its
includes, a file that needs it back.

Usage: check_layers.py SRC_DIR
"""
import pathlib
import re
import sys

LAYERS = ["toolkit", "library", "playlists", "audio", "radio", "app", "ui"]
RANK = {name: i for i, name in enumerate(LAYERS)}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/([A-Za-z0-9_]+)\.h"', re.M)
LINK = re.compile(r"target_link_libraries\(\s*ody_([a-z_]+)([^)]*)\)", re.S)


def units(src):
    """Each file of the tree, header and source together: 'folder/stem' -> [paths]."""
    found = {}
    for path in sorted(src.glob("*/*")):
        if path.suffix in (".h", ".cpp") and path.parent.name in RANK:
            found.setdefault(f"{path.parent.name}/{path.stem}", []).append(path)
    return found


def include_errors(src, found):
    errors, edges = [], {}
    for unit, paths in found.items():
        folder = unit.split("/")[0]
        for path in paths:
            for dep_folder, dep_stem in INCLUDE.findall(path.read_text(encoding="utf-8")):
                if dep_folder not in RANK:
                    continue
                if RANK[dep_folder] > RANK[folder]:
                    errors.append(f"{path.relative_to(src)} includes {dep_folder}/{dep_stem}.h, a layer above {folder}/")
                dep = f"{dep_folder}/{dep_stem}"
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
    for cmake in sorted(src.glob("*/CMakeLists.txt")):
        for target, deps in LINK.findall(cmake.read_text(encoding="utf-8")):
            if target not in RANK:
                continue
            for dep in re.findall(r"\body_([a-z_]+)\b", deps):
                if dep in RANK and RANK[dep] >= RANK[target]:
                    errors.append(f"{cmake.relative_to(src)}: ody_{target} links ody_{dep}, which is not below it")
    return errors


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    src = pathlib.Path(sys.argv[1]).resolve()
    found = units(src)
    errors, edges = include_errors(src, found)
    errors += link_errors(src)
    errors += ["files in a circle: " + " -> ".join(group) for group in circles(edges)]
    for error in errors:
        print(error, file=sys.stderr)
    sys.exit(1 if errors else 0)


if __name__ == "__main__":
    main()
