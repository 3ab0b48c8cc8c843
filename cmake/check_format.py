#!/usr/bin/env python3
"""Fails when a tracked C or C++ source differs from what clang-format makes of it.

The style is the tree's .clang-format as clang-format 14 writes it (another
version formats some lines otherwise, so the check names its version and
scripts/setup.sh installs it); the files are the ones git tracks (every source
under the root when the tree is not a git checkout)."""
import argparse
import os
import shutil
import subprocess
import sys

SUFFIXES = (".c", ".cc", ".cpp", ".h", ".hpp")


def tracked_sources(root):
    try:
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True, capture_output=True).stdout
        names = [n for n in out.decode().split("\0") if n]
    except (OSError, subprocess.CalledProcessError):
        names = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            names += [os.path.relpath(os.path.join(folder, f), root) for f in files]
    return sorted(n for n in names if n.endswith(SUFFIXES) and os.path.isfile(os.path.join(root, n)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--clang-format", default="clang-format-14")
    args = parser.parse_args()
    tool = shutil.which(args.clang_format)
    if not tool:
        print(f"{args.clang_format} is not installed (scripts/setup.sh installs it)")
        return 1
    files = tracked_sources(args.root)
    bad = []
    # In batches, so that a long file list stays within the argument limit.
    for i in range(0, len(files), 200):
        batch = files[i:i + 200]
        run = subprocess.run([tool, "--dry-run", "-Werror", *batch], cwd=args.root, capture_output=True, text=True)
        if run.returncode != 0:
            bad += sorted({line.split(":", 1)[0] for line in run.stderr.splitlines() if "-Wclang-format-violations" in line})
            if not bad:
                print(run.stderr)
                return 1
    for name in bad:
        print(f"{name}: not formatted (run: {args.clang_format} -i {name})")
    print(f"{len(files)} sources checked, {len(bad)} not formatted")
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
