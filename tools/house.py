#!/usr/bin/env python3
"""The house: which room of the source tree includes which.

Every source file belongs to a room (a folder, the first match below); an
#include of a file in another room is an arrow from the one to the other.
The rooms stand on floors: an arrow may only point to a room on a lower
floor, or to a room of the same floor that the HOUSE table names. Tests,
benchmarks and tools stand on the roof and may look at everything.

    tools/house.py [ROOT]

Prints the arrows, each with the number of includes behind it, and every
arrow that points back up or sideways without leave, and every circle of
rooms; exits 1 if there is any.
"""
import os
import re
import sys

# Room, its floor, and the rooms of its floor it may reach.
HOUSE = [
    ("platform", 0, []),
    ("text", 0, []),
    ("assets", 1, []),
    ("vga", 1, []),
    ("effects", 2, []),
    ("sequence", 3, []),
    ("emu", 1, []),
    ("show_pc", 4, []),
    ("files", 2, []),
    ("counting_pc", 2, []),
    ("dos", 4, []),
    ("host/picture", 2, []),
    ("host/headless", 5, []),
    ("host/record", 6, []),
    ("host/window", 5, []),
    ("host/terminal", 6, []),
    ("maker", 5, []),
    ("web", 5, []),
    ("app", 7, []),
]
ROOF = ("tests", "bench", "tools")

ROOMS = {name: (floor, set(sideways)) for name, floor, sideways in HOUSE}
SOURCES = (".cpp", ".h", ".S", ".inc")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def room_of(path):
    if path.startswith(ROOF):
        return "roof"
    best = None
    for name in ROOMS:
        if path.startswith(name + "/") and (best is None or len(name) > len(best)):
            best = name
    return best


def arrows(root, homeless):
    found = {}
    for folder, dirs, files in os.walk(root):
        rel_folder = os.path.relpath(folder, root)
        dirs[:] = [d for d in dirs if not d.startswith((".", "build")) and d != "node_modules"]
        for name in files:
            if not name.endswith(SOURCES):
                continue
            path = os.path.normpath(os.path.join(rel_folder, name))
            source = room_of(path)
            if source is None:
                if "/" in path and not path.startswith(("build", "node_modules")):
                    homeless.append(path)
                continue
            with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
                text = f.read()
            for included in INCLUDE.findall(text):
                target = room_of(os.path.normpath(included))
                if target is None or target == source or target == "roof" and source == "roof":
                    continue
                found.setdefault((source, target), []).append((path, included))
    return found


def wrong(source, target):
    if source == "roof":
        return None
    if target == "roof":
        return "reaches the roof (tests, benchmarks, tools)"
    floor, sideways = ROOMS[source]
    target_floor = ROOMS[target][0]
    if target_floor < floor or target in sideways:
        return None
    if target_floor == floor:
        return "sideways, without leave"
    return "back up"


def circles(found):
    graph = {}
    for (source, target) in found:
        graph.setdefault(source, set()).add(target)
    seen, stack, out = set(), [], []

    def visit(node):
        if node in stack:
            out.append(stack[stack.index(node):] + [node])
            return
        if node in seen:
            return
        seen.add(node)
        stack.append(node)
        for nxt in sorted(graph.get(node, ())):
            visit(nxt)
        stack.pop()

    for node in sorted(graph):
        visit(node)
    return out


def main(argv):
    root = argv[-1] if len(argv) > 1 and not argv[-1].startswith("--") else os.getcwd()
    homeless = []
    found = arrows(root, homeless)
    faults = 0
    for path in homeless:
        print("%s is in no room of the house" % path)
        faults += 1
    for (source, target), places in sorted(found.items()):
        why = wrong(source, target)
        print("%-14s -> %-14s %3d%s" % (source, target, len(places), "" if why is None else "  ! " + why))
        if why is not None:
            faults += 1
            for path, included in places[:5]:
                print("    %s includes %s" % (path, included))
    loops = [c for c in circles(found) if "roof" not in c]
    for loop in loops:
        print("circle: " + " -> ".join(loop))
    print("%d arrows back up or sideways, %d circles" % (faults, len(loops)))
    return 1 if faults or loops else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
