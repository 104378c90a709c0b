#!/usr/bin/env python3
"""Compiles every source file of the programs in a build's compile database again with a cross compiler, with
the same definitions and warnings (-Werror included), so that the kit keeps building on the
machines users run it on besides x86-64: 64-bit and 32-bit ARM boards. Nothing is linked: the
other processors' libraries are not installed, only their compilers and C libraries.

Usage: cross_compile.py BUILD_DIR COMPILER...   (for example aarch64-linux-gnu-g++)
"""
import json
import os
import shlex
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

# The folders of the programs' own code: the tests, benchmarks and fuzz targets are checked on
# the build machine and need not be compiled again; generated files stay out too.
OWN = ("platform", "textwin", "installer", "docprint", "tools", "kit")


def cross_command(command, compiler):
    """The build's command for one file with the compiler swapped and no object written. The
    host's headers of the libraries (ncurses, lhasa, cups, GoogleTest) are searched after the
    cross compiler's own, which they do not depend on."""
    args = shlex.split(command)[1:]
    out = [compiler]
    skip = False
    for a in args:
        if skip:
            skip = False
        elif a == "-o":
            skip = True
        elif not a.startswith(("-fsanitize", "-march", "-mtune", "-O", "-g")):
            out.append(a)
    # Unoptimised and without debugging information: what is checked is that the code compiles
    # for the other processor, which the optimiser does not change, at a fraction of the time.
    return out + ["-O0", "-o", os.devnull, "-idirafter", "/usr/include",
                  "-idirafter", "/usr/include/x86_64-linux-gnu"]


def main():
    build_dir, compilers = sys.argv[1], sys.argv[2:]
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    with open(os.path.join(build_dir, "compile_commands.json"), encoding="utf-8") as f:
        database = json.load(f)
    files = {}
    for entry in database:
        rel = os.path.relpath(entry["file"], root)
        if rel.split(os.sep)[0] in OWN and rel not in files:
            files[rel] = entry

    def compile_one(job):
        compiler, rel = job
        entry = files[rel]
        r = subprocess.run(cross_command(entry["command"], compiler), cwd=entry["directory"],
                           capture_output=True, text=True, check=False)
        return compiler, rel, r.returncode, r.stderr

    jobs = [(c, rel) for c in compilers for rel in sorted(files)]
    failed = 0
    with ThreadPoolExecutor(os.cpu_count() or 1) as pool:
        for compiler, rel, code, errors in pool.map(compile_one, jobs):
            if code != 0:
                failed += 1
                print(f"{compiler}: {rel}\n{errors}", file=sys.stderr)
    print(f"{len(files)} files, {len(compilers)} compilers: {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
