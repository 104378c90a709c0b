#!/usr/bin/env python3
"""Checks the include rules that the libraries' links cannot: code above the platform layer
includes no POSIX or terminal header; a library's own headers stay inside it; the programs
include no test support; VELDRO includes neither the window library nor the installer; and the
installer's parts include only parts before them. Prints each breach and exits 1 if any.

Usage: check_includes.py [ROOT]
"""
import os
import re
import sys

ROOT = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

ABOVE_PLATFORM = ("textwin", "installer", "docprint", "tools", "kit")
PROGRAMS = ("platform", "textwin", "installer", "docprint", "tools", "kit")
HOST_HEADER = re.compile(
    r"(unistd|fcntl|termios|poll|pty|signal|curses|ncurses|term|dirent|pthread|dlfcn|netdb|"
    r"spawn|langinfo|strings|utmp|sys/.*|arpa/.*|netinet/.*|cups/.*)\.h")
# Headers that belong to the folder they are in.
PRIVATE = {"platform/dos/dos_host.h": "platform/dos/", "platform/dos/diskette.h": "platform/dos/"}
# The installer's parts in link order: each may include only itself and those before it.
INSTALLER_PARTS = ["files", "state", "status", "distribution", "config", "sequence"]
PART_MAY_NOT = {"config": {"distribution"}, "distribution": {"config"}}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')


def breaches(rel, includes):
    top = rel.split("/")[0]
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
        if top == "docprint" and name.split("/")[0] in ("textwin", "installer"):
            yield f"{rel}: VELDRO shares no code with INSTALL (\"{name}\")"
        if top == "installer" and name.startswith("installer/") and rel.count("/") >= 2:
            mine, theirs = rel.split("/")[1], name.split("/")[1]
            if mine in INSTALLER_PARTS and theirs in INSTALLER_PARTS and (
                    INSTALLER_PARTS.index(theirs) > INSTALLER_PARTS.index(mine)
                    or theirs in PART_MAY_NOT.get(mine, ())):
                yield f"{rel}: the {mine} part may not include the {theirs} part (\"{name}\")"


def main():
    found = []
    for top in PROGRAMS + ("testing", "tests", "bench", "fuzz"):
        for folder, _, files in os.walk(os.path.join(ROOT, top)):
            for f in sorted(files):
                if not f.endswith((".cpp", ".h")):
                    continue
                path = os.path.join(folder, f)
                rel = os.path.relpath(path, ROOT).replace(os.sep, "/")
                with open(path, encoding="utf-8", errors="replace") as src:
                    includes = [m.groups() for m in map(INCLUDE.match, src) if m]
                found.extend(breaches(rel, includes))
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
