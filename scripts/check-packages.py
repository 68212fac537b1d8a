#!/usr/bin/env python3
"""Fails when the build uses a file of a Debian package that scripts/setup.sh
does not install.

A machine that already has a package hides its loss from setup.sh's list: the
build and the tests pass there and stop at configure on a fresh one. So every
header the compiler read (ninja's dependency log), every library and tool the
link lines name and every shared library the built programs load (ldd) is
mapped to its package (dpkg -S), and each package must be in setup.sh's list,
a dependency of one (Depends and Pre-Depends, recursively, over what is
installed), or part of the base system that every Debian root has (Essential
or Priority required, and their dependencies).

Usage: check-packages.py BUILD_FOLDER (a Ninja build; NINJA names the ninja
program when it is not on the path)
"""

import os
import re
import shlex
import subprocess
import sys

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def setup_packages():
    out = run([os.path.join(TOP, "scripts", "setup.sh"), "--list"])
    if out.returncode != 0:
        sys.exit("check-packages: scripts/setup.sh --list failed:\n" + out.stderr)
    return set(out.stdout.split())


def ninja(build, *tool):
    out = run([os.environ.get("NINJA", "ninja"), "-C", build, "-t", *tool])
    if out.returncode != 0:
        sys.exit("check-packages: ninja -t %s failed in %s:\n%s" % (tool[0], build, out.stderr))
    return out.stdout


def outside(path, build):
    real = os.path.realpath(path)
    return not (real.startswith(TOP + os.sep) or real.startswith(os.path.realpath(build) + os.sep))


def headers(build):
    found = set()
    for line in ninja(build, "deps").splitlines():
        if line.startswith(" ") and line.strip().startswith("/"):
            found.add(line.strip())
    return {p for p in found if outside(p, build)}


def compiler_file(compiler, name):
    out = run([compiler, "-print-file-name=" + name])
    path = out.stdout.strip()
    return path if os.path.isabs(path) else None


def link_inputs(build):
    """The libraries and tools of the link and compile lines, and the programs linked."""
    files, programs = set(), set()
    for line in ninja(build, "commands").splitlines():
        try:
            segments = [shlex.split(part) for part in line.split("&&")]
        except ValueError:
            continue
        for words in segments:
            if words and words[0] not in (":", "cd"):
                link_words(words, build, files, programs)
    return files, programs


def link_words(words, build, files, programs):
    """One command of a line: its tool, and for a link the libraries and the program."""
    tool = words[1] if os.path.basename(words[0]) == "ccache" and len(words) > 1 else words[0]
    if os.path.isabs(tool) and outside(tool, build):
        files.add(os.path.realpath(tool))
    if "-c" in words or "-o" not in words:
        return
    programs.add(os.path.join(build, words[words.index("-o") + 1]))
    for w in words:
        if w.startswith("/") and re.search(r"\.(so(\.[0-9]+)*|a)$", w) and outside(w, build):
            files.add(w)
        elif w.startswith("-l") and len(w) > 2:
            lib = compiler_file(tool, "lib%s.so" % w[2:]) or compiler_file(tool, "lib%s.a" % w[2:])
            if lib:
                files.add(lib)


def loaded_libraries(programs):
    found = set()
    for program in sorted(programs):
        if not os.path.isfile(program) or not os.access(program, os.X_OK) or program.endswith((".a", ".so")):
            continue
        out = run(["ldd", program])
        for line in out.stdout.splitlines():
            m = re.search(r"(/\S+) \(0x", line)
            if m:
                found.add(m.group(1))
    return found


def owners(paths):
    """Package of each file (trying the /usr-merged twin and the resolved path too)."""
    wanted = {}
    for p in paths:
        forms = [p, os.path.realpath(p)]
        for f in list(forms):
            if f.startswith("/usr/"):
                forms.append(f[4:])
            else:
                forms.append("/usr" + f)
        wanted[p] = list(dict.fromkeys(forms))
    asked = sorted({f for forms in wanted.values() for f in forms})
    owner = {}
    for i in range(0, len(asked), 2000):
        out = run(["dpkg", "-S", *asked[i:i + 2000]])
        for line in out.stdout.splitlines():
            if line.startswith("diversion "):
                continue
            pkgs, sep, path = line.partition(": /")
            if not sep:
                continue
            owner["/" + path] = {q.strip().split(":")[0] for q in pkgs.split(",")}
    result, unowned = {}, []
    for p, forms in wanted.items():
        hit = next((owner[f] for f in forms if f in owner), None)
        if hit is None:
            unowned.append(p)
        else:
            result[p] = hit
    return result, unowned


def installed():
    """Installed packages: what each depends on, what it provides, and the base system."""
    fmt = "${Package}\t${db:Status-Abbrev}\t${Essential}\t${Priority}\t${Provides}\t${Pre-Depends}, ${Depends}\n"
    out = run(["dpkg-query", "-W", "-f=" + fmt])
    depends, provided, base = {}, {}, set()
    for line in out.stdout.splitlines():
        name, status, essential, priority, provides, deps = (line.split("\t") + [""] * 6)[:6]
        if not status.startswith("ii"):
            continue
        depends[name] = [[alt.split()[0].split(":")[0] for alt in group.split("|") if alt.strip()]
                         for group in deps.split(",") if group.strip()]
        for virtual in provides.split(","):
            if virtual.strip():
                provided.setdefault(virtual.split()[0], set()).add(name)
        if essential == "yes" or priority == "required":
            base.add(name)
    return depends, provided, base


def closure(start, depends, provided):
    seen, todo = set(), list(start)
    while todo:
        name = todo.pop()
        for real in ({name} if name in depends else provided.get(name, set())):
            if real in seen:
                continue
            seen.add(real)
            for group in depends[real]:
                todo.extend(group)
    return seen


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    listed = setup_packages()
    depends, provided, base = installed()
    missing = sorted(p for p in listed if p not in depends and p not in provided)
    if missing:
        sys.exit("check-packages: setup.sh lists packages that are not installed here: " + " ".join(missing))
    allowed = closure(listed | base, depends, provided)

    files = headers(build)
    linked, programs = link_inputs(build)
    files |= linked | loaded_libraries(programs)
    owned, unowned = owners(files)
    uncovered = {}
    for path, pkgs in owned.items():
        if not pkgs & allowed:
            for pkg in pkgs:
                uncovered.setdefault(pkg, []).append(path)
    failed = False
    if uncovered:
        failed = True
        print("check-packages: the build uses packages that scripts/setup.sh does not install:", file=sys.stderr)
        for pkg in sorted(uncovered):
            paths = sorted(uncovered[pkg])
            print("  %s (%s%s)" % (pkg, paths[0], ", ..." if len(paths) > 1 else ""), file=sys.stderr)
    if unowned:
        failed = True
        print("check-packages: the build uses files of no Debian package (a fresh machine lacks them):",
              file=sys.stderr)
        for path in sorted(unowned):
            print("  " + path, file=sys.stderr)
    if failed:
        return 1
    print("check-packages: %d files of %d packages, all installed by scripts/setup.sh"
          % (len(owned), len({p for pkgs in owned.values() for p in pkgs})))
    return 0


if __name__ == "__main__":
    sys.exit(main())
