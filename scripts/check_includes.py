#!/usr/bin/env python3
"""Checks the layering of the tree against one table, LAYERS below: which libraries each library
links. From it:
  - every library's code includes only headers of itself and of the libraries it links, directly
    or through them (so a call into a layer above fails here even where no link catches it);
  - every library's link line in the CMakeLists.txt files names exactly the libraries the table
    gives it;
  - docs/architecture.md shows the table and its diagram as this script prints them
    (--print-layers; --write-docs puts them on the page);
  - every path of the tree that docs/architecture.md, CONTRIBUTING.md and docs/development.md
    name (in backquotes or a command line) exists.
And the rules that no table says: code above the platform layer includes no POSIX or terminal
header; a library's private headers stay inside it; the programs include no test support.
Prints each breach and exits 1 if any.

Usage: check_includes.py [ROOT] [--print-layers | --write-docs]
"""
import glob
import os
import re
import sys

ARGS = [a for a in sys.argv[1:] if not a.startswith("--")]
ROOT = ARGS[0] if ARGS else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# (library, where its code is, the libraries it links). A place ending in "/" is a folder and
# all below it; any other place is one file without its extension (its .h and .cpp). The most
# specific place claims a file. Code in no place (tests, benchmarks, fuzz targets, test
# support's header-only helpers) is limited by its link lines alone.
LAYERS = [
    ("platform_settings", ["platform/settings/"], []),
    ("platform_dos", ["platform/dos/"], ["platform_settings"]),
    ("platform_pc", ["platform/pc/"], ["platform_dos", "platform_settings"]),
    ("platform_frame", ["platform/child", "platform/command_line", "platform/ending_watch",
                        "platform/exit", "platform/host_command", "platform/host_file"],
     ["platform_pc", "platform_dos"]),
    ("platform_printer", ["platform/printer/"], ["platform_pc", "platform_dos", "platform_settings"]),
    ("platform_terminal", ["platform/terminal/"], ["platform_frame", "platform_pc"]),
    ("textwin", ["textwin/"], ["platform_frame"]),
    ("installer_files", ["installer/files/"], ["platform_dos"]),
    ("installer_state", ["installer/state/"], ["textwin", "installer_files"]),
    ("installer_dialog", ["installer/dialog/"], ["installer_state"]),
    ("installer_status", ["installer/status/"], ["installer_dialog"]),
    ("installer_distribution", ["installer/distribution/"], ["installer_files", "installer_status"]),
    ("installer_config", ["installer/config/"], ["installer_status"]),
    ("installer_sequence", ["installer/sequence/"], ["installer_distribution", "installer_config"]),
    ("installer", [], ["installer_sequence"]),
    ("install_exe", ["installer/main"], ["installer", "platform_terminal"]),
    ("docprint", ["docprint/"], ["platform_printer", "platform_frame"]),
    ("veldro_exe", ["docprint/main"], ["docprint"]),
    ("kit_commands", ["kit/"], ["installer_files", "platform_frame"]),
    ("qurel_kit", ["kit/qurel_kit"], ["kit_commands"]),
    ("veldro_command", ["kit/veldro_command"], ["kit_commands"]),
    ("kitbuilder_lib", ["tools/kitbuilder/"], ["installer_files", "platform_dos", "platform_frame", "platform_pc"]),
    ("kitbuilder", ["tools/kitbuilder/main"], ["kitbuilder_lib", "platform_frame"]),
    ("list_com", ["tools/list_com/"], ["platform_frame"]),
    ("testing_drives", ["testing/test_drives"], ["platform_dos"]),
    ("testing_headless", ["testing/headless_face"], ["testing_drives", "platform_pc"]),
    ("testing_printers", ["testing/cups_server", "testing/scripted_console", "testing/test_printer"],
     ["platform_printer", "platform_pc"]),
    ("testing_programs", ["testing/program_host", "testing/pty_program", "testing/pty_runner",
                          "testing/terminal_model", "testing/tmux_session"], ["platform_terminal"]),
]
LINKS = {name: deps for name, _, deps in LAYERS}

ABOVE_PLATFORM = ("textwin", "installer", "docprint", "tools", "kit")
PROGRAMS = ("platform", "textwin", "installer", "docprint", "tools", "kit")
HOST_HEADER = re.compile(
    r"(unistd|fcntl|termios|poll|pty|signal|curses|ncurses|term|dirent|pthread|dlfcn|netdb|"
    r"spawn|langinfo|strings|utmp|sys/.*|arpa/.*|netinet/.*|cups/.*)\.h")
# Headers that belong to the folder they are in.
PRIVATE = {"platform/dos/dos_host.h": "platform/dos/", "platform/dos/diskette.h": "platform/dos/",
           "platform/dos/folder_index.h": "platform/dos/"}
PAGES = ("docs/architecture.md", "CONTRIBUTING.md", "docs/development.md")
LAYERS_BEGIN, LAYERS_END = "<!-- layers: begin -->", "<!-- layers: end -->"

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def library_of(rel):
    """The library whose code rel (a path from the root) is, or None."""
    stem = os.path.splitext(rel)[0]
    best, best_len = None, -1
    for name, places, _ in LAYERS:
        for place in places:
            hit = rel.startswith(place) if place.endswith("/") else stem == place
            if hit and len(place) > best_len:
                best, best_len = name, len(place)
    return best


