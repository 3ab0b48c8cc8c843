#!/usr/bin/env python3
"""Holds every #include and every target link of the product folders to the layers table.

    check_layers.py [--root DIR] [--table FILE] [--qt-include-dir DIR]

Prints one line per forbidden include or link, naming file and line, and exits
1 when there is one; the table's own faults (an unknown folder, a "pure" row
over a folder with Qt) exit 2.
"""
import argparse
import fnmatch
import os
import re
import sys

SOURCE_SUFFIXES = (".h", ".hpp", ".c", ".cc", ".cpp")
QT_MODULES = ("QtCore", "QtGui", "QtWidgets", "QtPrintSupport", "QtTest", "QtConcurrent", "QtNetwork", "QtSerialPort")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
COMMAND = re.compile(r"\b(add_library|add_executable|target_link_libraries)\s*\(([^)]*)\)", re.S)
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}
PASSING_KEYWORDS = {"PUBLIC", "INTERFACE", "LINK_PUBLIC", "LINK_INTERFACE_LIBRARIES"}
# The Qt modules each Qt module passes on to whoever links it.
QT_PASSES = {"QtGui": ("QtCore",), "QtWidgets": ("QtGui",), "QtPrintSupport": ("QtWidgets",), "QtTest": ("QtCore",),
             "QtConcurrent": ("QtCore",), "QtNetwork": ("QtCore",), "QtSerialPort": ("QtCore",)}
QT_TARGET = re.compile(r"Qt\d*::(\w+)")


class TableError(Exception):
    pass


def read_table(path, root):
    """Rows {folder: (builds_on, qt_modules, pure)} and the unchecked folders."""
    rows, unchecked = {}, set()
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            name, sep, rest = line.partition(":")
            if not sep:
                raise TableError(f"{path}:{number}: a row is 'folder: folders | Qt modules'")
            name = name.strip().rstrip("/")
            if name == "unchecked":
                unchecked.update(rest.split())
                continue
            folders, _, qt = rest.partition("|")
            words = qt.split()
            pure = "pure" in words
            modules = {w for w in words if w != "pure"}
            for module in modules:
                if module != "Qt" and module not in QT_MODULES:
                    raise TableError(f"{path}:{number}: unknown Qt module {module}")
            if pure and modules:
                raise TableError(f"{path}:{number}: a pure row names Qt modules")
            names = [name]
            if name.endswith("/*"):
                parent = name[:-2]
                base = os.path.join(root, parent)
                names = [f"{parent}/{d}" for d in sorted(os.listdir(base))
                         if os.path.isdir(os.path.join(base, d))] if os.path.isdir(base) else []
            for folder in names:
                rows[folder] = (folders.split(), modules, pure)
    for folder, (builds_on, _, _) in rows.items():
        for below in builds_on:
            if below not in rows:
                raise TableError(f"{path}: {folder} builds on {below}, which has no row")
    return rows, unchecked


def reachable(rows):
    """Every folder's own and inherited folders."""
    closure = {}

    def visit(folder, trail):
        if folder in closure:
            return closure[folder]
        if folder in trail:
            raise TableError("the table goes round: " + " -> ".join(trail + [folder]))
        found = {folder}
        for below in rows[folder][0]:
            found |= visit(below, trail + [folder])
        closure[folder] = found
        return found

    for folder in rows:
        visit(folder, [])
    return closure


def owner(path, rows):
    """The row a folder path belongs to: the longest row it lies in."""
    best = None
    for folder in rows:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


def qt_module(header, qt_dir):
    """The Qt module of an angle include, or None when it is not Qt."""
    first = header.split("/", 1)[0]
    if first in QT_MODULES or re.fullmatch(r"Qt[A-Z]\w*", first) and "/" in header:
        return first
    if qt_dir:
        for module in QT_MODULES:
            if os.path.isfile(os.path.join(qt_dir, module, header)):
                return module
    if re.fullmatch(r"Q[A-Z]\w*", header):
        return "Qt"
    return None


