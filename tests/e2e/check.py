#!/usr/bin/env python3
"""Runs one driver script through the game binary and checks its transcript.

Usage: check.py BINARY SCRIPT DATA_DIR

Header lines of the script (anywhere, usually at the top):
  #scene: PATH      scene file, relative to the repository root (default: the game's own scene)
  #args: ARGS...    more command-line options, split on spaces
  #exit: N          expected exit status (default 0)
  #stderr: TEXT     standard error must contain TEXT (may repeat)
After a command line:
  #> TEXT           that command's reply must contain TEXT (may repeat)
  #!> TEXT          that command's reply must not contain TEXT

Every reply must be one JSON object on one line with a boolean "ok", and there
must be exactly one reply per command run (commands after `quit` get none).
"""

import json
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


class Command:
    def __init__(self, lineno, text):
        self.lineno = lineno
        self.text = text
        self.expect = []
        self.forbid = []


def parse(path):
    scene, args, exit_status, stderr_texts, commands = None, [], 0, [], []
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
            elif stripped.startswith("#>") or stripped.startswith("#!>"):
                forbid = stripped.startswith("#!>")
                text = stripped[3 if forbid else 2:].strip()
                if not commands:
                    sys.exit(f"{path}:{lineno}: an assertion before any command")
                (commands[-1].forbid if forbid else commands[-1].expect).append(text)
            elif stripped and not stripped.startswith("#"):
                commands.append(Command(lineno, stripped))
    return scene, args, exit_status, stderr_texts, commands


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: check.py BINARY SCRIPT DATA_DIR")
    binary, script, data = sys.argv[1:]
    scene, args, want_exit, stderr_texts, commands = parse(script)
    cmd = [binary, "--headless", "--script", script, "--data-dir", data]
    if scene:
        cmd += ["--scene", os.path.join(ROOT, scene)]
    cmd += args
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