def reachable(name):
    seen, todo = set(), [name]
    while todo:
        for dep in LINKS[todo.pop()]:
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def include_breaches(rel, includes):
    top = rel.split("/")[0]
    mine = library_of(rel)
    for kind, name in includes:
        if kind == "<" and top in ABOVE_PLATFORM and HOST_HEADER.fullmatch(name):
            yield f"{rel}: <{name}> is the platform layer's business"
        if kind != '"':
            continue
        owner = PRIVATE.get(name)
        if owner and not rel.startswith(owner):
            yield f"{rel}: \"{name}\" is private to {owner}"
        if top in PROGRAMS and name.split("/")[0] in ("testing", "tests"):
            yield f"{rel}: \"{name}\" is test support"
        theirs = library_of(name)
        if mine and theirs and theirs != mine and theirs not in reachable(mine):
            yield f"{rel}: {mine} does not link {theirs} (\"{name}\")"


def source_files():
    for top in PROGRAMS + ("testing", "tests", "bench", "fuzz"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for f in sorted(files):
                if f.endswith((".cpp", ".h")):
                    path = os.path.join(folder, f)
                    yield path, os.path.relpath(path, ROOT).replace(os.sep, "/")


def cmake_links():
    """Each target's libraries of the table, from every target_link_libraries call."""
    call = re.compile(r"\b(foreach|target_link_libraries)\s*\(([^)]*)\)", re.S)
    found = {}
    for folder, _, files in os.walk(ROOT):
        if "CMakeLists.txt" not in files or "/build" in folder.replace(os.sep, "/"):
            continue
        with open(os.path.join(folder, "CMakeLists.txt"), encoding="utf-8") as f:
            text = re.sub(r"#[^\n]*", "", f.read())
        loops = {}
        for kind, body in call.findall(text):
            words = body.split()
            if not words:
                continue
            if kind == "foreach":
                loops[words[0]] = words[1:]
                continue
            targets = [words[0]]
            loop = re.fullmatch(r"\$\{(\w+)\}", words[0])
            if loop:
                targets = loops.get(loop.group(1), [])
            for target in targets:
                found.setdefault(target, set()).update(w for w in words[1:] if w in LINKS)
    return found


def link_breaches():
    found = cmake_links()
    for name, _, deps in LAYERS:
        have = found.get(name, set())
        if have != set(deps):
            yield (f"CMake links {name} with {sorted(have)}; "
                   f"the table in scripts/check_includes.py says {sorted(deps)}")


def layers_block():
    rows = ["| library | its code | links |", "|---|---|---|"]
    for name, places, deps in LAYERS:
        where = ", ".join(f"`{p}`" if p.endswith("/") else f"`{p}.*`" for p in places) or "—"
        rows.append(f"| `{name}` | {where} | {', '.join(deps) or '—'} |")
    graph = ["```mermaid", "graph BT"]
    for name, _, deps in LAYERS:
        graph += [f"  {name} --> {dep}" for dep in deps]
    graph.append("```")
    return "\n".join([LAYERS_BEGIN, *rows, "", *graph, LAYERS_END])


def page_text(page):
    try:
        with open(os.path.join(ROOT, page), encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return None


def page_breaches():
    text = page_text(PAGES[0])
    if text is None:
        yield f"{PAGES[0]} is missing"
    elif layers_block() not in text:
        yield (f"{PAGES[0]}: the layers between '{LAYERS_BEGIN}' and '{LAYERS_END}' are not the "
               "table's; run scripts/check_includes.py --write-docs")
    tops = PROGRAMS + ("testing", "tests", "bench", "fuzz", "scripts", "docs", "cmake", "debian",
                       "man")
    quoted = re.compile(r"`([^`]+)`")
    for page in PAGES:
        text = page_text(page) or ""
        spans = quoted.findall(text) + re.findall(r"^    (.+)$", text, re.M)
        for word in (w for span in spans for w in span.split()):
            word = word.strip("\"'(),;:")
            if "/" not in word or word.split("/")[0] not in tops or "<" in word:
                continue
            if not glob.glob(os.path.join(ROOT, word)):
                yield f"{page}: {word} does not exist"


def write_docs():
    path = os.path.join(ROOT, PAGES[0])
    text = page_text(PAGES[0])
    start, end = text.index(LAYERS_BEGIN), text.index(LAYERS_END) + len(LAYERS_END)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text[:start] + layers_block() + text[end:])


def main():
    if "--print-layers" in sys.argv:
        print(layers_block())
        return 0
    if "--write-docs" in sys.argv:
        write_docs()
        return 0
    found = []
    for path, rel in source_files():
        with open(path, encoding="utf-8", errors="replace") as src:
            includes = [m.groups() for m in map(INCLUDE.match, src) if m]
        found.extend(include_breaches(rel, includes))
    found.extend(link_breaches())
    found.extend(page_breaches())
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