def check(root, rows, unchecked, qt_dir):
    closure = reachable(rows)
    faults = []
    for folder, (builds_on, _, pure) in rows.items():
        if pure:
            for below in closure[folder]:
                if rows[below][1]:
                    raise TableError(f"{folder} is pure but builds on {below}, which includes Qt")
    for relative_dir, directory, files in product_folders(root, unchecked):
        sources = sorted(f for f in files if f.endswith(SOURCE_SUFFIXES))
        if not sources:
            continue
        folder = owner(relative_dir, rows)
        if folder is None:
            faults.append(f"{relative_dir}/{sources[0]}:1: folder {relative_dir} has no row in the layers table")
            continue
        allowed = closure[folder]
        modules = rows[folder][1]
        for name in sources:
            relative = f"{relative_dir}/{name}"
            with open(os.path.join(directory, name), encoding="utf-8", errors="replace") as source:
                for number, line in enumerate(source, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    kind, header = match.groups()
                    where = f"{relative}:{number}: #include {kind}{header}{'>' if kind == '<' else kind}"
                    if kind == "<":
                        module = qt_module(header, qt_dir)
                        if module and "Qt" not in modules and module not in modules:
                            faults.append(f"{where}: {folder} may not include {module}")
                        continue
                    if "/" not in header:
                        faults.append(f"{where}: an include names its folder")
                        continue
                    target = owner(header.rsplit("/", 1)[0], rows)
                    if target is None:
                        faults.append(f"{where}: {header.rsplit('/', 1)[0]} is no folder of the layers table")
                    elif target not in allowed:
                        faults.append(f"{where}: {folder} may not include {target}")
    return faults


def product_folders(root, unchecked):
    """(relative folder, absolute path) of every folder outside the unchecked ones."""
    for top in sorted(os.listdir(root)):
        path = os.path.join(root, top)
        if top.startswith(".") or any(fnmatch.fnmatch(top, u) for u in unchecked) or not os.path.isdir(path):
            continue
        for directory, subdirs, files in os.walk(path):
            subdirs.sort()
            yield os.path.relpath(directory, root).replace(os.sep, "/"), directory, files


def cmake_commands(path):
    """(line, command, words) of the target commands of one CMakeLists.txt, comments left out."""
    with open(path, encoding="utf-8", errors="replace") as listing:
        text = "".join(line.rstrip("\n").split("#", 1)[0] + "\n" for line in listing)
    for match in COMMAND.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1), match.group(2).split()


def link_items(words):
    """(item, passed on) of the items of one target_link_libraries: PUBLIC,
    INTERFACE and keyword-less items reach whoever links the target, PRIVATE
    ones stay with it."""
    passed = True
    for word in words:
        if word in LINK_KEYWORDS:
            passed = word in PASSING_KEYWORDS
        elif not word.startswith("$") and not word.startswith("-"):
            yield word, passed


def qt_closure(module):
    """A Qt module with those it brings along."""
    found = {module}
    for below in QT_PASSES.get(module, ()):
        found |= qt_closure(below)
    return found


def passed_on(targets, passing):
    """Each product target's Qt modules that reach whoever links it, each with
    the link it comes through."""
    found = {}

    def visit(target, trail):
        if target in found:
            return found[target]
        modules = {}
        if target not in trail:
            for item in passing.get(target, ()):
                qt = QT_TARGET.fullmatch(item)
                if qt:
                    for module in qt_closure("Qt" + qt.group(1)):
                        modules.setdefault(module, item)
                elif item in targets:
                    for module in visit(item, trail | {target}):
                        modules.setdefault(module, item)
        found[target] = modules
        return modules

    for target in targets:
        visit(target, frozenset())
    return found


def check_links(root, rows, unchecked):
    """Each target_link_libraries of a product folder against the table: a Qt
    module only where the row names it, whether linked directly or passed on by
    a linked target (its PUBLIC and INTERFACE links, and what Qt's own modules
    bring along), and a product target only from a folder the linking folder
    builds on. Other names are outside packages, not held here."""
    closure = reachable(rows)
    homes, links, passing = {}, [], {}
    for relative_dir, directory, files in product_folders(root, unchecked):
        if "CMakeLists.txt" not in files:
            continue
        folder = owner(relative_dir, rows)
        if folder is None:
            continue
        listing = f"{relative_dir}/CMakeLists.txt"
        for number, command, words in cmake_commands(os.path.join(directory, "CMakeLists.txt")):
            if not words:
                continue
            if command == "target_link_libraries":
                items = list(link_items(words[1:]))
                links.append((listing, number, folder, words[0], items))
                passing.setdefault(words[0], []).extend(item for item, passed in items if passed)
            else:
                homes[words[0]] = folder
    passes = passed_on(homes, passing)
    faults = []
    for listing, number, folder, target, items in links:
        modules = rows[folder][1]
        for item, _ in items:
            where = f"{listing}:{number}: target_link_libraries({target} ... {item})"
            qt = QT_TARGET.fullmatch(item)
            if qt:
                brought = {module: item for module in qt_closure("Qt" + qt.group(1))}
            elif item in homes:
                if homes[item] not in closure[folder]:
                    faults.append(f"{where}: {folder} may not link {homes[item]}")
                brought = passes[item]
            else:
                continue
            for module, through in sorted(brought.items()):
                if "Qt" not in modules and module not in modules:
                    via = "" if qt and module == "Qt" + qt.group(1) else f" (through {through})"
                    faults.append(f"{where}: {folder} may not link {module}{via}")
    return faults


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", default=os.path.dirname(here))
    parser.add_argument("--table", default=os.path.join(here, "layers.txt"))
    parser.add_argument("--qt-include-dir", default="")
    args = parser.parse_args()
    try:
        rows, unchecked = read_table(args.table, args.root)
        faults = check(args.root, rows, unchecked, args.qt_include_dir) + check_links(args.root, rows, unchecked)
    except TableError as error:
        print(error, file=sys.stderr)
        return 2
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) or link(s) against {os.path.relpath(args.table, args.root)}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
