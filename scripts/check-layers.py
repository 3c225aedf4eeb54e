#!/usr/bin/env python3
"""Fails on a cycle in the direction of dependency of fax/ and lumetra/.

A unit is a source file and its header (X.cpp with X.h). Two graphs are read:
  - from the include lines: unit -> unit, and folder -> folder (a folder's tests/ counts as
    a folder of its own, above everything it tests);
  - from the object files' symbols (nm, when a build folder is given): the unit whose object
    uses a symbol -> the unit whose object defines it.
Every circle of units, and every circle of folders, is a failure.

Usage: check-layers.py SOURCE-FOLDER [BUILD-FOLDER]
"""

import json
import os
import re
import subprocess
import sys
from collections import defaultdict

ROOTS = ["fax", "lumetra"]
SOURCE_SUFFIXES = (".cpp", ".c", ".h")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def unit_of(path):
    return os.path.splitext(path)[0]


def folder_of(unit):
    return os.path.dirname(unit)


def source_files(source):
    for root in ROOTS:
        for folder, _, names in os.walk(os.path.join(source, root)):
            for name in sorted(names):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), source)


def include_edges(source):
    """unit -> set of units it includes, headers found beside the file or by unique name."""
    files = list(source_files(source))
    by_name = defaultdict(list)
    for path in files:
        by_name[os.path.basename(path)].append(path)
    edges = defaultdict(set)
    for path in files:
        with open(os.path.join(source, path), encoding="utf-8", errors="replace") as text:
            included = INCLUDE.findall(text.read())
        for name in included:
            beside = os.path.normpath(os.path.join(os.path.dirname(path), name))
            if beside in by_name.get(os.path.basename(name), []):
                target = beside
            else:
                candidates = [c for c in by_name.get(os.path.basename(name), [])
                              if c.split("/")[0] == path.split("/")[0]] or by_name.get(os.path.basename(name), [])
                if len(candidates) != 1:
                    continue  # a system or tool header, or a name the tree does not hold once
                target = candidates[0]
            if unit_of(target) != unit_of(path):
                edges[unit_of(path)].add(unit_of(target))
    return edges


def symbol_edges(source, build):
    """unit -> set of units whose objects define a symbol that its object uses."""
    commands = os.path.join(build, "compile_commands.json")
    if not os.path.exists(commands):
        return {}
    objects = {}
    with open(commands, encoding="utf-8") as text:
        for entry in json.load(text):
            path = os.path.relpath(os.path.normpath(os.path.join(entry["directory"], entry["file"])), source)
            if path.split("/")[0] not in ROOTS or "/tests/" in path or "/benchmarks/" in path:
                continue
            output = entry.get("output") or re.search(r"-o\s+(\S+)", entry.get("command", "")).group(1)
            output = os.path.join(entry["directory"], output)
            if os.path.exists(output):
                objects[unit_of(path)] = output
    unit_of_object = {path: unit for unit, path in objects.items()}
    defined = {}
    used = defaultdict(set)
    # One nm run over all objects for each list; every line starts with its object's path.
    for flag in ("--defined-only", "--undefined-only"):
        listing = subprocess.run(["nm", "-A", "-g", flag] + sorted(unit_of_object), capture_output=True,
                                 text=True).stdout
        for line in listing.splitlines():
            path, _, rest = line.partition(":")
            unit = unit_of_object.get(path)
            fields = rest.split()
            if unit is None or not fields:
                continue
            if flag == "--undefined-only":
                used[unit].add(fields[-1])
            elif len(fields) == 3 and fields[1] in "TDBR":
                # Strong definitions only: inline functions and templates are weak in every user.
                defined.setdefault(fields[2], unit)
    edges = defaultdict(set)
    for unit, symbols in used.items():
        for symbol in symbols:
            owner = defined.get(symbol)
            if owner is not None and owner != unit:
                edges[unit].add(owner)
    return edges


def circles(edges):
    """The strongly connected components of more than one node (Tarjan)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = [0]
    nodes = set(edges) | {n for targets in edges.values() for n in targets}

    def visit(node):
        index[node] = low[node] = counter[0]
        counter[0] += 1
        stack.append(node)
        on_stack.add(node)
        for target in sorted(edges.get(node, ())):
            if target not in index:
                visit(target)
                low[node] = min(low[node], low[target])
            elif target in on_stack:
                low[node] = min(low[node], index[target])
        if low[node] == index[node]:
            component = set()
            while True:
                member = stack.pop()
                on_stack.discard(member)
                component.add(member)
                if member == node:
                    break
            if len(component) > 1:
                found.append(component)

    sys.setrecursionlimit(10000)
    for node in sorted(nodes):
        if node not in index:
            visit(node)
    return found


def folder_edges(unit_edges):
    edges = defaultdict(set)
    for unit, targets in unit_edges.items():
        for target in targets:
            if folder_of(unit) != folder_of(target):
                edges[folder_of(unit)].add(folder_of(target))
    return edges


def report(kind, found):
    for component in found:
        print(f"{kind} circle: {', '.join(sorted(component))}")
    return len(found)


def main():
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    source = os.path.abspath(sys.argv[1])
    includes = include_edges(source)
    failures = report("include", circles(includes))
    failures += report("folder", circles(folder_edges(includes)))
    if len(sys.argv) == 3:
        symbols = symbol_edges(source, os.path.abspath(sys.argv[2]))
        failures += report("symbol", circles(symbols))
        failures += report("folder (symbols)", circles(folder_edges(symbols)))
    if failures:
        print(f"{failures} circle(s) in the direction of dependency")
        return 1
    print("no circle between folders or units")
    return 0


if __name__ == "__main__":
    sys.exit(main())
