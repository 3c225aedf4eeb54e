#!/usr/bin/env python3
"""Fails when a program's --help and its manual page disagree, or man warns about the page.

An entry of the help is a line indented by two spaces: the command or option with its
arguments, up to the next two spaces. The page's entries are the tags (the line after .TP) of
its COMMANDS, OPTIONS and EXIT STATUS sections. Both lists must hold the same entries, so that a command or
option added to one is added to the other.

Usage: check-manual.py PROGRAM PAGE
"""

import os
import re
import shlex
import subprocess
import sys

ENTRY_SECTIONS = {"COMMANDS", "OPTIONS", "EXIT STATUS"}
HELP_ENTRY = re.compile(r"^  (\S.*?)(?:\s{2,}|$)")
# Font changes, and the escapes that only space or join: \fB, \f(CW, \f[B], \&, \|, \^.
SILENT_ESCAPES = re.compile(r"\\f(\(..|\[[^]]*\]|.)|\\[&|^]")


def help_entries(program):
    environment = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    shown = subprocess.run([program, "--help"], capture_output=True, text=True, env=environment, check=True)
    return {m.group(1).strip() for m in map(HELP_ENTRY.match, shown.stdout.splitlines()) if m}


def plain_text(line):
    """The text a roff line of the page shows, for a text line or a font macro line."""
    if line.startswith("."):
        macro, _, rest = line[1:].partition(" ")
        arguments = shlex.split(rest.replace("\\", "\\\\"))
        # .B and .I set their arguments apart; .BR, .IR, .BI and the like join them.
        line = (" " if macro in ("B", "I") else "").join(arguments)
    line = SILENT_ESCAPES.sub("", line)
    line = line.replace("\\-", "-").replace("\\ ", " ").replace("\\e", "\\")
    return " ".join(line.split())


def page_entries(page):
    entries = set()
    section = None
    lines = open(page, encoding="utf-8").read().splitlines()
    for index, line in enumerate(lines):
        if line.startswith(".SH "):
            section = line[4:].strip().strip('"')
        elif line.startswith(".TP") and section in ENTRY_SECTIONS and index + 1 < len(lines):
            entries.add(plain_text(lines[index + 1]))
    return entries


def man_warnings(page):
    shown = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", page], capture_output=True, text=True,
                           env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="0"))
    return shown.stderr.strip() if shown.returncode == 0 else f"man failed ({shown.returncode}): {shown.stderr}"


def main():
    program, page = sys.argv[1:3]
    in_help, in_page = help_entries(program), page_entries(page)
    failures = []
    for entry in sorted(in_help - in_page):
        failures.append(f"'{entry}' is in '{os.path.basename(program)} --help' but not in the page")
    for entry in sorted(in_page - in_help):
        failures.append(f"'{entry}' is in the page but not in '{os.path.basename(program)} --help'")
    if not in_help:
        failures.append("the help lists no commands or options")
    warnings = man_warnings(page)
    if warnings:
        failures.append("man warns:\n" + warnings)
    for failure in failures:
        print(f"{page}: {failure}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
