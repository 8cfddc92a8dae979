#!/usr/bin/env python3
"""Runs one driver script through the game binary and checks its transcript.

Usage: check.py BINARY SCRIPT DATA_DIR

Header lines of the script (anywhere, usually at the top):
  #scene: PATH      scene file, relative to the repository root (default: the game's own scene)
  #args: ARGS...    more command-line options, split on spaces
  #exit: N          expected exit status (default 0)
  #stderr: TEXT     standard error must contain TEXT (may repeat)
  #prefs: K=V ...   settings stored before the run: V a whole number is an int,
                    a number with a point (or exponent) a float (may repeat)
After a command line:
  #> TEXT           that command's reply must contain TEXT (may repeat)
  #!> TEXT          that command's reply must not contain TEXT

Every reply must be one JSON object on one line with a boolean "ok", and there
must be exactly one reply per command run (commands after `quit` get none).
"""

import json
import os
import re
import sqlite3
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class Command:
    def __init__(self, lineno, text):
        self.lineno = lineno
        self.text = text
        self.expect = []
        self.forbid = []


def parse_prefs(words, where):
    prefs = []
    for word in words:
        key, eq, text = word.partition("=")
        if not key or not eq:
            sys.exit(f"{where}: #prefs: expected KEY=VALUE, got {word!r}")
        if re.fullmatch(r"[+-]?\d+", text):
            prefs.append((key, int(text)))
        elif re.fullmatch(r"[+-]?(\d+\.\d*|\.\d+|\d+(\.\d*)?[eE][+-]?\d+)", text):
            prefs.append((key, float(text)))
        else:
            sys.exit(f"{where}: #prefs: {key}: expected a whole number or a number with a point, got {text!r}")
    return prefs


def prewrite(binary, data, scene_args, prefs):
    """The game makes its store in the fresh directory (a run without commands), then the values go in."""
    subprocess.run([binary, "--headless", "--data-dir", data] + scene_args, input="", capture_output=True,
                   text=True, timeout=300, check=True)
    db = sqlite3.connect(os.path.join(data, "settings.db"))
    with db:
        db.executemany("INSERT INTO settings(key, value) VALUES(?, ?) "
                       "ON CONFLICT(key) DO UPDATE SET value = excluded.value", prefs)
    db.close()


def parse(path):
    scene, args, exit_status, stderr_texts, commands, prefs = None, [], 0, [], [], []
    with open(path, encoding="utf-8") as f:
        for lineno, raw in enumerate(f, 1):
            line = raw.rstrip("\r\n")
            stripped = line.strip()
            if stripped.startswith("#scene:"):
                scene = stripped[len("#scene:"):].strip()
            elif stripped.startswith("#args:"):
                args += stripped[len("#args:"):].split()
            elif stripped.startswith("#exit:"):
                exit_status = int(stripped[len("#exit:"):])
            elif stripped.startswith("#stderr:"):
                stderr_texts.append(stripped[len("#stderr:"):].strip())
            elif stripped.startswith("#prefs:"):
                prefs += parse_prefs(stripped[len("#prefs:"):].split(), f"{path}:{lineno}")
            elif stripped.startswith("#>") or stripped.startswith("#!>"):
                forbid = stripped.startswith("#!>")
                text = stripped[3 if forbid else 2:].strip()
                if not commands:
                    sys.exit(f"{path}:{lineno}: an assertion before any command")
                (commands[-1].forbid if forbid else commands[-1].expect).append(text)
            elif stripped and not stripped.startswith("#"):
                commands.append(Command(lineno, stripped))
    return scene, args, exit_status, stderr_texts, commands, prefs


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: check.py BINARY SCRIPT DATA_DIR")
    binary, script, data = sys.argv[1:]
    scene, args, want_exit, stderr_texts, commands, prefs = parse(script)
    scene_args = ["--scene", os.path.join(ROOT, scene)] if scene else []
    if prefs:
        prewrite(binary, data, scene_args, prefs)
    cmd = [binary, "--headless", "--script", script, "--data-dir", data] + scene_args + args
    proc = subprocess.run(cmd, capture_output=True, text=True, timeout=300)
    failures = []

    replies = proc.stdout.splitlines()
    ran = commands
    for i, c in enumerate(commands):
        if c.text.split()[0] == "quit":
            ran = commands[: i + 1]
            break
    if want_exit != 2 and len(replies) != len(ran):
        failures.append(f"{len(ran)} commands ran but {len(replies)} replies came")
    for c, reply in zip(ran, replies):
        where = f"{script}:{c.lineno}: {c.text}\n    reply: {reply}"
        try:
            obj = json.loads(reply)
        except json.JSONDecodeError as e:
            failures.append(f"{where}\n    not JSON: {e}")
            continue
        if not isinstance(obj, dict) or not isinstance(obj.get("ok"), bool):
            failures.append(f"{where}\n    not an object with a boolean \"ok\"")
        for text in c.expect:
            if text not in reply:
                failures.append(f"{where}\n    missing: {text}")
        for text in c.forbid:
            if text in reply:
                failures.append(f"{where}\n    unwanted: {text}")
    if want_exit == 2 and proc.stdout:
        failures.append(f"nothing may be written to standard output on a start-up failure:\n{proc.stdout}")
    if proc.returncode != want_exit:
        refused = [f"\n    {script}:{c.lineno}: {c.text}\n      reply: {r}"
                   for c, r in zip(ran, replies) if '"ok":false' in r]
        failures.append(f"exit status {proc.returncode}, expected {want_exit}" +
                        ("; refused commands:" + "".join(refused) if refused else ""))
    for text in stderr_texts:
        if text not in proc.stderr:
            failures.append(f"standard error lacks: {text}")

    if failures:
        print(f"command: {' '.join(cmd)}")
        for f in failures:
            print("FAIL " + f)
        if proc.stderr:
            print("standard error:\n" + proc.stderr)
        return 1
    print(f"{script}: {len(ran)} commands, exit status {proc.returncode}: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
